/*
 * Parses INI text from string literals, so no file on disk is involved. One test looks values up;
 * the other edits two sections and compares the complete output, which also catches changes to
 * lines that were not edited.
 */
#include "platform/profile.h"
#include "tests/platform/profile_probes.h"

#include <gtest/gtest.h>

namespace plovex {
namespace {

TEST(Profile, ReadingRules) {
  const Profile p = ParseProfile(
      "; comment\r\n[Other]\r\nkey=other\r\n[ PlayList ]\r\n  Key  =  spaced value  \r\n"
      "key=second\r\nquoted=\" kept \"\r\nnum=-12abc\r\nword=abc\r\nnoequals\r\n[other]\r\n"
      "late=1\r\n");
  EXPECT_EQ(ProfileGetString(p, "playlist", "KEY", "d"), "spaced value");  // the first one
  EXPECT_EQ(ProfileGetString(p, "playlist", "quoted", "d"), " kept ");
  EXPECT_EQ(ProfileGetString(p, "playlist", "missing", "d"), "d");
  // This key stands under a second [other] block, so the lookup must go on past the first.
  EXPECT_EQ(ProfileGetString(p, "other", "late", "d"), "1");
  EXPECT_EQ(ProfileGetString(p, "nosuch", "key", "d"), "d");
  EXPECT_EQ(ProfileGetInt(p, "playlist", "num", 5), -12);
  EXPECT_EQ(ProfileGetInt(p, "playlist", "word", 5), 0);
  EXPECT_EQ(ProfileGetInt(p, "playlist", "none", 5), 5);
  const auto section = ProfileReadSection(p, "PLAYLIST");
  EXPECT_EQ(section.at("key"), "spaced value");
  EXPECT_EQ(section.count("late"), 0u);
}

TEST(Profile, WritingKeepsTheRest) {
  Profile p = ParseProfile("[a]\nx=1\n\n[playlist]\nFile1=old\n; note\n[b]\ny=2");
  // File2 is given twice: the later value wins and one line remains, placed after the last key and
  // before the note.
  ProfileSetStrings(p, "PlayList", {{"file1", "new"}, {"File2", "two"}, {"File2", "2"}});
  ProfileSetString(p, "c", "z", "3");
  EXPECT_EQ(ProfileBytes(p),
            "[a]\r\nx=1\r\n\r\n[playlist]\r\nfile1=new\r\nFile2=2\r\n; note\r\n[b]\r\ny=2\r\n"
            "[c]\r\nz=3\r\n");
}

}  // namespace
}  // namespace plovex
