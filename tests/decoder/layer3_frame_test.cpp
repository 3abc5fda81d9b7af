// Whole Layer III frames through the stream walk: the hooks of a granule, and PCM keeping the
// channel count the stream opened with when frames change between one and two channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/stream_walk.h"

namespace plovex {
namespace {

std::vector<uint8_t> ReadVector(const std::string& name) {
  std::ifstream in(std::string(PLOVEX_VECTORS_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Granules {
  std::vector<int> channels;       // channelCount at each granule
  std::vector<bool> sameChannels;  // both slots equal (two-channel granules)
  int dsp = 0;
  int eq = 0;
  bool eqOn = false;
};

Granules Decode(const std::vector<uint8_t>& bytes, int channelMode, bool eqOn) {
  Granules g;
  g.eqOn = eqOn;
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  if (OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size())) !=
      WALK_OPENED) {
    ADD_FAILURE() << "not opened";
    return g;
  }
  WalkSettings settings;
  settings.channelMode = channelMode;
  ApplyWalkSettings(*state, walk, settings);
  state->hooks.context = &g;
  state->hooks.dspSpectrum = [](void* c, DecoderState&) { ++static_cast<Granules*>(c)->dsp; };
  state->hooks.eqOn = [](void* c) { return static_cast<Granules*>(c)->eqOn; };
  state->hooks.applyEqualizer = [](void* c, DecoderState&, int layout) {
    EXPECT_EQ(layout, 3);
    ++static_cast<Granules*>(c)->eq;
  };
  state->hooks.emitGranule = [](void* c, DecoderState& s, int layout, int) {
    EXPECT_EQ(layout, 3);
    auto* out = static_cast<Granules*>(c);
    out->channels.push_back(s.channelCount);
    bool same = s.channelCount == 2;
    for (int i = 0; same && i < 576; ++i) same = s.pcmGranule[2 * i] == s.pcmGranule[2 * i + 1];
    out->sameChannels.push_back(same);
  };
  while (WalkStep(*state, walk) == 0) {
  }
  return g;
}

// Appends one MPEG-1 Layer III stereo frame at 44.1 kHz and 128 kbit/s (417 bytes) whose left
// channel is a long block and whose right channel a short block (or a long one): eight lines of
// +-1 coded with table 1 in each granule and channel.
void AppendFrame(std::vector<uint8_t>& out, bool rightShort) {
  std::vector<uint8_t> frame(417, 0);
  int pos = 0;
  auto put = [&](int bits, uint32_t value) {
    for (int i = bits - 1; i >= 0; --i, ++pos) {
      if ((value >> i) & 1) frame[pos >> 3] |= static_cast<uint8_t>(0x80 >> (pos & 7));
    }
  };
  put(12, 0xFFF);
  put(1, 1);  // MPEG-1
  put(2, 1);  // Layer III
  put(1, 1);  // no CRC
  put(4, 9);  // 128 kbit/s
  put(2, 0);  // 44.1 kHz
  put(4, 0);  // padding, private, mode 0 (stereo)
  put(6, 0);  // mode extension, copyright, original, emphasis
  put(9, 0);  // main_data_begin
  put(3, 0);  // private bits
  put(8, 0);  // scfsi
  for (int gr = 0; gr < 2; ++gr) {
    for (int ch = 0; ch < 2; ++ch) {
      put(12, 24);  // part2_3_length: 8 pairs of 3 bits
      put(9, 8);    // big_values
      put(8, 185);  // global_gain
      put(4, 0);    // scalefac_compress: no scale factor bits
      const bool shortBlock = ch == 1 && rightShort;
      put(1, shortBlock);
      if (shortBlock) {
        put(2, 2);
        put(1, 0);
        put(10, 1 << 5);  // table_select 1, 0
        put(9, 0);        // subblock gains
      } else {
        put(15, 1 << 10 | 1 << 5 | 1);  // table_select 1, 1, 1
        put(4, 15);
        put(3, 7);
      }
      put(3, 0);  // preflag, scalefac_scale, count1table_select
    }
  }
  EXPECT_EQ(pos, 36 * 8);
  for (int gr = 0; gr < 2; ++gr) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int pair = 0; pair < 8; ++pair) put(3, (pair + ch + gr) % 3 == 0 ? 0b011 : 0b010);
    }
  }
  out.insert(out.end(), frame.begin(), frame.end());
}

std::vector<int16_t> DecodePcm(const std::vector<uint8_t>& bytes, int channelMode) {
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  EXPECT_EQ(OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size())),
            WALK_OPENED);
  WalkSettings settings;
  settings.channelMode = channelMode;
  ApplyWalkSettings(*state, walk, settings);
  std::vector<int16_t> pcm;
  state->hooks.context = &pcm;
  state->hooks.emitGranule = [](void* c, DecoderState& s, int, int) {
    auto* out = static_cast<std::vector<int16_t>*>(c);
    out->insert(out->end(), s.pcmGranule, s.pcmGranule + 576 * s.channelCount);
  };
  while (WalkStep(*state, walk) == 0) {
  }
  return pcm;
}

TEST(Layer3Downmix, ChannelsWithDifferentBlockTypesAreMixedAfterTheirTransforms) {
  for (bool rightShort : {false, true}) {
    SCOPED_TRACE(rightShort ? "long and short blocks" : "long blocks");
    std::vector<uint8_t> stream;
    for (int i = 0; i < 12; ++i) AppendFrame(stream, rightShort && i % 3 != 0);
    const std::vector<int16_t> stereo = DecodePcm(stream, 0);
    const std::vector<int16_t> mono = DecodePcm(stream, 1);
    ASSERT_EQ(stereo.size(), 2 * mono.size());
    ASSERT_GT(mono.size(), 576u * 16);
    int loudest = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
      const double mean = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0;
      ASSERT_LE(std::abs(mono[i] - mean), 1.0) << "sample " << i;
      loudest = std::max(loudest, std::abs(static_cast<int>(mono[i])));
    }
    EXPECT_GT(loudest, 100);
  }
}

class Layer3Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both are 22.05 kHz Layer III: one joint stereo, one single channel.
    stereo = ReadVector("M2L3_noise.bit");
    mono = ReadVector("M2L3_bitrate_22_all.bit");
    if (stereo.empty() || mono.empty()) GTEST_SKIP() << "no conformance streams";
  }
  std::vector<uint8_t> stereo, mono;
};

TEST_F(Layer3Frames, HooksRunOncePerGranuleAndTheEqualizerOnlyWhenOn) {
  for (bool eqOn : {false, true}) {
    const Granules g = Decode(stereo, 0, eqOn);
    ASSERT_FALSE(g.channels.empty());
    EXPECT_EQ(g.dsp, static_cast<int>(g.channels.size()));
    EXPECT_EQ(g.eq, eqOn ? g.dsp : 0);
  }
}

TEST_F(Layer3Frames, SingleChannelFramesInATwoChannelStreamFillBothChannels) {
  std::vector<uint8_t> spliced = stereo;
  spliced.insert(spliced.end(), mono.begin(), mono.end());
  const Granules g = Decode(spliced, 0, false);
  const Granules alone = Decode(stereo, 0, false);
  ASSERT_GT(g.channels.size(), alone.channels.size() + 100);
  for (size_t i = 0; i < g.channels.size(); ++i) ASSERT_EQ(g.channels[i], 2) << i;
  // Past the joint (and the frames whose reservoir reaches back across it) left equals right.
  for (size_t i = alone.channels.size() + 4; i < g.channels.size(); ++i) {
    ASSERT_TRUE(g.sameChannels[i]) << "granule " << i;
  }
}

TEST_F(Layer3Frames, TwoChannelFramesInASingleChannelStreamAreMixedDown) {
  std::vector<uint8_t> spliced = mono;
  spliced.insert(spliced.end(), stereo.begin(), stereo.end());
  const Granules g = Decode(spliced, 0, false);
  const Granules alone = Decode(mono, 0, false);
  ASSERT_GT(g.channels.size(), alone.channels.size() + 100);
  for (size_t i = 0; i < g.channels.size(); ++i) ASSERT_EQ(g.channels[i], 1) << i;
}

TEST_F(Layer3Frames, MonoDownmixGivesOneChannelThroughout) {
  const Granules g = Decode(stereo, 1, false);
  ASSERT_FALSE(g.channels.empty());
  for (int c : g.channels) ASSERT_EQ(c, 1);
}

}  // namespace
}  // namespace plovex
