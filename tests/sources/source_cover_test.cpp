// The covers of FLAC and Ogg files the test makes with flac, metaflac, oggenc and opusenc: the
// front cover chosen over the other pictures, damaged and foreign pictures passed over, and the
// cached copy the media controls name.
#include "sources/source_cover.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

// The files' makers and readers.
using namespace plovex::testing;

void Put32(std::string* out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out->push_back(static_cast<char>(v >> shift));
}

// A FLAC picture block's body: type, MIME type, description, 0 x 0 pixels, the data. `claimed`
// is the data length written into the block (the real one when 0).
std::string PictureBlock(int type, const std::string& mime, const std::string& data,
                         uint32_t claimed = 0) {
  std::string b;
  Put32(&b, static_cast<uint32_t>(type));
  Put32(&b, static_cast<uint32_t>(mime.size()));
  b += mime;
  Put32(&b, 4);
  b += "desc";
  for (int i = 0; i < 4; ++i) Put32(&b, 0);
  Put32(&b, claimed ? claimed : static_cast<uint32_t>(data.size()));
  return b + data;
}

class SourceCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFormatTools() || !Shell("command -v metaflac >/dev/null && command -v base64"))
      GTEST_SKIP() << "sox, flac, metaflac, oggenc, opusenc or base64 missing";
    dir = scratch.path();
    wav = MakeSignal(dir, "signal", 48000, 16, 2, 0.5);
    ASSERT_FALSE(wav.empty());
    // Two real pictures of different sizes: the front cover and another.
    for (const char* size : {"160", "200"})
      ASSERT_TRUE(Shell("cd " + Quoted(dir) + " && sox signal.wav -n remix 1 spectrogram -r -x " +
                        size + " -Y 160 -o p" + size + ".png"));
    front = Bytes("p160.png");
    back = Bytes("p200.png");
  }
  std::string Bytes(const std::string& name) {
    const std::vector<uint8_t> b = FileBytes(dir + "/" + name);
    return {b.begin(), b.end()};
  }
  // The METADATA_BLOCK_PICTURE comment of a block, in base64.
  std::string PictureComment(const std::string& block) {
    std::ofstream(dir + "/block.bin", std::ios::binary | std::ios::trunc) << block;
    return "METADATA_BLOCK_PICTURE=" + ShellOutput("base64 -w0 " + Quoted(dir + "/block.bin"));
  }
  std::string Picture(int type, const std::string& name) {
    return Quoted(std::to_string(type) + "|image/png|||" + dir + "/" + name);
  }

  ScratchDir scratch;
  std::string dir, wav, front, back;
};

TEST_F(SourceCoverTest, TheFrontCoverIsChosenAndDamagedPicturesArePassedOver) {
  const std::string goodFront = PictureComment(PictureBlock(3, "image/png", front));
  const std::string goodBack = PictureComment(PictureBlock(4, "image/png", back));
  const std::string truncated =
      PictureComment(PictureBlock(3, "image/png", front.substr(0, 100), 5000));
  const std::string link = PictureComment(PictureBlock(3, "-->", "http://host/cover.png"));
  const std::string notBase64 = "METADATA_BLOCK_PICTURE=!!not*base64!!";
  struct Case {
    const char* what;
    std::string name;
    std::string make;         // the shell command making the file, run in dir
    const std::string* want;  // the picture expected, null for none
  };
  const std::string flac = "flac -s -f signal.wav -o ";
  const Case cases[] = {
      {"FLAC: a back cover, then the front cover", "a.flac",
       flac + "a.flac && metaflac --import-picture-from=" + Picture(4, "p200.png") +
           " --import-picture-from=" + Picture(3, "p160.png") + " a.flac",
       &front},
      {"FLAC: only another picture", "b.flac",
       flac + "b.flac && metaflac --import-picture-from=" + Picture(8, "p200.png") + " b.flac",
       &back},
      {"FLAC: no picture", "c.flac", flac + "c.flac", nullptr},
      {"FLAC: the front cover as a comment", "d.flac",
       flac + "d.flac && metaflac --set-tag=" + Quoted(goodFront) + " d.flac", &front},
      {"Opus: opusenc's picture", "e.opus",
       "opusenc --quiet --picture " + Picture(3, "p160.png") + " signal.wav e.opus", &front},
      {"Opus: a comment that is not base64", "f.opus",
       "opusenc --quiet --comment " + Quoted(notBase64) + " signal.wav f.opus", nullptr},
      {"Vorbis: a truncated block and a link, then a back cover", "g.ogg",
       "oggenc -Q -c " + Quoted(truncated) + " -c " + Quoted(link) + " -c " + Quoted(goodBack) +
           " -o g.ogg signal.wav",
       &back},
      {"Vorbis: a back cover, then the front cover", "h.ogg",
       "oggenc -Q -c " + Quoted(goodBack) + " -c " + Quoted(goodFront) + " -o h.ogg signal.wav",
       &front},
  };
  // A PICTURE block of a type past the known ones (a number no enum value names), put in after
  // STREAMINFO by hand: a picture all the same, not a front cover.
  {
    ASSERT_TRUE(Shell("cd " + Quoted(dir) + " && " + flac + "odd.flac"));
    std::vector<uint8_t> bytes = FileBytes(dir + "/odd.flac");
    const std::string body = PictureBlock(0, "image/png", back);
    std::string block = std::string("\x06", 1) + static_cast<char>(body.size() >> 16) +
                        static_cast<char>(body.size() >> 8) + static_cast<char>(body.size()) + body;
    block.replace(4, 4, std::string("\xF0\x00\x00\x07", 4));  // the type
    bytes.insert(bytes.begin() + 42, block.begin(), block.end());
    std::ofstream(dir + "/odd.flac", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  CoverPicture odd;
  ASSERT_TRUE(ReadFrontCover(dir + "/odd.flac", &odd));
  EXPECT_TRUE(odd.data == back);
  EXPECT_NE(odd.type, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Shell("cd " + Quoted(dir) + " && " + c.make));
    CoverPicture cover;
    const bool found = ReadFrontCover(dir + "/" + c.name, &cover);
    ASSERT_EQ(found, c.want != nullptr);
    if (!found) continue;
    EXPECT_TRUE(cover.data == *c.want) << cover.data.size() << " bytes";
    EXPECT_EQ(cover.mime, "image/png");
    EXPECT_EQ(CoverExtension(cover), "png");
  }
  // The copy the media controls and the notifications name.
  const std::string folder = dir + "/cache";
  const std::string copy = CoverFileIn(folder, dir + "/e.opus");
  ASSERT_EQ(copy.substr(0, folder.size() + 7), folder + "/cover-");
  EXPECT_EQ(copy.substr(copy.size() - 4), ".png");
  const std::vector<uint8_t> copied = FileBytes(copy);
  EXPECT_TRUE(std::string(copied.begin(), copied.end()) == front);
  EXPECT_EQ(CoverFileIn(folder, dir + "/a.flac"), copy) << "the same picture is the same copy";
  EXPECT_EQ(CoverFileIn(folder, dir + "/c.flac"), "");
}

}  // namespace
}  // namespace plovex
