// The built-in visualization's snapshots: oscilloscope points, analyzer bars and the level meter
// with its automatic gain.
#include <gtest/gtest.h>

#include <memory>

#include "decoder/decoder_state.h"
#include "engine/vis_snapshot.h"

namespace plovex {
namespace {

TEST(VisSnapshot, ScopeAveragesRunsOfSamples) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 1;
  for (int i = 0; i < 576; ++i) s->pcmGranule[i] = 32767;
  // Passed by reference and updated by the level meter alone in these tests; 16 is the starting
  // value each test uses.
  float peak = 16;
  uint8_t out[75];
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_SCOPE, 1152, peak, out);
  // step 7.68: runs of 7, 8, 8, 7, ... values; 7 x 32767 gives 14, 8 gives 16.
  EXPECT_EQ(out[0], 14);
  // The same level gives 16 here and 14 before because this run holds one sample more. Run starts
  // are the whole parts of 0, 7.68, 15.36, 23.04 and 30.72, so the lengths go 7, 8, 8, 7.
  EXPECT_EQ(out[1], 16);
  EXPECT_EQ(out[2], 16);
  EXPECT_EQ(out[3], 14);
  for (int i = 0; i < 576; ++i) s->pcmGranule[i] = -32768;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_SCOPE, 1152, peak, out);
  // Points are signed values stored in unsigned bytes: -14 is held as 242, so the cast must come
  // before the comparison.
  EXPECT_EQ(static_cast<int8_t>(out[0]), -14);
  EXPECT_EQ(static_cast<int8_t>(out[1]), -16);
}

TEST(VisSnapshot, AnalyzerBarsWeightHigherBands) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 1;
  s->spectrum[0][0] = 1.0f;      // band 0: (0 + 1) x 1.8
  s->spectrum[0][12] = 0.1f;     // band 10, one line: (10 x 12 + 1) x 0.1 x 1.8 = 21.78
  s->spectrum[0][2] = -1.0f;     // band 2: negative gives 0
  s->spectrum[0][389] = 100.0f;  // band 74: far above 255
  float peak = 16;
  uint8_t out[75];
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_ANALYZER, 1152, peak, out);
  // 1.8 is cut to 1, not rounded to 2; the 21.78 of band 10 likewise becomes 21.
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[10], 21);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[74], 255);
  // Two channels are averaged.
  s->channelCount = 2;
  s->spectrum[1][0] = 3.0f;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_ANALYZER, 2304, peak, out);
  EXPECT_EQ(out[0], 3);  // (1 + 3) / 2 x 1.8 = 3.6
}

TEST(VisSnapshot, AnalyzerLayer2ReadsTheHalfGranule) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 1;
  s->layer2Samples[0][0][18] = 1.0f;  // line 0 of the second half
  float peak = 16;
  uint8_t out[75];
  ComputeVisSnapshot(*s, 2, 0, VIS_KIND_ANALYZER, 1152, peak, out);
  // The value sits at index 18, so the first half must stay empty; only the call for half 1 may
  // see it.
  EXPECT_EQ(out[0], 0);
  ComputeVisSnapshot(*s, 2, 1, VIS_KIND_ANALYZER, 1152, peak, out);
  EXPECT_EQ(out[0], 3);  // (0 + 2) x 1 x 1.8
}

TEST(VisSnapshot, LevelMeterGainFallsAfterALoudPassage) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 2;
  for (int i = 0; i < 12; ++i) {
    s->spectrum[0][i] = 0.01f;
    s->spectrum[1][i] = 0.005f;
  }
  float peak = 16;
  uint8_t out[75];
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 2304, peak, out);
  // 6144 x 0.01 is 61.44, cut to 61; the second channel's 0.005 gives 30.72, cut to 30.
  EXPECT_EQ(out[0], 61);  // 98304 / 16 x 0.01
  EXPECT_EQ(out[1], 30);
  EXPECT_EQ(peak, 16.0f);
  for (int i = 0; i < 12; ++i) s->spectrum[0][i] = 32.0f;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 2304, peak, out);
  // The loud level stops at 128, the top of the meter, while the peak rises to 32.
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(peak, 32.0f);
  for (int i = 0; i < 12; ++i) s->spectrum[0][i] = 0.01f;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 2304, peak, out);
  // The peak stays at 32 through the quiet passage, so the factor is now 98304 / 32 = 3072, and
  // 0.01 gives 30.72 where it gave 61 before.
  EXPECT_EQ(out[0], 30) << "the meter stays quieter for the rest of the track";
}

}  // namespace
}  // namespace plovex
