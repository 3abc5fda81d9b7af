// The equalizer's arithmetic: band edges per sampling rate, the gains and ramps, the tenth band
// taking no part, and the Layer II line layout.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decoder/decoder_state.h"
#include "eq/equalizer.h"

namespace plovex {
namespace {

// Edges are fixed at 44.1 kHz and rescaled by 44100 / rate, truncated and held at 576. At 48 kHz,
// 77 becomes 70.7 and so 70, and 576 becomes 529; at 8 kHz, 153 would become 843 and is held at
// 576. The last two entries stay 0.
TEST(Equalizer, EdgesPerSamplingRate) {
  const std::pair<int, std::vector<int>> cases[] = {
      {44100, {0, 2, 4, 9, 18, 38, 77, 153, 308, 576, 0, 0}},
      {48000, {0, 1, 3, 8, 16, 34, 70, 140, 282, 529, 0, 0}},
      {32000, {0, 2, 5, 12, 24, 52, 106, 210, 424, 576, 0, 0}},
      {22050, {0, 4, 8, 18, 36, 76, 154, 306, 576, 576, 0, 0}},
      {8000, {0, 11, 22, 49, 99, 209, 424, 576, 576, 576, 0, 0}},
  };
  for (const auto& [rate, want] : cases) {
    int edges[12];
    EqLineEdges(rate, edges);
    EXPECT_EQ(std::vector<int>(edges, edges + 12), want) << rate;
  }
}

// Both channels are filled whatever the channel count, so a test can see that a channel outside
// the count was left alone.
std::unique_ptr<DecoderState> Ones(int channels) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = channels;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 576; ++i) s->spectrum[c][i] = 1.0f;
    for (int sb = 0; sb < 32; ++sb)
      for (int t = 0; t < 36; ++t) s->layer2Samples[c][sb][t] = 1.0f;
  }
  return s;
}

TEST(Equalizer, DefaultsScaleByTheSquareOfTheMiddleGainAtAllRates) {
  // Slider 31 gives 1.016951, once for the band and once for the preamplifier. All bands are
  // equal, so the ramps between them are flat.
  const float g = 1.016951f * 1.016951f;
  for (int rate : {44100, 32000, 22050, 8000}) {
    auto s = Ones(2);
    ApplyEqualizer(*s, EqSettings{}, rate, 3);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 576; ++i) ASSERT_FLOAT_EQ(s->spectrum[c][i], g) << rate << " " << i;
  }
  // At 48 kHz the last band edge is 529: the lines above it keep their values.
  auto s = Ones(1);
  ApplyEqualizer(*s, EqSettings{}, 48000, 3);
  EXPECT_FLOAT_EQ(s->spectrum[0][528], g);
  EXPECT_EQ(s->spectrum[0][529], 1.0f);
  EXPECT_EQ(s->spectrum[0][575], 1.0f);
  EXPECT_EQ(s->spectrum[1][0], 1.0f) << "one channel: channel 1 untouched";
}

TEST(Equalizer, SegmentsRampFromBandToBand) {
  EqSettings eq;
  eq.eqBands[0].Set(0);   // 4.0
  eq.eqBands[1].Set(63);  // 0.25
  eq.eqPreamp.Set(31);
  auto s = Ones(1);
  ApplyEqualizer(*s, eq, 44100, 3);
  const float p = 1.016951f;
  EXPECT_FLOAT_EQ(s->spectrum[0][0], 4.0f * p);
  EXPECT_FLOAT_EQ(s->spectrum[0][1], 4.0f * p);
  EXPECT_FLOAT_EQ(s->spectrum[0][2], 4.0f * p) << "the ramp starts at the gain reached";
  EXPECT_FLOAT_EQ(s->spectrum[0][3], 4.0f * p + (0.25f * p - 4.0f * p) / 2);
  EXPECT_NEAR(s->spectrum[0][4], 0.25f * p, 1e-5) << "band 1's gain at the next segment";
}

TEST(Equalizer, TenthBandTakesNoPart) {
  EqSettings a;
  EqSettings b;
  // At slider 0 this band would scale by 4.0 if it were used, so exact equality with the default
  // is a strict check.
  b.eqBands[9].Set(0);
  auto x = Ones(2);
  auto y = Ones(2);
  ApplyEqualizer(*x, a, 44100, 3);
  ApplyEqualizer(*y, b, 44100, 3);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(x->spectrum[0][i], y->spectrum[0][i]);
}

TEST(Equalizer, EightKilohertzLastRampHeadsForBandSix) {
  EqSettings eq;
  for (int k = 0; k < 10; ++k) eq.eqBands[k].Set(31);
  eq.eqBands[6].Set(0);
  for (int i : {7, 8, 9}) eq.eqBands[i].Set(63);
  auto s = Ones(1);
  ApplyEqualizer(*s, eq, 8000, 3);
  // Lines 424..575 ramp from band 5's gain towards band 6's; bands 7-9 never count.
  const float p = 1.016951f;
  EXPECT_GT(s->spectrum[0][575], s->spectrum[0][424]);
  EXPECT_LT(s->spectrum[0][575], 4.0f * p);
  EXPECT_GT(s->spectrum[0][575], 3.9f * p);
}

TEST(Equalizer, Layer2LinesScaleBothHalvesOfEachSubbandSlot) {
  EqSettings eq;
  eq.eqBands[0].Set(0);
  eq.eqPreamp.Set(0);  // 4.0
  auto s = Ones(2);
  ApplyEqualizer(*s, eq, 44100, 2);
  // Line 1 is subband 0, slot 1: it scales slots 1 and 19 of both channels.
  for (int c = 0; c < 2; ++c) {
    EXPECT_FLOAT_EQ(s->layer2Samples[c][0][1], 16.0f);
    EXPECT_FLOAT_EQ(s->layer2Samples[c][0][19], 16.0f);
  }
  // Line 575 is subband 31, slot 17.
  EXPECT_NE(s->layer2Samples[0][31][17], 1.0f);
  // Slot 35 is slot 17 of the second half (17 + 18). The bands here are at the default, so the
  // preamplifier alone takes the value to about 4.07.
  EXPECT_NE(s->layer2Samples[0][31][35], 1.0f);
}

}  // namespace
}  // namespace plovex
