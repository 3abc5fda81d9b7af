// Front covers: which picture of a tag is the cover, in each version, and the cached copy the
// media controls name: written once by the picture's hash, reused, and the folder kept small.
#include "tags/cover_art.h"

#include "sources/source_cover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>

#include "tests/decoder/encoded_files.h"
#include "tests/tags/id3v2_fixtures.h"

namespace plovex {
namespace {

using testing::Frame;
using testing::Tag;

const std::string PNG = std::string("\x89PNG\r\n\x1A\n", 8) + "png-body";
// With the two in its first four bytes this holds 302 bytes of 0xFF, so its 308 bytes grow to 610
// once unsynchronised, and a reader that fails to undo that cannot return the same picture.
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, '\xFF') + "jpeg";

// Lays out an APIC body: encoding byte 0, the MIME type and its zero, the picture type, a
// description and its zero, then the picture up to the end. The zeros are added as characters
// because a "\0" literal would add nothing.
std::string Apic(const std::string& mime, int type, const std::string& data) {
  return std::string(1, '\0') + mime + '\0' + static_cast<char>(type) + "desc" + '\0' + data;
}

TEST(FrontCover, PicksTheFrontCoverInEachVersion) {
  struct Case {
    const char* what;
    std::string tag;
    bool found;
    std::string data;
  };
  // The length 18 keeps the zeros inside the literal. The description is "A" in little-endian
  // UTF-16, bytes 41 00 00 00 after the order mark. Its terminator is the last two, so a search
  // that ignored code unit boundaries would stop a byte early and leave a zero before the picture.
  const std::string utf16Apic = std::string("\x01image/png\0\x03\xFF\xFE\x41\0\0\0", 18) + PNG;
  // Type 3 is the front cover. In the unsynchronised 2.4 case the frame's size counts the stored
  // bytes. In the 2.3 case the finished frame is unsynchronised, so its size counts the restored
  // bytes and the zeros must come out before the frames are walked.
  const Case cases[] = {
      {"2.3: the front cover over an earlier picture of another type",
       Tag(3, Frame(3, "TIT2", testing::TextBody(0, "t")) +
                  Frame(3, "APIC", Apic("image/jpeg", 0, JPEG)) +
                  Frame(3, "APIC", Apic("image/png", 3, PNG))),
       true, PNG},
      {"2.4: without a front cover, the first picture",
       Tag(4, Frame(4, "APIC", Apic("image/jpeg", 4, JPEG)) + Frame(4, "APIC", Apic("", 5, PNG))),
       true, JPEG},
      {"2.4: a picture frame unsynchronised on its own",
       Tag(4, Frame(4, "APIC", testing::Unsynchronised(Apic("image/jpeg", 3, JPEG)), 0x02)), true,
       JPEG},
      {"2.3: a whole tag unsynchronised",
       Tag(3, testing::Unsynchronised(Frame(3, "APIC", Apic("image/jpeg", 3, JPEG))), 0x80), true,
       JPEG},
      {"2.4: a UTF-16 description", Tag(4, Frame(4, "APIC", utf16Apic)), true, PNG},
      {"2.2: PIC with its three-letter format",
       Tag(2, Frame(2, "PIC", std::string(1, '\0') + "PNG" + '\x03' + '\0' + PNG)), true, PNG},
      {"a linked picture is none", Tag(3, Frame(3, "APIC", Apic("-->", 3, "http://x/y.jpg"))),
       false, ""},
      {"a compressed picture is passed over",
       Tag(3, Frame(3, "APIC", Apic("image/png", 3, PNG), 0x80)), false, ""},
      {"no pictures", Tag(3, Frame(3, "TIT2", testing::TextBody(0, "t"))), false, ""},
  };
  for (const Case& c : cases) {
    Id3v2Tag tag;
    // The hundred zeros lie past the size the tag declares. Parsing must succeed even where no
    // cover is expected, so that a false from FrontCover speaks of the pictures and not of the
    // tag.
    ASSERT_TRUE(ParseId3v2Tag(c.tag + std::string(100, '\0'), &tag)) << c.what;
    CoverPicture cover;
    EXPECT_EQ(FrontCover(tag, &cover), c.found) << c.what;
    EXPECT_EQ(cover.data, c.data) << c.what;
  }
}

class CoverCacheTest : public ::testing::Test {
 protected:
  std::string Audio(const std::string& name, const std::string& tag) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        << tag << std::string("\xFF\xFB\x90\x44", 4) << std::string(2000, '\x11');
    return path;
  }
  // Call this once the folder exists, since directory_iterator throws on a missing one.
  int Covers() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      n += e.path().filename().string().rfind("cover-", 0) == 0;
    return n;
  }
  testing::ScratchDir dir;
  // Built from dir, so it must stay declared after it.
  std::string folder = dir.path() + "/cache/plovex";
};

TEST_F(CoverCacheTest, WritesEachPictureOnceByItsHash) {
  const std::string a = Audio("a.mp3", Tag(3, Frame(3, "APIC", Apic("image/jpeg", 3, JPEG))));
  const std::string b = Audio("b.mp3", Tag(4, Frame(4, "APIC", Apic("image/jpeg", 3, JPEG))));
  const std::string c = Audio("c.mp3", Tag(3, Frame(3, "APIC", Apic("image/png", 3, PNG))));
  const std::string none = Audio("none.mp3", Tag(3, Frame(3, "TIT2", testing::TextBody(0, "t"))));
  // A picture that says it is an image but is of no known kind is not cached.
  const std::string odd = Audio("odd.mp3", Tag(3, Frame(3, "APIC", Apic("image/x-odd", 3, "xyz"))));

  const std::string pa = CoverFileIn(folder, a);
  ASSERT_FALSE(pa.empty());
  EXPECT_EQ(pa.substr(0, folder.size() + 7), folder + "/cover-");
  EXPECT_EQ(pa.substr(pa.size() - 4), ".jpg");
  EXPECT_EQ(testing::FileBytes(pa), std::vector<uint8_t>(JPEG.begin(), JPEG.end()));
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's own";
  EXPECT_EQ(CoverFileIn(folder, b), pa) << "the same picture in another file is the same copy";
  const std::string pc = CoverFileIn(folder, c);
  EXPECT_NE(pc, pa);
  EXPECT_EQ(pc.substr(pc.size() - 4), ".png");
  EXPECT_EQ(CoverFileIn(folder, none), "");
  EXPECT_EQ(CoverFileIn(folder, odd), "");
  EXPECT_EQ(CoverFileIn(folder, dir.path() + "/missing.mp3"), "");
  EXPECT_EQ(CoverFileIn(folder, "http://host/a.mp3"), "");
  // Two copies serve three of the tagged files: the JPEG shared by a and b, and the PNG of c.
  EXPECT_EQ(Covers(), 2);
}

TEST_F(CoverCacheTest, KeepsTheFolderWithinItsCountUsedLongestAgoGoFirst) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < COVER_CACHE_FILES + 10; ++i) {
    const std::string old = folder + "/cover-old" + std::to_string(i) + ".jpg";
    std::ofstream(old) << "x";
    // Set after the stream has closed, as writing would renew the times. File 0 is the oldest and
    // each next one is a second younger.
    const timeval times[2] = {{1000 + i, 0}, {1000 + i, 0}};
    utimes(old.c_str(), times);
  }
  std::ofstream(folder + "/other-file") << "not a cover";
  const std::string a = Audio("a.mp3", Tag(3, Frame(3, "APIC", Apic("image/jpeg", 3, JPEG))));
  const std::string pa = CoverFileIn(folder, a);
  ASSERT_FALSE(pa.empty());
  EXPECT_TRUE(std::filesystem::exists(pa));
  // The new copy makes COVER_CACHE_FILES + 11 covers, so the eleven oldest go: 0 to 10, with 11
  // the first to stay.
  EXPECT_EQ(Covers(), COVER_CACHE_FILES);
  EXPECT_FALSE(std::filesystem::exists(folder + "/cover-old0.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/cover-old10.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/cover-old11.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/other-file")) << "only covers are pruned";
}

TEST(CoverCache, FolderFollowsXdgCacheHome) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer getenv gave. Later saved is used just to tell
  // an unset variable from an empty one.
  const std::string keep = saved ? saved : "";
  setenv("XDG_CACHE_HOME", "/some/cache", 1);
  EXPECT_EQ(CoverCacheFolder(), "/some/cache/plovex");
  setenv("XDG_CACHE_HOME", "relative", 1);
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(CoverCacheFolder(), std::string(std::getenv("HOME")) + "/.cache/plovex")
      << "a relative XDG_CACHE_HOME is ignored";
  if (saved)
    setenv("XDG_CACHE_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace plovex
