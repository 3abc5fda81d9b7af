// Splitting the command line into names, and the "/ADD" switch.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace plovex {
namespace {

using Names = std::vector<std::string>;

TEST(CommandLine, SplittingTable) {
  struct Case {
    const char* text;
    Names names;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"song.mp3", {"song.mp3"}},
      {"\"/music/My Songs/a b.mp3\"", {"/music/My Songs/a b.mp3"}},    // quoted: one name
      {"/music/My Songs/a b.mp3", {"/music/My", "Songs/a", "b.mp3"}},  // unquoted: split
      {"  a.mp3   b.mp3  ", {"a.mp3", "b.mp3"}},
      {"junk\"/x/y z.mp3\" next.mp3", {"/x/y z.mp3", "next.mp3"}},  // text before a quote dropped
      {"\"a b\"c d", {"a b", "c", "d"}},  // the closing quote ends the name
      {"\"unterminated name", {"unterminated name"}},
      {"\"\" x", {"x"}},  // an empty name adds nothing
      {"http://host:8000/stream a.mp2", {"http://host:8000/stream", "a.mp2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.names) << c.text;
}

TEST(CommandLine, LongTextIsSplitWhole) {
  // Far past the old 264-byte buffer: nothing is cut.
  std::string longName = "/" + std::string(600, 'x') + ".mp3";
  std::string text = "\"" + longName + "\" " + std::string(300, ' ') + "last.mp3";
  EXPECT_EQ(SplitCommandLine(text), (Names{longName, "last.mp3"}));
}

TEST(CommandLine, ArgumentsSurviveTheTextRoundTrip) {
  Names args = {"/music/My Songs/a b.mp3", "plain.mp3", "rel dir/c.mp2"};
  EXPECT_EQ(SplitCommandLine(CommandLineText(args)), args);
}

TEST(CommandLine, AddSwitch) {
  struct Case {
    const char* text;
    bool addOnly;
    const char* rest;
  } cases[] = {
      {"/ADD a.mp3", true, "a.mp3"},
      {"/add \"b c.mp3\"", true, "\"b c.mp3\""},
      {" /Add a.mp3", true, "a.mp3"},
      {"/ADD", true, ""},
      {"/addons/a.mp3", false, "/addons/a.mp3"},  // a path, not the switch
      {"a.mp3 /ADD", false, "a.mp3 /ADD"},
      {"  /ADD a.mp3", false, "  /ADD a.mp3"},  // only one leading space is allowed
  };
  for (const Case& c : cases) {
    bool addOnly = !c.addOnly;
    EXPECT_EQ(StripAddSwitch(c.text, &addOnly), c.rest) << c.text;
    EXPECT_EQ(addOnly, c.addOnly) << c.text;
  }
}

}  // namespace
}  // namespace plovex
