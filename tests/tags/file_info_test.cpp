/*
 * Checks the text and tag fields shown for an audio file. MpegInfoText is given the opening bytes
 * and a file size directly, so header bits and large sizes are tested without real files.
 * ReadFileInfo is run on files written to a temporary folder: tagged, untagged, impossible to
 * open, and one encoded by LAME whose expected text is put together from what other programs read
 * of it. The order of the genre list is checked last.
 */
#include "tags/file_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/decoder/encoded_files.h"
#include "tests/tags/id3v2_fixtures.h"

namespace plovex {
namespace {

// Takes ints because a value such as 0xFF in a list of signed chars would be a narrowing error.
// Zeros are kept, since each byte is appended as a character.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}
// A header with the frame's next bytes after it.
std::string Head(std::initializer_list<int> b) {
  // The eight zeros keep the header out of the last four bytes, where it would not be looked at.
  return Bytes(b) + std::string(8, '\0');
}

// The size is given apart from the bytes, so a 3 GB file needs no such data.
struct InfoCase {
  const char* what;
  std::string head;
  int64_t size;
  const char* text;
};

TEST(MpegInfo, TextForEachKindOfHeader) {
  // In the case of three bad headers the last zero matters: it moves the third header, at offset 8
  // of 13, out of the last four bytes, so its layer and not its place rules it out. The 3 GB case
  // needs 64-bit arithmetic, as its size in bits is 24000000000.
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
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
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
  // 4 header bytes, 2000 zeros and the 128-byte tag make 2132 bytes, about 0.13 s at 128 kbit/s,
  // shown as 0.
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
  // The cut counts characters, not bytes: each é takes two bytes, so these 30 characters are 32
  // bytes. A cut at 30 bytes would lose the last "a ". The space at the end stays.
  EXPECT_EQ(info.tag.title, "\xC3\xA9t\xC3\xA9 - a rather long name of a ");
  EXPECT_EQ(info.tag.artist, "");
  EXPECT_EQ(info.tag.genre, 255);
}

TEST_F(FileInfoTest, WhatCannotBeOpenedIsNotFound) {
  // A directory belongs here because open() for reading can succeed on one.
  for (const std::string& name :
       {dir + "/missing.mp3", dir, std::string("http://localhost/a.mp3")}) {
    const FileInfo info = ReadFileInfo(name);
    EXPECT_FALSE(info.opened) << name;
    EXPECT_EQ(info.infoText, "File\r\nnot\r\nfound") << name;
    EXPECT_EQ(info.tag.title, "") << name;
    EXPECT_EQ(info.tag.genre, 255) << name;
  }
}

using testing::ShellOutput;

// A LAME file of 20 s (128 kbit/s, 44.1 kHz) behind an ID3v2.3 tag whose title is UTF-16 (its
// byte order mark "ff fe" looks like a frame sync) and whose cover is 200 KB: the text is the
// audio's, checked against what mutagen reads of the same file and what mpg123 decodes of it.
// (mutagen's length leaves out the encoder's delay and padding; the frames' length has them.)
TEST_F(FileInfoTest, ALameFileBehindALargeTagShowsItsAudio) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  if (std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-mutagen is not installed";
  const std::string wav = dir + "/tone.wav";
  ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 20 sine 440").c_str()),
            0);
  const std::string mp3 = testing::EncodeWithLame(dir, "lame", wav, "-b 128");
  ASSERT_FALSE(mp3.empty());
  const auto audio = testing::FileBytes(mp3);
  std::string picture = std::string(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0' + "\xFF\xD8\xFF";
  // A fixed pattern, the same in every run. i stays below 204800, so i * 7919 stays within a
  // 32-bit int.
  for (int i = 0; picture.size() < 200 * 1024; ++i) picture += static_cast<char>(i * 7919 >> 3);
  const std::string tag =
      testing::Tag(3, testing::Frame(3, "TIT2", testing::TextBody(1, "Title")) +
                          testing::Frame(3, "APIC", picture) + std::string(500, '\0'));
  Id3v1Tag v1;
  // Differs from the ID3v2 title, so the checks at the end can tell which tag each field came
  // from.
  v1.title = "v1";
  const std::string file =
      Make("tagged.mp3", tag + std::string(audio.begin(), audio.end()) + BuildTag(v1));

  // mutagen's reading: the stream, the tag, and the encoder's tag frame (its Xing reader).
  const std::string judged = ShellOutput(
      "/usr/bin/python3 -c 'import sys, io, mutagen.mp3 as m; from mutagen.mp3 import _util as u\n"
      "f = m.MP3(sys.argv[1]); d = open(sys.argv[1], \"rb\").read()[f.tags.size:][:4000]\n"
      "x = u.XingHeader(io.BytesIO(d[d.find(b\"Info\"):])); l = x.lame_header\n"
      "print(f.info.length, f.info.bitrate, f.info.sample_rate, f.tags.size, f.tags.version[1], "
      "x.frames, l.encoder_delay_start, l.encoder_padding_end, l.track_gain_adjustment, "
      "x.lame_version_desc)' '" +
      file + "'");
  double length = 0, gain = 0;
  long bitrate = 0, rate = 0, tagSize = 0, minor = 0, xingFrames = 0, delay = 0, padding = 0;
  char version[32] = {};
  // The ten conversions follow the order of the script's print, and a missing value fails here
  // rather than leaving a zero in the expected text. %31s leaves room for the terminator in
  // version.
  ASSERT_EQ(
      std::sscanf(judged.c_str(), "%lf %ld %ld %ld %ld %ld %ld %ld %lf %31s", &length, &bitrate,
                  &rate, &tagSize, &minor, &xingFrames, &delay, &padding, &gain, version),
      10)
      << judged;
  // mpg123's count of the frames it decoded (its last status line "> 767+000 ...").
  const std::string decoded =
      ShellOutput("mpg123 -t -v '" + file + "' 2>&1 | tr '\\r' '\\n' | grep '^> ' | tail -1");
  long frames = 0;
  ASSERT_EQ(std::sscanf(decoded.c_str(), "> %ld+", &frames), 1) << decoded;
  // Two independent counts must agree before the number is used in the expected text.
  EXPECT_EQ(frames, xingFrames);
  // An MPEG-1 Layer III frame holds 1152 samples. 767 frames at 44.1 kHz are 20.04 s, shown as 20.
  const double seconds = frames * 1152.0 / rate;
  const std::string encoder = "LAME" + std::string(version).substr(0, 5);  // "3.100.0+"
  char expected[900];
  // The 128 is the ID3v1 tag at the end of the file. %+.2f writes a sign for positive gains too.
  std::snprintf(expected, sizeof expected,
                "Size: %zu bytes\r\nLength: %ld seconds\r\nMPEG 1.0 layer 3\r\n%ldkbit, %ld frames"
                "\r\n%ldhz Stereo\r\nPrivate: No\r\nCRCs: No\r\nCopyrighted: No\r\nOriginal: Yes"
                "\r\nEmphasis: None\r\nTag frame: Info, CBR\r\nEncoder: %s"
                "\r\nDelay: %ld, padding: %ld samples\r\nTrue length: %.2f seconds"
                "\r\nReplayGain: track %+.2f dB\r\nID3v2.%ld tag: %ld bytes\r\nID3v1 tag: Yes",
                tag.size() + audio.size() + 128, static_cast<long>(seconds), bitrate / 1000, frames,
                rate, encoder.c_str(), delay, padding, length, gain, minor, tagSize);
  const FileInfo info = ReadFileInfo(file);
  EXPECT_EQ(info.infoText, expected);
  // mutagen's own figures are held against what was encoded, so a misreading there cannot pass as
  // the expected text.
  EXPECT_EQ(length > 19.9 && length < 20.1, true) << length;
  EXPECT_EQ(bitrate, 128000);
  EXPECT_EQ(info.id3v2Major, 3);
  EXPECT_EQ(info.v2.title, "Title");
  EXPECT_EQ(info.tag.title, "v1");
}

TEST(GenreList, AllNamedGenresAlphabeticallyLetterCaseAside) {
  const std::vector<uint8_t> order = GenresInListOrder();
  // Stops the test on a short list, before begin() + 8 could run past its end.
  ASSERT_EQ(order.size(), 116u);
  const std::vector<uint8_t> first(order.begin(), order.begin() + 8);
  EXPECT_EQ(first, (std::vector<uint8_t>{34, 74, 73, 99, 40, 20, 26, 90}))
      << "Acid, Acid Jazz, Acid Punk, Acoustic, Alt. Rock, Alternative, Ambient, Avantgarde";
  std::vector<bool> seen(116);
  for (uint8_t g : order) seen[g] = true;
  // 116 entries that mark 116 different places mean that no genre is missing or repeated.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 116);
}

}  // namespace
}  // namespace plovex
