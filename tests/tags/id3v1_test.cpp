/*
 * Checks the 128-byte ID3v1 record at the end of a file, both as raw bytes and as read back. Each
 * file test starts from a fresh 1000-byte file without a tag, so the size shows whether a record
 * was added, replaced or cut off. Text is UTF-8 in memory and Latin-1 on disk, and the table of
 * genre names is checked at its edges.
 */
#include "tags/id3v1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace plovex {
namespace {

class Id3v1 : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plovex-tags-XXXXXX";
    dir = mkdtemp(tmpl);
    file = dir + "/song.mp3";
    std::ofstream(file, std::ios::binary) << std::string(1000, '\x55');
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  off_t Size() {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? st.st_size : -1;
  }
  std::string Tail() {
    std::ifstream in(file, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    // The file must hold at least 128 bytes: the subtraction is unsigned, and a wrapped offset
    // makes substr throw.
    return all.substr(all.size() - 128);
  }
  std::string dir, file;
};

TEST_F(Id3v1, GrowsOnceAndShrinksBack) {
  Id3v1Tag t;
  t.title = "Hello";
  t.year = "98";
  t.genre = 17;
  ASSERT_EQ(WriteTag(file, t), 0);
  EXPECT_EQ(Size(), 1128);
  const std::string rec = Tail();
  EXPECT_EQ(rec.substr(0, 3), "TAG");
  // Fields are padded with spaces. The title starts at byte 3, the artist at 33, the year at 93,
  // and the genre is the last byte, 127.
  EXPECT_EQ(rec.substr(3, 30), "Hello" + std::string(25, ' '));
  EXPECT_EQ(rec.substr(93, 4), "98  ");
  EXPECT_EQ(rec[127], 17);
  t.title = "Again";
  ASSERT_EQ(WriteTag(file, t), 0);
  EXPECT_EQ(Size(), 1128);
  Id3v1Tag back;
  ASSERT_TRUE(ReadTag(file, &back));
  EXPECT_EQ(back.title, "Again");
  EXPECT_EQ(back.year, "98");
  EXPECT_EQ(back.artist, "");
  EXPECT_EQ(back.genre, 17);
  ASSERT_EQ(RemoveTag(file), 0);
  EXPECT_EQ(Size(), 1000);
  ASSERT_EQ(RemoveTag(file), 0);  // no tag: nothing cut
  EXPECT_EQ(Size(), 1000);
  EXPECT_FALSE(ReadTag(file, &back));
  // back still held 17 from the earlier read, so a failed read must also reset the fields.
  EXPECT_EQ(back.genre, 255);
  EXPECT_EQ(WriteTag(dir + "/missing.mp3", t), 1);
  EXPECT_NE(access((dir + "/missing.mp3").c_str(), F_OK), 0);
}

TEST_F(Id3v1, FieldReadingRule) {
  struct Case {
    std::string field;  // 30 bytes as on disk
    std::string text;
  };
  // The text ends at the first zero. Spaces at the end are dropped when they run to the end of the
  // field, not when zeros follow them.
  const Case cases[] = {
      {"Hello" + std::string(25, ' '), "Hello"},
      {"Hello" + std::string(25, '\0'), "Hello"},
      {"Hi  " + std::string(26, '\0'), "Hi  "},  // spaces before zeros stay
      {"Hi" + std::string(3, '\0') + "junk" + std::string(21, ' '), "Hi"},
      {std::string(30, 'x'), std::string(30, 'x')},
      {std::string(30, ' '), ""},
      {"caf\xe9 \xc5" + std::string(24, ' '), "caf\xc3\xa9 \xc3\x85"},  // Latin-1 to UTF-8
  };
  for (const auto& c : cases) {
    std::string rec = BuildTag(Id3v1Tag{});
    // Each field is exactly 30 bytes, so the record stays 128 long and the later fields stay in
    // place.
    rec.replace(3, 30, c.field);
    Id3v1Tag t;
    ASSERT_TRUE(ParseTag(rec, &t));
    EXPECT_EQ(t.title, c.text);
  }
  Id3v1Tag t;
  EXPECT_FALSE(ParseTag(std::string(128, 'x'), &t));
  EXPECT_FALSE(ParseTag("TAG", &t));
}

TEST_F(Id3v1, Utf8IsWrittenAsLatin1) {
  Id3v1Tag t;
  t.artist = "Björk";
  t.title = "日本 ok";                     // no Latin-1 form: '?' each
  t.comment = std::string(29, 'c') + "é";  // 31 UTF-8 bytes, 30 Latin-1 bytes: fits
  t.album = std::string(40, 'a');          // cut at 30
  ASSERT_EQ(WriteTag(file, t), 0);
  // The stored bytes are checked before reading back, since a matching mistake in writing and
  // reading would cancel out.
  const std::string rec = Tail();
  EXPECT_EQ(rec.substr(33, 6), "Bj\xf6rk ");
  EXPECT_EQ(rec.substr(3, 6), "?? ok ");
  Id3v1Tag back;
  ASSERT_TRUE(ReadTag(file, &back));
  EXPECT_EQ(back.artist, "Björk");
  EXPECT_EQ(back.comment, t.comment);
  EXPECT_EQ(back.album, std::string(30, 'a'));
}

TEST(Genres, Table) {
  EXPECT_EQ(GenreName(0), "Blues");
  // The spellings here and at 85 are part of what is checked.
  EXPECT_EQ(GenreName(67), "Psychadelic");
  EXPECT_EQ(GenreName(85), "Bebob");
  EXPECT_EQ(GenreName(93), "Psychedelic Rock");
  EXPECT_EQ(GenreName(115), "Folklore");
  EXPECT_EQ(GenreName(116), "");
  EXPECT_EQ(GenreName(200), "");
  EXPECT_EQ(GenreName(255), "");
}

}  // namespace
}  // namespace plovex
