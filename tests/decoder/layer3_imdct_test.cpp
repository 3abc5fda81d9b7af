// The IMDCT with windows, overlap-add and frequency inversion against the direct formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "decoder/decoder_state.h"
#include "decoder/layer3_imdct.h"
#include "tests/decoder/layer3_imdct_probes.h"

namespace plovex {
namespace {

// Checks the decoder's one-subband IMDCT against a slow double-precision reference written from
// the cosine sums. The reference builds a windowed 36-value block: its first 18 values, added to
// the stored overlap, are the expected output, and its last 18 are the expected new overlap. The
// fixture gives each test its own decoder state with the IMDCT tables set up before the first
// transform. The later tests use inputs simple enough to state the result directly.
constexpr double PI = 3.14159265358979323846;

// Types 1 and 3 mirror each other, so Window(3, i) equals Window(1, 35 - i): the short slope of
// type 1 at i = 29 is sin(11.5 * 15 degrees), that of type 3 at i = 6 is sin(0.5 * 15 degrees).
// The angle steps are rounded to float before the double arithmetic.
double Window(int blockType, int i) {
  const double a36 = static_cast<float>(PI / 36);
  const double a12 = static_cast<float>(PI / 12);
  const double normal = std::sin((i + 0.5) * a36);
  switch (blockType) {
    case 1:
      return i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? std::sin((i - 17.5) * a12) : 0.0;
    case 3:
      return i < 6 ? 0.0 : i < 12 ? std::sin((i - 5.5) * a12) : i < 18 ? 1.0 : normal;
    default:
      return normal;
  }
}

// The windowed 36-value block of one subband, straight from the definitions.
void DirectBlock(int blockType, const float* x, double* block) {
  if (blockType != 2) {
    for (int i = 0; i < 36; ++i) {
      double y = 0;
      for (int k = 0; k < 18; ++k) y += x[k] * std::cos(PI / 72 * (2 * i + 19) * (2 * k + 1));
      block[i] = y * Window(blockType, i);
    }
    return;
  }
  // The three short windows overlap and are summed, so the block must start at zero. Window w
  // covers 6 + 6w to 17 + 6w, which leaves 0..5 and 30..35 zero.
  for (int i = 0; i < 36; ++i) block[i] = 0;
  for (int w = 0; w < 3; ++w) {
    for (int i = 0; i < 12; ++i) {
      double y = 0;
      for (int k = 0; k < 6; ++k) {
        y += x[6 * w + k] * std::cos(PI / 24 * (2 * i + 7) * (2 * k + 1));
      }
      block[6 + 6 * w + i] += y * std::sin((i + 0.5) * static_cast<float>(PI / 12));
    }
  }
}

class Imdct : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<DecoderState>();
    InitImdctTables(*state);
  }
  std::unique_ptr<DecoderState> state;
};

TEST_F(Imdct, EveryBlockTypeMatchesTheDirectFormulaWithOverlapAndInversion) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int blockType = 0; blockType < 4; ++blockType) {
    for (int sb : {0, 1, 6, 31}) {
      SCOPED_TRACE("block type " + std::to_string(blockType) + ", subband " + std::to_string(sb));
      float* x = state->spectrum[0] + 18 * sb;
      float oldOverlap[18];
      for (int k = 0; k < 18; ++k) x[k] = value(random);
      // The old overlap is copied because the transform replaces it with the new one.
      for (int i = 0; i < 18; ++i) oldOverlap[i] = state->overlapBuffer[0][sb][i] = value(random);
      double block[36];
      DirectBlock(blockType, x, block);

      ImdctSubband(*state, blockType, sb, 0);
      for (int i = 0; i < 18; ++i) {
        double expected = block[i] + oldOverlap[i];
        // Inversion applies after the overlap is added, and only to the output; the stored overlap
        // is compared without a sign change.
        if ((sb & 1) && (i & 1)) expected = -expected;
        EXPECT_NEAR(state->synthesisInput[sb][i], expected, 2e-5) << "sample " << i;
        EXPECT_NEAR(state->overlapBuffer[0][sb][i], block[18 + i], 2e-5) << "overlap " << i;
      }
    }
  }
}

TEST_F(Imdct, AUnitValueGivesTheStandardsMagnitude) {
  // With only k = 0 set, the cosine sum shrinks to one term, and no overlap is expected in the
  // output.
  state->spectrum[0][0] = 1.0f;
  ImdctSubband(*state, 0, 0, 0);
  for (int i = 0; i < 18; ++i) {
    const double expected = std::cos(PI / 72 * (2 * i + 19)) * Window(0, i);
    EXPECT_NEAR(state->synthesisInput[0][i], expected, 1e-6) << i;
  }
}

TEST_F(Imdct, ShortWindowsReachOnlyTheirOwnSamples) {
  // Window 0 reaches samples 6..17 of the output; window 2 only the new overlap's 0..11.
  for (int w : {0, 2}) {
    SCOPED_TRACE("window " + std::to_string(w));
    // Refilled for each window, since the previous transform overwrote it. Subband 4 is even, so
    // untouched samples come out as exactly 0.25, without inversion.
    for (int i = 0; i < 18; ++i) state->overlapBuffer[0][4][i] = 0.25f;
    for (int k = 0; k < 18; ++k) state->spectrum[0][18 * 4 + k] = 0.0f;
    for (int k = 0; k < 6; ++k) state->spectrum[0][18 * 4 + 6 * w + k] = 0.5f - 0.1f * k;
    ImdctSubband(*state, 2, 4, 0);
    for (int i = 0; i < 18; ++i) {
      const bool reached = w == 0 ? i >= 6 : false;
      if (!reached) {
        EXPECT_EQ(state->synthesisInput[4][i], 0.25f) << i;
      }
      const bool overlapReached = w == 2 && i < 12;
      if (!overlapReached) {
        EXPECT_EQ(state->overlapBuffer[0][4][i], 0.0f) << i;
      }
    }
  }
}

TEST_F(Imdct, PassOverlapSendsTheOverlapOnInvertedInOddSubbandsAndClearsIt) {
  for (int sb : {2, 3}) {
    // Nonzero, distinct values expose a wrong order or sign: in subband 3, sample 1 holds 2 and
    // must come out as -2.
    for (int i = 0; i < 18; ++i) state->overlapBuffer[1][sb][i] = static_cast<float>(i + 1);
    PassOverlap(*state, sb, 1);
    for (int i = 0; i < 18; ++i) {
      const float expected = (sb & 1) && (i & 1) ? -(i + 1.0f) : i + 1.0f;
      EXPECT_EQ(state->synthesisInput[sb][i], expected);
      EXPECT_EQ(state->overlapBuffer[1][sb][i], 0.0f);
    }
  }
}

}  // namespace
}  // namespace plovex
