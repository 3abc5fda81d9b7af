// Whole Layer III frames through the stream walk: the hooks of a granule, and PCM keeping the
// channel count the stream opened with when frames change between one and two channels.
#include <gtest/gtest.h>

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
