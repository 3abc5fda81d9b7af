#include "decoder/stream_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/decoder/test_streams.h"

namespace plovex {
namespace {

using testing::AppendFrame;
using testing::HeaderBits;

struct Walked {
  int opened = -1;
  int emits = 0;
  int frames = 0;
  int last = 0;
  int32_t endOffset = 0;
};

Walked Walk(const std::vector<uint8_t>& bytes) {
  Walked w;
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  w.opened = OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (w.opened != WALK_OPENED) return w;
  ApplyWalkSettings(*state, walk, WalkSettings{});
  state->hooks.context = &w;
  state->hooks.emitGranule = [](void* c, DecoderState&, int, int) {
    ++static_cast<Walked*>(c)->emits;
  };
  for (int guard = 0; guard < 1000; ++guard) {
    w.last = WalkStep(*state, walk);
    if (w.last != 0) break;
  }
  w.frames = walk.frameCounter;
  w.endOffset = static_cast<int32_t>(walk.window.readPos - walk.window.start);
  return w;
}

const HeaderBits LAYER2{.bitrateIndex = 8};  // 128 kbit/s stereo, 44.1 kHz: 417 bytes

TEST(WalkStep, DecodesEveryFrameToTheEnd) {
  std::vector<uint8_t> bytes(300, 0);  // a leading tag or junk
  for (int i = 0; i < 6; ++i) AppendFrame(bytes, LAYER2);
  const Walked w = Walk(bytes);
  ASSERT_EQ(w.opened, WALK_OPENED);
  EXPECT_EQ(w.frames, 6);
  EXPECT_EQ(w.emits, 12);
  EXPECT_EQ(w.last, 5);
}

TEST(WalkStep, SkipsJunkAndForeignFrames) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) AppendFrame(bytes, LAYER2);
  bytes.insert(bytes.end(), 100, 0x00);  // damage between frames: found again at once
  AppendFrame(bytes, LAYER2);
  HeaderBits other = LAYER2;
  other.samplingFrequency = 1;  // another sampling frequency: lost sync, skipped
  AppendFrame(bytes, other);
  AppendFrame(bytes, LAYER2);
  const Walked w = Walk(bytes);
  ASSERT_EQ(w.opened, WALK_OPENED);
  EXPECT_EQ(w.frames, 6);
  EXPECT_EQ(w.emits, 12);
  EXPECT_EQ(w.last, 5);
}

TEST(WalkStep, TruncatedLastFrameEndsTheWalk) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 5; ++i) AppendFrame(bytes, LAYER2);
  bytes.resize(bytes.size() - 10);
  const Walked w = Walk(bytes);
  ASSERT_EQ(w.opened, WALK_OPENED);
  EXPECT_EQ(w.frames, 4);
  EXPECT_EQ(w.last, 5);
  // Backed up to the last frame's header.
  EXPECT_EQ(w.endOffset, 4 * 417);
}

TEST(WalkStep, GivesUpAfterSixtyFourFailedSearches) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) AppendFrame(bytes, LAYER2);
  // Headers of another sampling frequency one after another, each a failed search.
  HeaderBits other = LAYER2;
  other.samplingFrequency = 1;
  for (int i = 0; i < 70; ++i) testing::AppendHeader(bytes, other);
  for (int i = 0; i < 2; ++i) AppendFrame(bytes, LAYER2);
  const Walked w = Walk(bytes);
  EXPECT_EQ(w.frames, 4);
  EXPECT_EQ(w.last, 1);
}

TEST(OpenStreamWalk, FreeFormatLookalikesInATagDoNotHideTheStream) {
  // Picture data in a tag holds markers such as FF E1 00 1C, which read as free-format headers
  // of the 8/11.025/12 kHz extension.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 12; ++i)
    bytes.insert(bytes.end(), {0xFF, 0xE1, 0x00, 0x1C, 0x45, 0x78, 0x69});
  const size_t streamStart = bytes.size();
  for (int i = 0; i < 6; ++i) AppendFrame(bytes, LAYER2);
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  ASSERT_EQ(OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size())),
            WALK_OPENED);
  EXPECT_EQ(walk.firstSearchResult, HEADER_OK);
  EXPECT_EQ(walk.window.readPos - walk.window.start, static_cast<ptrdiff_t>(streamStart + 4));
  EXPECT_EQ(walk.firstHeader.layer, 2);
}

TEST(OpenStreamWalk, Refusals) {
  std::vector<uint8_t> layer1;
  HeaderBits l1 = LAYER2;
  l1.layer = 3;
  for (int i = 0; i < 5; ++i) AppendFrame(layer1, l1);
  EXPECT_EQ(Walk(layer1).opened, WALK_REFUSED_LAYER1);
  EXPECT_STREQ(WalkRefusalMessage(WALK_REFUSED_LAYER1), "Error: layer 1 MPEG files not supported");

  std::vector<uint8_t> freeFormat;
  HeaderBits ff = LAYER2;
  ff.bitrateIndex = 0;
  for (int i = 0; i < 5; ++i) {
    testing::AppendHeader(freeFormat, ff);
    freeFormat.resize(freeFormat.size() + 500, 0);
  }
  EXPECT_EQ(Walk(freeFormat).opened, WALK_REFUSED_FREE_FORMAT);
  EXPECT_STREQ(WalkRefusalMessage(WALK_REFUSED_FREE_FORMAT),
               "Error: freeform MPEG files not supported");

  // Fewer than four frames cannot be confirmed.
  std::vector<uint8_t> short3;
  for (int i = 0; i < 3; ++i) AppendFrame(short3, LAYER2);
  EXPECT_EQ(Walk(short3).opened, WALK_REFUSED_NOT_MPEG);
  EXPECT_EQ(Walk(std::vector<uint8_t>(10, 0xFF)).opened, WALK_REFUSED_NOT_MPEG);
  EXPECT_STREQ(WalkRefusalMessage(WALK_REFUSED_NOT_MPEG), "Error: not a valid MPEG file");
}

}  // namespace
}  // namespace plovex
