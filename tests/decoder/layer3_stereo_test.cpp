// Requantization, middle/side and intensity stereo with their illegal positions, the downmix and
// the short-block order, on hand-set quantized values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <random>

#include "decoder/decoder_state.h"
#include "decoder/layer3_bands.h"
#include "decoder/layer3_frame.h"
#include "decoder/layer3_requantize.h"
#include "decoder/layer3_scalefactors.h"
#include "decoder/layer3_stereo.h"

namespace plovex {
namespace {

constexpr float HALF_ROOT = 0.70710678f;

class Stereo : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<DecoderState>();
    InitLayer3Tables(*state);
    Frame(1, 1, 0);
  }
  // id, mode, modeExtension; 44.1 kHz or 22.05 kHz bands; long blocks with unit gain.
  void Frame(int id, int mode, int ext) {
    state->header.id = id;
    state->header.syncLowBit = 1;
    state->header.mode = mode;
    state->header.modeExtension = ext;
    const int row = id == 1 ? 9 : 6;
    state->longBandRow = LONG_BAND_ENDS[row];
    state->shortBandRow = SHORT_BAND_ENDS[row];
    for (int ch = 0; ch < 2; ++ch) {
      state->sideInfo.global_gain[0][ch] = 210;  // 2^0
      state->decodedLines[ch] = 576;
      for (int i = 0; i < 576; ++i) state->quantized[ch][i] = 0;
    }
  }
  void ShortBlocks(int ch, bool mixed) {
    state->sideInfo.window_switching_flag[0][ch] = 1;
    state->sideInfo.block_type[0][ch] = 2;
    state->sideInfo.mixed_block_flag[0][ch] = mixed;
  }
  int32_t* q(int ch) { return state->quantized[ch]; }
  float L(int i) { return state->spectrum[0][i]; }
  float R(int i) { return state->spectrum[1][i]; }
  int32_t& isPos(int band) { return state->scalefacLong[0][1][band]; }

  std::unique_ptr<DecoderState> state;
};

TEST_F(Stereo, MiddleSideSpreadsTheMiddleChannel) {
  Frame(1, 1, 2);
  q(0)[0] = 1;  // M = 1, S = 0
  ProcessJointStereo(*state, 0);
  EXPECT_FLOAT_EQ(L(0), HALF_ROOT);
  EXPECT_FLOAT_EQ(R(0), HALF_ROOT);
}

TEST_F(Stereo, IntensityPositionsAndTheirIllegalValues) {
  // Line 10 is in long band 2 at 44.1 kHz and in long band 1 at 22.05 kHz. The right channel is
  // zero everywhere, so the intensity region starts at line 0. With middle/side on as well, an
  // illegal position is decoded as middle/side (both 0.7071).
  struct Case {
    const char* what;
    int id, ext, position, limit, scale;
    float left, right;
  } cases[] = {
      {"MPEG-1 position 6: all left", 1, 1, 6, 0, 0, 1.0f, 0.0f},
      {"MPEG-1 position 0: all right", 1, 1, 0, 0, 0, 0.0f, 1.0f},
      {"MPEG-1 position 3: even", 1, 1, 3, 0, 0, 0.5f, 0.5f},
      {"MPEG-1 position 7 is illegal", 1, 3, 7, 0, 0, HALF_ROOT, HALF_ROOT},
      {"MPEG-1 position 7 without middle/side", 1, 1, 7, 0, 0, 1.0f, 0.0f},
      // Odd positions scale the left channel by io^((is_pos + 1) / 2), even ones the right by
      // io^(is_pos / 2), with io = 2^(-1/4) (scale 0) or 2^(-1/2) (scale 1).
      {"MPEG-2 scale 1, position 3", 0, 1, 3, 7, 1, 0.5f, 1.0f},
      {"MPEG-2 scale 0, position 4", 0, 1, 4, 7, 0, 1.0f, HALF_ROOT},
      {"MPEG-2 scale 0, position 5", 0, 1, 5, 7, 0, 0.594603558f, 1.0f},
      {"MPEG-2 position 0", 0, 1, 0, 7, 0, 1.0f, 1.0f},
      {"MPEG-2 position at the band's limit is illegal", 0, 3, 3, 3, 1, HALF_ROOT, HALF_ROOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.id, 1, c.ext);
    const int band = c.id == 1 ? 2 : 1;
    for (int b = 0; b < 22; ++b) isPos(b) = 0;
    isPos(band) = c.position;
    for (int b = 0; b < 21; ++b) state->intensityLimits[b] = 100;
    state->intensityLimits[band] = c.limit;
    state->intensityLimits[21] = c.scale;
    q(0)[10] = 1;
    ProcessJointStereo(*state, 0);
    EXPECT_NEAR(L(10), c.left, 1e-6);
    EXPECT_NEAR(R(10), c.right, 1e-6);
  }
}

TEST_F(Stereo, LowerRatesTopBandTakesThePositionOfTheBandBelow) {
  // 22.05 kHz long bands: band 19 is lines 396..463, band 20 464..521, band 21 (no scale factor)
  // 522..575. Intensity scale 1: position 3 gives left 0.5, right 1.
  struct Case {
    const char* what;
    int rightLine, ext, position;
    float left, right;
  } cases[] = {
      {"band 20 intensity-coded: band 21 follows it", 400, 1, 3, 0.5f, 1.0f},
      {"band 20 at its limit: band 21 is middle/side too", 400, 3, 7, HALF_ROOT, HALF_ROOT},
      {"region starts at band 21: position 0", 470, 1, 3, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(0, 1, c.ext);
    for (int b = 0; b < 22; ++b) isPos(b) = 0;
    isPos(20) = c.position;
    for (int b = 0; b < 21; ++b) state->intensityLimits[b] = 7;
    state->intensityLimits[21] = 1;
    q(1)[c.rightLine] = 1;
    q(0)[530] = 1;
    ProcessJointStereo(*state, 0);
    EXPECT_NEAR(L(530), c.left, 1e-6);
    EXPECT_NEAR(R(530), c.right, 1e-6);
  }
  // Short blocks, window by window: short band 11 holds lines 132..173 of a window (decoded
  // values 396 + 42 w), band 12 lines 174..191 (522 + 18 w). Window 0 has no right values,
  // window 1 one in band 10 (its region starts at band 11), window 2 one in band 11 (its region
  // starts at band 12). Line 179 of window w lands at 18 * 29 + 6 w + 5.
  Frame(0, 1, 1);
  ShortBlocks(0, false);
  ShortBlocks(1, false);
  for (int b = 0; b < 13; ++b) {
    for (int w = 0; w < 3; ++w) state->scalefacShort[0][1][b][w] = 0;
  }
  state->scalefacShort[0][1][11][0] = 4;  // right 0.5
  state->scalefacShort[0][1][11][1] = 3;  // left 0.5
  state->scalefacShort[0][1][11][2] = 3;
  for (int b = 0; b < 21; ++b) state->intensityLimits[b] = 7;
  state->intensityLimits[21] = 1;
  q(1)[300 + 32 + 8] = 1;
  q(1)[396 + 84 + 1] = 1;
  for (int w = 0; w < 3; ++w) q(0)[522 + 18 * w + 5] = 1;
  ProcessJointStereo(*state, 0);
  const float expected[3][2] = {{1.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    EXPECT_NEAR(L(522 + 6 * w + 5), expected[w][0], 1e-6);
    EXPECT_NEAR(R(522 + 6 * w + 5), expected[w][1], 1e-6);
  }
}

TEST_F(Stereo, IntensityChannelWithScalefacCompress510Or511ReadsNothingAndHasNoLegalPosition) {
  for (int compress : {510, 511, 100}) {
    SCOPED_TRACE(compress);
    Frame(0, 1, 1);
    for (int i = 0; i < RESERVOIR_RING + 4; ++i) state->mainDataReservoir[i] = 0xFF;
    state->mainBitPos = 0;
    state->sideInfo.scalefac_compress[0][1] = compress;
    const int bits = ReadScaleFactors(*state, 0, 1);
    EXPECT_EQ(state->intensityLimits[21], compress & 1);
    if (compress == 100) {
      EXPECT_GT(bits, 0);  // x = 50: widths 1, 2, 2
      continue;
    }
    EXPECT_EQ(bits, 0);
    for (int b = 0; b < 21; ++b) EXPECT_EQ(state->intensityLimits[b], 0) << b;
    // Every scale factor is 0 and so is every limit: the granule decodes as plain stereo.
    q(0)[10] = 1;
    ProcessJointStereo(*state, 0);
    EXPECT_FLOAT_EQ(L(10), 1.0f);
    EXPECT_FLOAT_EQ(R(10), 0.0f);
  }
}

TEST_F(Stereo, IntensityStartsAfterTheRightChannelsLastNonZeroBand) {
  Frame(1, 1, 1);
  for (int b = 0; b < 22; ++b) isPos(b) = 0;  // intensity would move everything right
  q(1)[21] = 1;                               // long band 5 (lines 20..23)
  q(0)[22] = 1;                               // same band: plain stereo
  q(0)[24] = 1;                               // band 6: intensity
  ProcessJointStereo(*state, 0);
  EXPECT_FLOAT_EQ(L(22), 1.0f);
  EXPECT_FLOAT_EQ(R(21), 1.0f);
  EXPECT_FLOAT_EQ(L(24), 0.0f);
  EXPECT_FLOAT_EQ(R(24), 1.0f);
}

TEST_F(Stereo, MixedBlockWithoutShortValuesTakesIntensityIntoItsLongPart) {
  // Right channel: one value in long band 1 (lines 4..7), nothing in the short part. The region
  // then starts at long band 2; line 20 (long band 5) is intensity-coded with position 0.
  for (bool shortValue : {false, true}) {
    SCOPED_TRACE(shortValue ? "a short value in the right channel" : "no short values");
    Frame(1, 1, 1);
    ShortBlocks(0, true);
    ShortBlocks(1, true);
    for (int b = 0; b < 22; ++b) isPos(b) = 0;
    for (int b = 0; b < 13; ++b) {
      for (int w = 0; w < 3; ++w) state->scalefacShort[0][1][b][w] = 6;  // short part: all left
    }
    q(1)[5] = 1;
    q(0)[4] = 1;
    q(0)[20] = 1;
    if (shortValue) q(1)[36 + 4 * 3 * 2] = 1;  // short band 5, window 0
    ProcessJointStereo(*state, 0);
    EXPECT_FLOAT_EQ(L(4), 1.0f);
    EXPECT_FLOAT_EQ(L(20), shortValue ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(R(20), shortValue ? 0.0f : 1.0f);
  }
}

TEST_F(Stereo, SubbandCountsFollowTheDecodedLines) {
  Frame(1, 1, 2);
  state->decodedLines[0] = state->decodedLines[1] = 60;
  q(0)[59] = 1;
  ProcessJointStereo(*state, 0);
  EXPECT_EQ(state->subbandCount[0], 4);
  EXPECT_EQ(state->subbandCount[1], 4);
  // The right channel's count counts too.
  Frame(1, 1, 2);
  state->decodedLines[0] = 20;
  state->decodedLines[1] = 200;
  ProcessJointStereo(*state, 0);
  EXPECT_EQ(state->subbandCount[0], 12);
  // Each channel on its own counts its own lines.
  state->decodedLines[1] = 576;
  ProcessChannel(*state, 0, 0);
  ProcessChannel(*state, 0, 1);
  EXPECT_EQ(state->subbandCount[0], 2);
  EXPECT_EQ(state->subbandCount[1], 32);
}

TEST_F(Stereo, DownmixAveragesTheChannelsForEveryBlockKind) {
  // L = 0.5 (gain 2^-1), R = 0.25 (gain 2^-2); the mixed block is mixed like the others.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Frame(1, 0, 0);
    if (kind > 0) {
      ShortBlocks(0, kind == 2);
      ShortBlocks(1, kind == 2);
    }
    state->sideInfo.global_gain[0][0] = 206;
    state->sideInfo.global_gain[0][1] = 202;
    q(0)[0] = q(1)[0] = 1;
    for (int i = 0; i < 576; ++i) state->spectrum[0][i] = 9.0f;  // the previous granule
    ProcessDownmix(*state, 0);
    EXPECT_FLOAT_EQ(L(0), 0.375f);
    EXPECT_FLOAT_EQ(L(100), 0.0f);
  }
}

TEST_F(Stereo, ShortBlockValuesGoToTheirSubbandsWindowByWindow) {
  // At 44.1 kHz short band 1 holds lines 4..7 of each window; in the Huffman order line 7 of
  // window 1 is value 12 + 4 + 3 = 19. It lands at 18 * 1 + 6 * 1 + 1 = 25.
  Frame(1, 0, 0);
  ShortBlocks(0, false);
  q(0)[19] = 1;
  ProcessChannel(*state, 0, 0);
  for (int i = 0; i < 576; ++i) EXPECT_EQ(L(i), i == 25 ? 1.0f : 0.0f) << i;
}

TEST_F(Stereo, AliasReductionSkipsPureShortBlocksAndTouchesOnlySubbands0And1OfMixedOnes) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Frame(1, 0, 0);
    if (kind > 0) ShortBlocks(0, kind == 2);
    for (int i = 0; i < 576; ++i) state->spectrum[0][i] = 1.0f;
    ReduceAliasing(*state, 0, 0);
    const float* x = state->spectrum[0];
    const bool first = x[17] != 1.0f && x[18] != 1.0f;  // boundary between subbands 0 and 1
    const bool others = x[35] != 1.0f && x[36] != 1.0f;
    EXPECT_EQ(first, kind != 1);
    EXPECT_EQ(others, kind == 0);
    // cs and ca of the first butterfly: bu' = cs - ca, bd' = cs + ca.
    if (kind != 1) {
      EXPECT_NEAR(x[17], 0.8574929f + 0.51449573f, 1e-6);
      EXPECT_NEAR(x[18], 0.8574929f - 0.51449573f, 1e-6);
    }
  }
}

TEST(Layer3Requantize, GainsAndPowersFollowTheirDefinitions) {
  auto state = std::make_unique<DecoderState>();
  InitLayer3Tables(*state);
  for (int e = -140; e <= 45; ++e) {
    const double expected = e < -127 ? 0.0 : std::pow(2.0, e / 4.0);
    EXPECT_NEAR(BandGain(e), expected, expected * 1e-6) << e;
  }
  EXPECT_EQ(BandGain(-128), 0.0f);
  // Magnitudes up to 15 + 8191 (linbits 13) have powers; the table holds k^(4/3).
  for (int k : {0, 1, 2, 15, 8191, 8192, 8206}) {
    EXPECT_NEAR(state->powerTable[k], std::pow(k, 4.0 / 3.0), std::pow(k, 4.0 / 3.0) * 1e-6) << k;
  }
  EXPECT_FLOAT_EQ(Requantize(*state, -8206, 4), -2.0f * state->powerTable[8206]);
}

TEST(Layer3Requantize, TheDecodersRunsMatchThePlainFormBitForBit) {
  // The decoder's form takes eight or sixteen lines at a time on some machines, with its own way
  // for runs of small magnitudes (below 16, or below 32 on sixteen lanes), and lets a band's last
  // lines reach into the next; every band width, start and mix of magnitudes must give the plain
  // values, and nothing before the first band or more than fifteen lines after the last may
  // change.
  auto state = std::make_unique<DecoderState>();
  InitLayer3Tables(*state);
  std::mt19937 rng(7);
  int32_t q[578];
  float plain[576];
  float fast[576];
  const int limits[] = {1, 2, 15, 16, 17, 31, 32, 33, 8206};
  for (int round = 0; round < 450; ++round) {
    const int limit = limits[round % 9];
    std::uniform_int_distribution<int> value(-limit, limit);
    for (int32_t& v : q) v = rng() % 5 == 0 ? 0 : value(rng);
    if (round % 7 == 0) q[rng() % 576] = 8206;  // one large value in a run of small ones
    const int begin = static_cast<int>(rng() % 576);
    GainRun runs[64];
    int count = 0;
    int end = begin;
    for (int stop = begin + static_cast<int>(rng() % (577 - begin)); end < stop && count < 64;) {
      const int width = std::min(stop - end, 1 + static_cast<int>(rng() % (round % 2 ? 40 : 6)));
      runs[count++] = GainRun{end, end + width, BandGain(static_cast<int>(rng() % 180) - 140)};
      end += width;
    }
    for (int i = 0; i < 576; ++i) plain[i] = fast[i] = -1.0f;
    RequantizeRunsPlain(state->powerTable, q, runs, count, plain);
    RequantizeRuns(state->powerTable, q, runs, count, fast);
    for (int i = 0; i < 576; ++i) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << " line " << i << " of " << begin << ".." << end);
      if (i >= begin && i < end) {
        ASSERT_EQ(std::bit_cast<uint32_t>(fast[i]), std::bit_cast<uint32_t>(plain[i]));
      } else {
        ASSERT_EQ(plain[i], -1.0f);
        if (i < begin || i >= end + 15) {
          ASSERT_EQ(fast[i], -1.0f);
        }
      }
    }
  }
}

TEST(Layer3Requantize, TheGainTableHoldsBandGainOfEveryExponent) {
  for (int e = -400; e <= 45; ++e) {
    ASSERT_EQ(std::bit_cast<uint32_t>(LookUpBandGain(e)), std::bit_cast<uint32_t>(BandGain(e)))
        << e;
  }
}

}  // namespace
}  // namespace plovex
