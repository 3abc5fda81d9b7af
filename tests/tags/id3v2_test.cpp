// ID3v2 tags made here: each version and text encoding, unsynchronisation, extended headers,
// tags larger than their file, broken frame sizes, and the genre and comment forms.
#include "tags/id3v2.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/tags/id3v2_fixtures.h"

namespace plovex {
namespace {

using namespace plovex::testing;

Id3v2Fields Parse(const std::string& tag, bool* ok = nullptr) {
  Id3v2Fields f;
  const bool r = ParseId3v2(reinterpret_cast<const uint8_t*>(tag.data()), tag.size(), &f);
  if (ok) *ok = r;
  return f;
}

// The six frames of one version, all texts in one encoding.
std::string SixFrames(int major, int encoding, const std::string& title) {
  const bool v2 = major == 2;
  return Frame(major, v2 ? "TT2" : "TIT2", TextBody(encoding, title)) +
         Frame(major, v2 ? "TP1" : "TPE1", TextBody(encoding, "Artist")) +
         Frame(major, v2 ? "TAL" : "TALB", TextBody(encoding, "Album")) +
         Frame(major, v2 ? "TYE" : (major == 4 ? "TDRC" : "TYER"),
               TextBody(encoding, major == 4 ? "1999-12-31" : "1999")) +
         Frame(major, v2 ? "COM" : "COMM", CommentBody(encoding, "", "Line one\nline two")) +
         Frame(major, v2 ? "TCO" : "TCON", TextBody(encoding, "(17)"));
}

TEST(Id3v2, EveryVersionAndEncoding) {
  for (int major : {2, 3, 4}) {
    for (int encoding = 0; encoding < 4; ++encoding) {
      SCOPED_TRACE("2." + std::to_string(major) + " encoding " + std::to_string(encoding));
      // ISO-8859-1 has no snowman nor clef; the other three carry both (the clef needs a
      // surrogate pair in UTF-16).
      const std::string title = encoding == 0 ? "Título" : "Título ☃ 𝄞";
      bool ok = false;
      const Id3v2Fields f =
          Parse(Tag(major, SixFrames(major, encoding, title) + std::string(64, '\0')), &ok);
      ASSERT_TRUE(ok);
      EXPECT_EQ(f.title, title);
      EXPECT_EQ(f.artist, "Artist");
      EXPECT_EQ(f.album, "Album");
      EXPECT_EQ(f.year, "1999");
      EXPECT_EQ(f.comment, "Line one line two");
      EXPECT_EQ(f.genre, "Rock");
    }
  }
}

TEST(Id3v2, UnsynchronisedTagsAndFrames) {
  // "ÿ" is 0xFF in ISO-8859-1: the writer put a zero after it, reading takes it out again.
  const std::string body = Frame(3, "TIT2", TextBody(0, "aÿb")) +
                           Frame(3, "TPE1", TextBody(1, "ÿÿ"));  // UTF-16 with 0xFF bytes
  EXPECT_EQ(Parse(Tag(3, Unsynchronised(body), 0x80)).title, "aÿb");
  EXPECT_EQ(Parse(Tag(3, Unsynchronised(body), 0x80)).artist, "ÿÿ");
  EXPECT_EQ(Parse(Tag(2, Unsynchronised(Frame(2, "TT2", TextBody(0, "ÿx"))), 0x80)).title, "ÿx");
  // 2.4 unsynchronises frame by frame; the frame's size counts the stored bytes.
  const std::string data = Unsynchronised(TextBody(0, "ÿz"));
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TIT2", data, 0x02))).title, "ÿz");
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TIT2", data), 0x80)).title, "ÿz");
  // Without any mark the inserted zero stays and ends the text.
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TIT2", data))).title, "ÿ");
}

TEST(Id3v2, ExtendedHeadersAreSteppedOver) {
  const std::string frames = Frame(3, "TIT2", TextBody(0, "Three"));
  // 2.3: a size that leaves itself out (6), two flag bytes and four of padding size.
  EXPECT_EQ(Parse(Tag(3, BigEndian(6, 4) + std::string(6, '\0') + frames, 0x40)).title, "Three");
  // 2.3 unsynchronised: the extended header is part of what is restored.
  EXPECT_EQ(
      Parse(Tag(3, Unsynchronised(BigEndian(6, 4) + std::string(6, '\0') + frames), 0xC0)).title,
      "Three");
  // 2.4: a sync-safe size that counts itself.
  const std::string four = Frame(4, "TIT2", TextBody(3, "Four"));
  EXPECT_EQ(Parse(Tag(4, SyncSafe(6) + "\x01" + std::string(1, '\0') + four, 0x40)).title, "Four");
  // An extended header larger than the tag leaves nothing to read.
  bool ok = true;
  EXPECT_TRUE(
      Parse(Tag(4, SyncSafe(500) + "\x01" + std::string(1, '\0') + four, 0x40), &ok).Empty());
  EXPECT_FALSE(ok);
}

TEST(Id3v2, FramesThatReachPastTheTagAreRefused) {
  const std::string title = Frame(4, "TIT2", TextBody(0, "Kept"));
  const std::string artist = Frame(4, "TPE1", TextBody(0, "Lost"));
  struct Case {
    const char* what;
    std::string tag;
    std::string title, artist;
  } cases[] = {
      {"a frame one byte too long, then a good one",
       Tag(4, title + Frame(4, "TALB", TextBody(0, "x"), 0, 1000) + artist), "Kept", ""},
      {"the tag says it is shorter than its frames", Tag(4, title + artist, 0, title.size() + 5),
       "Kept", ""},
      {"a tag larger than the file: what the file holds is read",
       Tag(4, title + artist, 0, 1 << 20), "Kept", "Lost"},
      {"a 2.4 size with a high bit set ends the frames",
       Tag(4, title + std::string("TPE1\x80\x00\x00\x05\x00\x00", 10) + TextBody(0, "Lost")),
       "Kept", ""},
      {"a name that is no frame name ends the frames", Tag(4, title + "tp e" + artist), "Kept", ""},
      {"padding ends the frames", Tag(4, title + std::string(20, '\0') + artist), "Kept", ""},
      {"an empty frame is passed over", Tag(4, Frame(4, "TIT2", "") + artist), "", "Lost"},
      {"a 2.3 size that runs to the tag's very end is whole",
       Tag(3, Frame(3, "TIT2", TextBody(0, "Kept"))), "Kept", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Id3v2Fields f = Parse(c.tag);
    EXPECT_EQ(f.title, c.title);
    EXPECT_EQ(f.artist, c.artist);
  }
  // An empty unsynchronised tag, and one that claims bytes the file does not have.
  bool empty = false;
  EXPECT_TRUE(Parse(Tag(3, "", 0x80), &empty).Empty());
  EXPECT_TRUE(empty);
  EXPECT_TRUE(Parse(Tag(3, "", 0x80, 47)).Empty());
  // Cut inside its header, or not a tag of a known version: no tag.
  bool ok = true;
  Parse(std::string("ID3\x04\x00\x00\x00\x00", 8), &ok);
  EXPECT_FALSE(ok);
  Parse(Tag(5, title), &ok);
  EXPECT_FALSE(ok);
  Parse(Tag(2, Frame(2, "TT2", TextBody(0, "z")), 0x40), &ok);  // 2.2 compressed
  EXPECT_FALSE(ok);
  Parse(std::string("ID3\x04\x00\x00\x00\x00\x80\x00", 10), &ok);  // a size byte's high bit
  EXPECT_FALSE(ok);
}

TEST(Id3v2, FrameFlagsCompressionEncryptionGroupingAndDataLength) {
  const std::string text = TextBody(0, "Flagged");
  struct Case {
    const char* what;
    int major;
    std::string frame;
    std::string title;
  } cases[] = {
      {"2.3 compressed: skipped", 3, Frame(3, "TIT2", BigEndian(99, 4) + text, 0x80), ""},
      {"2.3 encrypted: skipped", 3, Frame(3, "TIT2", "\x01" + text, 0x40), ""},
      {"2.3 grouped: one byte before the text", 3, Frame(3, "TIT2", "\x07" + text, 0x20),
       "Flagged"},
      {"2.4 compressed: skipped", 4, Frame(4, "TIT2", SyncSafe(99) + text, 0x09), ""},
      {"2.4 grouped, with a data length", 4, Frame(4, "TIT2", "\x07" + SyncSafe(8) + text, 0x41),
       "Flagged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame after it is read in every case.
    const Id3v2Fields f =
        Parse(Tag(c.major, c.frame + Frame(c.major, "TPE1", TextBody(0, "Next"))));
    EXPECT_EQ(f.title, c.title);
    EXPECT_EQ(f.artist, "Next");
  }
}

TEST(Id3v2, GenresCommentsAndYears) {
  struct Genre {
    std::string stored, shown;
  } genres[] = {
      {"(17)", "Rock"},         {"17", "Rock"},    {"(17)Bluesy Rock", "Bluesy Rock"},
      {"((Ugly)", "(Ugly)"},    {"(RX)", "Remix"}, {"(CR)", "Cover"},
      {"Shoegaze", "Shoegaze"}, {"(200)", ""},     {"(300)", "(300)"},
      {"1234", "1234"},         {"(17", "(17"},
  };
  for (const Genre& g : genres) {
    EXPECT_EQ(Parse(Tag(3, Frame(3, "TCON", TextBody(0, g.stored)))).genre, g.shown) << g.stored;
  }
  // 2.4 keeps several values apart with zeros: the first is shown.
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TCON", TextBody(3, std::string("Jazz\0Funk", 9))))).genre,
            "Jazz");
  // An encoder's described comment gives way to the user's comment, whichever comes first.
  const std::string itunes = Frame(3, "COMM", CommentBody(1, "iTunNORM", " 0000 0001"));
  const std::string user = Frame(3, "COMM", CommentBody(1, "", "Mine"));
  EXPECT_EQ(Parse(Tag(3, itunes + user)).comment, "Mine");
  EXPECT_EQ(Parse(Tag(3, user + itunes)).comment, "Mine");
  EXPECT_EQ(Parse(Tag(3, itunes)).comment, "0000 0001");
  // Years: 2.3's year, 2.4's recording time, the year frame first when both are there.
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TDRC", TextBody(0, "2004-05")))).year, "2004");
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TDRC", TextBody(0, "May")))).year, "May");
  EXPECT_EQ(
      Parse(Tag(3, Frame(3, "TDRC", TextBody(0, "2001")) + Frame(3, "TYER", TextBody(0, "1999"))))
          .year,
      "1999");
  // UTF-16 without an order mark is read big-endian; invalid UTF-8 as ISO-8859-1; a lone
  // surrogate shows as U+FFFD.
  EXPECT_EQ(Parse(Tag(3, Frame(3, "TIT2", std::string(1, '\1') + Utf16("Ab", true)))).title, "Ab");
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TIT2", "\x03\xE9t\xE9"))).title, "été");
  EXPECT_EQ(Parse(Tag(4, Frame(4, "TIT2", std::string("\x02\xD8\x00\x00\x41", 5)))).title,
            "\xEF\xBF\xBD"
            "A");
  // The first of two title frames stands; a very long text is kept to 1024 bytes.
  EXPECT_EQ(
      Parse(Tag(3, Frame(3, "TIT2", TextBody(0, "One")) + Frame(3, "TIT2", TextBody(0, "Two"))))
          .title,
      "One");
  EXPECT_EQ(Parse(Tag(3, Frame(3, "TIT2", TextBody(0, std::string(5000, 'x'))))).title.size(),
            1024u);
}

TEST(Id3v2, ReadFromAFileStepsOverALargePicture) {
  char tmpl[] = "/tmp/plovex-id3v2-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/pic.mp3";
  const std::string picture = Frame(3, "APIC", std::string(3 << 20, '\x55'));
  const std::string tag = Tag(3, Frame(3, "TIT2", TextBody(0, "Before")) + picture +
                                     Frame(3, "TPE1", TextBody(0, "After")));
  std::ofstream(path, std::ios::binary) << tag << std::string(1000, '\0');
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Id3v2Fields f;
  EXPECT_TRUE(ReadId3v2FromFile(fd, static_cast<int64_t>(tag.size() + 1000), &f));
  EXPECT_EQ(f.title, "Before");
  EXPECT_EQ(f.artist, "After");
  // The file said to be shorter than the tag: the frame after the picture is out of reach.
  EXPECT_TRUE(ReadId3v2FromFile(fd, static_cast<int64_t>(tag.size() - 5), &f));
  EXPECT_EQ(f.title, "Before");
  EXPECT_EQ(f.artist, "");
  close(fd);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace plovex
