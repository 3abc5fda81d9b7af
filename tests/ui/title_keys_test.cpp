// The title key sequence of the main window.
#include "ui/main/title_keys.h"

#include <gtest/gtest.h>

namespace plovex {
namespace {

TEST(TitleKeys, SequenceTogglesAndAWrongKeyRestarts) {
  titleKeys = TitleKeys();
  auto type = [](const char* keys) {
    int toggles = 0;
    for (const char* k = keys; *k; ++k) toggles += TitleKeyPressed(*k);
    return toggles;
  };
  EXPECT_EQ(type("midnigh"), 0);
  EXPECT_EQ(type("t"), 1);
  EXPECT_EQ(titleKeys.altTitleBar, 1);
  EXPECT_EQ(type("MIDNIGHT"), 1);
  EXPECT_EQ(titleKeys.altTitleBar, 0);
  // A wrong key in between restarts; the wrong key itself is not a new start.
  EXPECT_EQ(type("MIDXMIDNIGHT"), 1);
  EXPECT_EQ(type("MIDMIDNIGHT"), 0) << "the second M is not taken as a new start";
  EXPECT_EQ(titleKeys.altTitleBar, 1);
}

}  // namespace
}  // namespace plovex
