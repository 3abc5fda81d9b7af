#include "tags/file_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace plovex {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}
// A header with the frame's next bytes after it.
std::string Head(std::initializer_list<int> b) {
  return Bytes(b) + std::string(8, '\0');
}

struct InfoCase {
  const char* what;
  std::string head;
  int64_t size;
  const char* text;
};

TEST(MpegInfo, TextForEachKindOfHeader) {
  const InfoCase cases[] = {
      {"Layer III, MPEG-1, 128 kbit/s, 44.1 kHz, joint stereo, original",
       Head({0xFF, 0xFB, 0x90, 0x44}), 4800000,
       "Size: 4800000 bytes\r\nLength: 300 seconds\r\nMPEG 1.0 layer 3\r\n128kbit, 11510 frames"
       "\r\n44100hz Stereo\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No\r\nOriginal: Yes"
       "\r\nEmphasis: None"},
      {"Layer II, MPEG-1, 192 kbit/s, 48 kHz, mono, CRC, private, copyrighted, 50/15",
       "junk" + Head({0xFF, 0xFC, 0xA5, 0xC9}), 576000,
       "Size: 576000 bytes\r\nLength: 24 seconds\r\nMPEG 1.0 layer 2\r\n192kbit, 1000 frames"
       "\r\n48000hz Mono\r\nPrivate: Yes\r\nCRCs: Yes\r\nCopyrighted: Yes\r\nOriginal: No"
       "\r\nEmphasis: 50/15 microsec"},
      {"Layer III at 8 kHz (the extension), dual channel; the reserved version is passed over",
       Head({0xFF, 0xEB, 0x90, 0x00, 0xFF, 0xE3, 0x88, 0x82}), 57600,
       "Size: 57600 bytes\r\nLength: 7 seconds\r\nMPEG 2.5 layer 3\r\n64kbit, 100 frames"
       "\r\n8000hz 2 Channel\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No\r\nOriginal: No"
       "\r\nEmphasis: Dunno"},
      {"Layer II at 22.05 kHz, 1152 samples a frame", Head({0xFF, 0xF5, 0x80, 0x03}), 100000,
       "Size: 100000 bytes\r\nLength: 12 seconds\r\nMPEG 2.0 layer 2\r\n64kbit, 239 frames"
       "\r\n22050hz Stereo\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No\r\nOriginal: No"
       "\r\nEmphasis: CITT j.17"},
      {"Layer I counts its frames of 4-byte slots", Head({0xFF, 0xFF, 0x14, 0x00}), 8000,
       "Size: 8000 bytes\r\nLength: 2 seconds\r\nMPEG 1.0 layer 1\r\n32kbit, 250 frames"
       "\r\n48000hz Stereo\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No\r\nOriginal: No"
       "\r\nEmphasis: None"},
      {"a 3 GB file does not overflow the length", Head({0xFF, 0xFB, 0x90, 0x00}), 3000000000LL,
       "Size: 3000000000 bytes\r\nLength: 187500 seconds\r\nMPEG 1.0 layer 3\r\n128kbit, "
       "7194244 frames\r\n44100hz Stereo\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No"
       "\r\nOriginal: No\r\nEmphasis: None"},
      {"bitrate index 15, sampling index 3 and layer 0 are no headers",
       Bytes({0xFF, 0xFB, 0xF0, 0x00, 0xFF, 0xFB, 0x9C, 0x00, 0xFF, 0xF9, 0x90, 0x00, 0x00}), 13,
       "Size: 13 bytes"},
      {"a header in the last four bytes is not looked at", "xx" + Bytes({0xFF, 0xFB, 0x90, 0x44}),
       6, "Size: 6 bytes"},
      {"empty", "", 0, "Size: 0 bytes"},
  };
  for (const InfoCase& c : cases) {
    EXPECT_EQ(MpegInfoText(c.head, c.size), c.text) << c.what;
  }
}

class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plovex-info-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir;
};

TEST_F(FileInfoTest, ReadsTheFramesAndTheTag) {
  std::string bytes = Bytes({0xFF, 0xFB, 0x90, 0x64}) + std::string(2000, '\0');
  Id3v1Tag t;
  t.title = "Song";
  t.artist = "Band";
  t.year = "1998";
  t.genre = 17;
  bytes += BuildTag(t);
  const FileInfo info = ReadFileInfo(Make("tagged.mp3", bytes));
  EXPECT_TRUE(info.opened);
  EXPECT_TRUE(info.hasTag);
  EXPECT_EQ(info.infoText.substr(0, 44), "Size: 2132 bytes\r\nLength: 0 seconds\r\nMPEG 1.");
  EXPECT_NE(info.infoText.find("\r\n44100hz Stereo\r\n"), std::string::npos)
      << "mode 1 is shown as stereo";
  EXPECT_EQ(info.tag.title, "Song");
  EXPECT_EQ(info.tag.artist, "Band");
  EXPECT_EQ(info.tag.year, "1998");
  EXPECT_EQ(info.tag.genre, 17);
}

TEST_F(FileInfoTest, WithoutATagTheTitleIsTheNameCutTo30Characters) {
  const std::string name = "\xC3\xA9t\xC3\xA9 - a rather long name of a song.mp3";
  const FileInfo info = ReadFileInfo(Make(name, std::string(300, 'x')));
  EXPECT_TRUE(info.opened);
  EXPECT_FALSE(info.hasTag);
  EXPECT_EQ(info.infoText, "Size: 300 bytes");
  EXPECT_EQ(info.tag.title, "\xC3\xA9t\xC3\xA9 - a rather long name of a ");
  EXPECT_EQ(info.tag.artist, "");
  EXPECT_EQ(info.tag.genre, 255);
}

TEST_F(FileInfoTest, WhatCannotBeOpenedIsNotFound) {
  for (const std::string& name :
       {dir + "/missing.mp3", dir, std::string("http://localhost/a.mp3")}) {
    const FileInfo info = ReadFileInfo(name);
    EXPECT_FALSE(info.opened) << name;
    EXPECT_EQ(info.infoText, "File\r\nnot\r\nfound") << name;
    EXPECT_EQ(info.tag.title, "") << name;
    EXPECT_EQ(info.tag.genre, 255) << name;
  }
}

TEST(GenreList, AllNamedGenresAlphabeticallyLetterCaseAside) {
  const std::vector<uint8_t> order = GenresInListOrder();
  ASSERT_EQ(order.size(), 116u);
  const std::vector<uint8_t> first(order.begin(), order.begin() + 8);
  EXPECT_EQ(first, (std::vector<uint8_t>{34, 74, 73, 99, 40, 20, 26, 90}))
      << "Acid, Acid Jazz, Acid Punk, Acoustic, Alt. Rock, Alternative, Ambient, Avantgarde";
  std::vector<bool> seen(116);
  for (uint8_t g : order) seen[g] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 116);
}

}  // namespace
}  // namespace plovex
