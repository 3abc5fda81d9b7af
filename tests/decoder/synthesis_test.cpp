#include "decoder/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/decoder_reset.h"
#include "decoder/synthesis_window.h"

namespace plovex {
namespace {

// The standard's synthesis, written out plainly in double precision.
struct ReferenceSynthesis {
  std::vector<double> v = std::vector<double>(1024, 0.0);
  // One slot of 32 subband samples in, 32 output samples (times 32768, the PCM scale) out.
  void Slot(const float* x, double* out) {
    for (int i = 1023; i >= 64; --i) v[i] = v[i - 64];
    for (int i = 0; i < 64; ++i) {
      double sum = 0;
      for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * x[k];
      v[i] = sum;
    }
    double u[512];
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 32; ++j) {
        u[i * 64 + j] = v[i * 128 + j];
        u[i * 64 + 32 + j] = v[i * 128 + 96 + j];
      }
    for (int j = 0; j < 32; ++j) {
      double s = 0;
      for (int i = 0; i < 16; ++i) s += double{SYNTHESIS_WINDOW[j + 32 * i]} * u[j + 32 * i];
      out[j] = s * 32768.0;
    }
  }
};

void FillRandom(DecoderState& state, std::mt19937& rng, float amplitude) {
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  for (auto& row : state.synthesisInput)
    for (float& x : row) x = dist(rng);
}

TEST(SynthesisWindow, MatchesTheTableFile) {
  std::ifstream in(PLOVEX_TABLES_DIR "/synthesis_window.txt");
  if (!in) GTEST_SKIP() << "tables folder not found: " << PLOVEX_TABLES_DIR;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int i;
    double d;
    fields >> i >> d;
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 512);
    EXPECT_EQ(SYNTHESIS_WINDOW[i], static_cast<float>(d)) << i;
    ++count;
  }
  EXPECT_EQ(count, 512);
}

// Both forms against the standard's formula, over several granules so the history matters.
TEST(Synthesize, BothFormsMatchTheDirectFormula) {
  for (int quality : {0, 1}) {
    SCOPED_TRACE(quality ? "direct form" : "folded form");
    DecoderState state;
    state.channelCount = 1;
    state.latchedQuality = static_cast<uint8_t>(quality);
    ReferenceSynthesis ref;
    std::mt19937 rng(7);
    int worst = 0;
    for (int granule = 0; granule < 6; ++granule) {
      FillRandom(state, rng, 0.25f);
      std::vector<double> expected(576);
      for (int t = 0; t < 18; ++t) {
        float x[32];
        for (int sb = 0; sb < 32; ++sb) x[sb] = state.synthesisInput[sb][t];
        ref.Slot(x, &expected[t * 32]);
      }
      Synthesize(state, 0);
      for (int i = 0; i < 576; ++i) {
        const double clipped = std::fmin(32767.0, std::fmax(-32768.0, std::nearbyint(expected[i])));
        const int diff = std::abs(state.pcmGranule[i] - static_cast<int>(clipped));
        worst = std::max(worst, diff);
      }
    }
    EXPECT_LE(worst, 1);
  }
}

TEST(Synthesize, SilenceAndClipping) {
  DecoderState state;
  state.channelCount = 1;
  Synthesize(state, 0);
  for (int16_t s : state.pcmGranule) ASSERT_EQ(s, 0);

  // A large DC input in subband 0 drives the output far past full scale, both ways.
  for (float sign : {1.0f, -1.0f}) {
    DecoderState loud;
    loud.channelCount = 1;
    for (int t = 0; t < 18; ++t) loud.synthesisInput[0][t] = sign * 8.0f;
    Synthesize(loud, 0);
    Synthesize(loud, 0);
    for (int i = 288; i < 576; ++i) ASSERT_EQ(loud.pcmGranule[i], sign > 0 ? 32767 : -32768) << i;
  }
  EXPECT_EQ(ToPcm16(0.5f), 0);
  EXPECT_EQ(ToPcm16(1.5f), 2);
  EXPECT_EQ(ToPcm16(-2.5f), -2);
  EXPECT_EQ(ToPcm16(32767.4f), 32767);
  EXPECT_EQ(ToPcm16(1e9f), 32767);
  EXPECT_EQ(ToPcm16(-1e9f), -32768);
  EXPECT_EQ(ToPcm16(std::nanf("")), -32768);
}

TEST(Synthesize, PairClipsLargeSumsAndSendsNaNToTheLowEndAsToPcm16Does) {
  // A DC input in subband 0 of the first channel only; the sums of the second call's last half
  // all have the input's sign. Sums beyond the 32-bit range and NaN take the same samples as
  // ToPcm16 gives them in every form, the second channel's silence stays silent.
  struct Case {
    float input;
    int16_t expected;
  };
  const Case cases[] = {
      {8.0f, 32767}, {-8.0f, -32768}, {1e30f, 32767}, {-1e30f, -32768}, {std::nanf(""), -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input);
    DecoderState state;
    state.channelCount = 2;
    alignas(32) float rows[2][32][18] = {};
    for (int t = 0; t < 18; ++t) rows[0][0][t] = c.input;
    SynthesizePair(state, rows[0][0], rows[1][0], 18);
    SynthesizePair(state, rows[0][0], rows[1][0], 18);
    for (int f = 288; f < 576; ++f) {
      ASSERT_EQ(state.pcmGranule[2 * f], c.expected) << f;
      ASSERT_EQ(state.pcmGranule[2 * f + 1], 0) << f;
    }
    EXPECT_EQ(ToPcm16(c.input * 32768.0f), c.expected);
  }
}

TEST(Synthesize, ChannelPlacementAndReverseStereo) {
  for (int reverse : {0, 1}) {
    DecoderState state;
    state.channelCount = 2;
    state.options.reverseStereo = reverse;
    std::mt19937 rng(3);
    FillRandom(state, rng, 0.3f);
    Synthesize(state, 0);
    std::vector<int16_t> first(state.pcmGranule, state.pcmGranule + 1152);
    // Channel 1 gets silence: its slot must be zero and channel 0's slot untouched.
    for (auto& row : state.synthesisInput)
      for (float& x : row) x = 0;
    Synthesize(state, 1);
    int nonZero = 0;
    for (int f = 0; f < 576; ++f) {
      const int ch0 = 2 * f + reverse, ch1 = 2 * f + (1 - reverse);
      EXPECT_EQ(state.pcmGranule[ch0], first[ch0]);
      EXPECT_EQ(state.pcmGranule[ch1], 0);
      nonZero += first[ch0] != 0;
    }
    EXPECT_GT(nonZero, 500);
  }
}

TEST(Synthesize, HalfRateIsEverySecondFullRateSample) {
  DecoderState full, half;
  full.channelCount = half.channelCount = 1;
  half.options.halfRate = 1;
  std::mt19937 rng(11);
  for (int granule = 0; granule < 4; ++granule) {
    FillRandom(full, rng, 0.3f);
    std::memcpy(half.synthesisInput, full.synthesisInput, sizeof full.synthesisInput);
    Synthesize(full, 0);
    Synthesize(half, 0);
    for (int f = 0; f < 288; ++f) ASSERT_EQ(half.pcmGranule[f], full.pcmGranule[2 * f]) << f;
  }
  // Extra high quality is not used at half rate: the same samples come out.
  DecoderState hq = half;
  hq.latchedQuality = 1;
  hq.lastQuality = 1;
  FillRandom(full, rng, 0.3f);
  std::memcpy(half.synthesisInput, full.synthesisInput, sizeof full.synthesisInput);
  std::memcpy(hq.synthesisInput, full.synthesisInput, sizeof full.synthesisInput);
  Synthesize(half, 0);
  Synthesize(hq, 0);
  EXPECT_EQ(0, std::memcmp(half.pcmGranule, hq.pcmGranule, 288 * sizeof(int16_t)));
}

// Slots read in place from wider rows give what the same slots copied into SynthesisInput give,
// granule after granule, and SynthesisInput is left alone.
TEST(Synthesize, SlotsReadInPlaceMatchTheCopiedInput) {
  DecoderState copied, inPlace;
  copied.channelCount = inPlace.channelCount = 2;
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
  float rows[32][36];
  for (int granule = 0; granule < 3; ++granule) {
    for (auto& row : rows)
      for (float& x : row) x = dist(rng);
    for (int ch = 0; ch < 2; ++ch) {
      for (int sb = 0; sb < 32; ++sb) std::memcpy(copied.synthesisInput[sb], &rows[sb][18], 72);
      Synthesize(copied, ch);
      SynthesizeSlots(inPlace, ch, &rows[0][18], 36);
    }
    ASSERT_EQ(0, std::memcmp(copied.pcmGranule, inPlace.pcmGranule, sizeof copied.pcmGranule));
  }
  for (const auto& row : inPlace.synthesisInput)
    for (float x : row) ASSERT_EQ(x, 0.0f);
}

// Both channels in one call give the samples of a call per channel, granule after granule, at
// full and half rate, folded and direct, with the channels in order and swapped; a quality change
// in the middle clears both histories.
TEST(Synthesize, PairMatchesACallPerChannel) {
  struct Case {
    int halfRate, quality, reverse;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{0, 1, 0}, Case{1, 0, 0}, Case{0, 0, 1}, Case{1, 1, 1}}) {
    DecoderState single, pair;
    for (DecoderState* s : {&single, &pair}) {
      s->channelCount = 2;
      s->options.halfRate = c.halfRate;
      s->options.reverseStereo = c.reverse;
    }
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> dist(-0.4f, 0.4f);
    alignas(32) float rows[2][32][36];
    for (int granule = 0; granule < 6; ++granule) {
      single.latchedQuality = pair.latchedQuality = granule >= 3 ? c.quality : 0;
      for (auto& channel : rows)
        for (auto& row : channel)
          for (float& x : row) x = dist(rng);
      for (int ch = 0; ch < 2; ++ch) SynthesizeSlots(single, ch, &rows[ch][0][18], 36);
      SynthesizePair(pair, &rows[0][0][18], &rows[1][0][18], 36);
      ASSERT_EQ(0, std::memcmp(single.pcmGranule, pair.pcmGranule, sizeof single.pcmGranule))
          << "granule " << granule << " half " << c.halfRate << " quality " << c.quality
          << " reverse " << c.reverse;
    }
  }
}

TEST(Synthesize, QualityChangeStartsFromSilence) {
  DecoderState state;
  state.channelCount = 1;
  std::mt19937 rng(5);
  FillRandom(state, rng, 0.3f);
  Synthesize(state, 0);
  // Switching modes clears the history, so the next granule is what a fresh decoder gives.
  state.latchedQuality = 1;
  FillRandom(state, rng, 0.3f);
  DecoderState fresh;
  fresh.channelCount = 1;
  fresh.latchedQuality = 1;
  std::memcpy(fresh.synthesisInput, state.synthesisInput, sizeof state.synthesisInput);
  const int idx = state.historyIndex[0];
  fresh.historyIndex[0] = idx;
  Synthesize(state, 0);
  Synthesize(fresh, 0);
  EXPECT_EQ(0, std::memcmp(state.pcmGranule, fresh.pcmGranule, sizeof state.pcmGranule));
}

}  // namespace
}  // namespace plovex
