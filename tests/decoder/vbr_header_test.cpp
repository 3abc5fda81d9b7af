// The tag frame of variable-bitrate files: its counts give the length, its table the seek
// positions, and the frame itself is never decoded. Files made with lame from 5 s of silence and
// 5 s of noise, whose bitrate jumps half-way, so that neither the first frame's bitrate nor an
// even share of the bytes gives the length or a position.
#include "decoder/vbr_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "decoder/stream_walk.h"
#include "tests/decoder/encoded_files.h"
#include "tests/decoder/test_streams.h"

namespace plovex {
namespace {

using testing::AppendFrame;
using testing::HeaderBits;

constexpr double SIGNAL_SECONDS = 10.0;

struct Walked {
  int opened = -1;
  VbrHeader vbr;
  FrameHeader first;
  int emits = 0;
  // Where each decoded frame starts, from the tag frame's first byte (from the data's start
  // without a tag frame).
  std::vector<int64_t> offsets;
};

Walked WalkAll(const std::vector<uint8_t>& bytes) {
  Walked w;
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  w.opened = OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (w.opened != WALK_OPENED) return w;
  ApplyWalkSettings(*state, walk, WalkSettings{});
  w.vbr = walk.vbr;
  w.first = walk.firstHeader;
  state->hooks.context = &w;
  state->hooks.emitGranule = [](void* c, DecoderState&, int, int) {
    ++static_cast<Walked*>(c)->emits;
  };
  const uint8_t* base = walk.window.start + walk.vbrFrameOffset;
  w.offsets.push_back(walk.window.readPos - 4 - base);
  while (WalkStep(*state, walk) == 0) {
    if (state->inSync) w.offsets.push_back(walk.window.readPos - 4 - base);
  }
  return w;
}

// A VBRI tag frame (320 kbit/s, 44.1 kHz, the stream's mode) put in front of a stream without a
// tag frame, its table giving the size of every `perEntry` frames.
std::vector<uint8_t> WithVbriFrame(const std::vector<uint8_t>& stream, int perEntry) {
  const Walked plain = WalkAll(stream);
  const int frames = static_cast<int>(plain.offsets.size());
  std::vector<uint8_t> out;
  AppendFrame(out, HeaderBits{.layer = 1, .bitrateIndex = 14, .mode = plain.first.mode});
  const int64_t tagBytes = static_cast<int64_t>(out.size());
  auto put = [&out](size_t at, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
  };
  const int entries = (frames + perEntry - 1) / perEntry;
  std::copy_n("VBRI", 4, out.begin() + 36);
  put(40, 1, 2);  // version
  put(46, static_cast<uint32_t>(tagBytes + stream.size()), 4);
  put(50, static_cast<uint32_t>(frames), 4);
  put(54, static_cast<uint32_t>(entries), 2);
  put(56, 1, 2);  // scale
  put(58, 2, 2);  // bytes per entry
  put(60, static_cast<uint32_t>(perEntry), 2);
  for (int i = 0; i < entries; ++i) {
    const int next = std::min(frames, (i + 1) * perEntry);
    const int64_t end = next < frames ? plain.offsets[next] : static_cast<int64_t>(stream.size());
    put(62 + 2 * i, static_cast<uint32_t>(end - plain.offsets[i * perEntry]), 2);
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

TEST(VbrFiles, LengthAndSeekPositionsComeFromTheTagFrame) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  testing::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string wav = testing::SilenceThenNoise(dir.path(), 5, 5);
  ASSERT_FALSE(wav.empty());
  struct Case {
    const char* what;
    const char* options;  // "vbri": the "-V5 -t" file behind a VBRI tag frame
    int kind;
    int rate;
  } cases[] = {
      {"-V0", "-V0", VBR_XING, 44100},
      {"-V5", "-V5", VBR_XING, 44100},
      {"ABR 96", "--abr 96 --resample 44.1", VBR_XING, 44100},
      {"CBR 128 with its Info tag", "-b 128", VBR_XING, 44100},
      {"mono -V5", "-V5 -m m", VBR_XING, 44100},
      {"CRC-protected -V5", "-V5 -p", VBR_XING, 44100},
      {"MPEG-2 -V5", "-V5 --resample 22.05", VBR_XING, 22050},
      {"MPEG-2.5 -V5", "-V5 --resample 11.025", VBR_XING, 11025},
      {"-V5 without the tag frame", "-V5 -t", VBR_NONE, 44100},
      {"-V5 behind a VBRI tag frame", "vbri", VBR_VBRI, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool vbri = std::string(c.options) == "vbri";
    const std::string mp3 =
        testing::EncodeWithLame(dir.path(), vbri ? "plain" : "f", wav, vbri ? "-V5 -t" : c.options);
    ASSERT_FALSE(mp3.empty());
    std::vector<uint8_t> bytes = testing::FileBytes(mp3);
    if (vbri) bytes = WithVbriFrame(bytes, 4);
    const Walked w = WalkAll(bytes);
    ASSERT_EQ(w.opened, WALK_OPENED);
    EXPECT_EQ(SampleRate(w.first), c.rate);
    ASSERT_EQ(w.vbr.kind, c.kind);
    const int frames = static_cast<int>(w.offsets.size());
    const int granules = w.first.id == 1 ? 2 : 1;
    // Every frame decoded is audio: the tag frame gives no granule of silence.
    EXPECT_EQ(w.emits, frames * granules);
    if (c.kind == VBR_NONE) {
      EXPECT_EQ(w.offsets[0], 0) << "the first frame is audio";
      continue;
    }
    EXPECT_EQ(w.vbr.frames, frames);
    EXPECT_EQ(w.offsets[0], w.vbr.frameBytes);
    // lame adds its delay (and its resampler's) and pads to whole frames.
    EXPECT_NEAR(VbrSeconds(w.vbr, w.first), SIGNAL_SECONDS, 0.2);
    // A seek lands within the table's steps of its frame: one percent of the playing time, and
    // 1/256 of the bytes, which spans several of the smallest (silent) frames.
    int64_t smallest = w.offsets[1] - w.offsets[0];
    for (size_t i = 1; i < w.offsets.size(); ++i)
      smallest = std::min(smallest, w.offsets[i] - w.offsets[i - 1]);
    const int slack = frames / 100 + static_cast<int>(w.vbr.bytes / 256 / smallest) + 2;
    for (double share : {0.1, 0.25, 0.45, 0.55, 0.75, 0.95}) {
      const int target = static_cast<int>(share * frames);
      const int64_t at = VbrSeekOffset(w.vbr, target);
      const int landed = static_cast<int>(std::lower_bound(w.offsets.begin(), w.offsets.end(), at) -
                                          w.offsets.begin());
      EXPECT_LE(std::abs(landed - target), slack)
          << "share " << share << ": offset " << at << " of " << w.offsets.back();
    }
    EXPECT_EQ(VbrSeekOffset(w.vbr, 0), w.vbr.frameBytes);
  }
}

TEST(VbrHeader, SeekOffsetsFromTheTableOrTheCounts) {
  VbrHeader xing;
  xing.kind = VBR_XING;
  xing.frameBytes = 417;
  xing.frames = 1000;
  xing.bytes = 417 + 25600;
  xing.hasToc = 1;
  for (int i = 0; i < 100; ++i) xing.toc[i] = static_cast<uint8_t>(2 * i);
  VbrHeader counts = xing;
  counts.hasToc = 0;
  counts.bytes = 100417;
  VbrHeader vbri;
  vbri.kind = VBR_VBRI;
  vbri.frameBytes = 500;
  vbri.frames = 30;
  vbri.tableEntries = 3;
  vbri.entryBytes = 2;
  vbri.scale = 2;
  vbri.framesPerEntry = 10;
  const uint8_t table[] = {0x03, 0xE8, 0x07, 0xD0, 0x0B, 0xB8};  // 1000, 2000, 3000
  std::copy(std::begin(table), std::end(table), vbri.table);
  VbrHeader noCount = xing;
  noCount.frames = 0;
  struct Case {
    const char* what;
    const VbrHeader* v;
    int frame;
    int64_t offset;
  } cases[] = {
      // The table's 256ths count the 25600 bytes after the tag frame.
      {"table at 50 %", &xing, 500, 417 + 10000},              // 100 / 256
      {"table between 50 and 51 %", &xing, 505, 417 + 10100},  // 101 / 256
      {"table's last step runs to the end", &xing, 999, 417 + 25020},
      {"frame 0 is the first after the tag frame", &xing, 0, 417},
      {"past the count: the end", &xing, 2000, 417 + 25600},
      {"counts alone share the bytes out", &counts, 500, 50417},
      {"VBRI, inside the second entry", &vbri, 15, 500 + 2000 + 2000},
      {"VBRI, first frame", &vbri, 0, 500},
      {"VBRI, the end", &vbri, 30, 500 + 2000 + 4000 + 6000},
      {"no frame count", &noCount, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VbrSeekOffset(*c.v, c.frame), c.offset);
  }
}

TEST(VbrHeader, OnlyAWholeTagInsideItsFrameCounts) {
  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes, the tag at 4 + 32.
  const HeaderBits h{.layer = 1, .bitrateIndex = 9};
  const FrameHeader fh = testing::ToFrameHeader(h);
  auto frameWith = [&](const char* tag, uint32_t flags) {
    std::vector<uint8_t> f;
    AppendFrame(f, h);
    std::copy_n(tag, 4, f.begin() + 36);
    for (int i = 0; i < 4; ++i) f[40 + i] = static_cast<uint8_t>(flags >> (24 - 8 * i));
    f[44 + 3] = 200;  // frames
    return f;
  };
  VbrHeader v;
  std::vector<uint8_t> f = frameWith("Xing", 7);
  ASSERT_TRUE(ReadVbrHeader(f.data(), static_cast<int64_t>(f.size()), fh, &v));
  EXPECT_EQ(v.frames, 200);
  EXPECT_EQ(v.hasToc, 1);
  // A table that goes backwards is not used.
  f[52 + 10] = 9;
  ASSERT_TRUE(ReadVbrHeader(f.data(), static_cast<int64_t>(f.size()), fh, &v));
  EXPECT_EQ(v.hasToc, 0);
  EXPECT_EQ(v.frames, 200);
  // An audio frame, a frame cut short, a Layer II frame.
  f = frameWith("Xinf", 7);
  EXPECT_FALSE(ReadVbrHeader(f.data(), static_cast<int64_t>(f.size()), fh, &v));
  EXPECT_EQ(v.kind, VBR_NONE);
  f = frameWith("Info", 7);
  EXPECT_FALSE(ReadVbrHeader(f.data(), 400, fh, &v));
  FrameHeader layer2 = fh;
  layer2.layer = 2;
  EXPECT_FALSE(ReadVbrHeader(f.data(), static_cast<int64_t>(f.size()), layer2, &v));
  // The smallest frame (MPEG-2, 8 kbit/s, 24 kHz: 24 bytes) holds no table: not a tag frame.
  const HeaderBits tiny{.id = 0, .layer = 1, .bitrateIndex = 1, .samplingFrequency = 1};
  std::vector<uint8_t> t;
  AppendFrame(t, tiny);
  t.resize(64, 0);
  std::copy_n("Xing", 4, t.begin() + 21);
  EXPECT_FALSE(
      ReadVbrHeader(t.data(), static_cast<int64_t>(t.size()), testing::ToFrameHeader(tiny), &v));
}

}  // namespace
}  // namespace plovex
