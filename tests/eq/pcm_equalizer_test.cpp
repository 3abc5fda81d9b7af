// The samples' equalizer against the MPEG path's gain curve: at every band's anchor within half a
// dB, between anchors within a few dB (most for bands alternating up and down), for flat,
// single-band, alternating and sloped settings at the common rates; a flat setting passes samples
// through within rounding, and the preamplifier scales them.
#include "eq/pcm_equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace plovex {
namespace {

double Db(double x) {
  return 20 * std::log10(x);
}

PcmEqBands Bands(std::initializer_list<int> values) {
  PcmEqBands b;
  size_t i = 0;
  for (int v : values) b.bands[i++] = static_cast<uint8_t>(v);
  return b;
}

TEST(PcmEqualizer, ResponseFollowsTheMpegCurve) {
  const struct {
    const char* what;
    PcmEqBands bands;
    double between;  // dB allowed between anchors (the curve's straight ramps are not a filter's)
  } cases[] = {
      {"all at the middle", Bands({31, 31, 31, 31, 31, 31, 31, 31, 31, 31}), 0.01},
      {"all at the top", Bands({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0.01},
      {"bass up", Bands({0, 8, 20, 31, 31, 31, 31, 31, 31, 31}), 2.5},
      {"one mid band down", Bands({31, 31, 31, 31, 63, 31, 31, 31, 31, 31}), 4.0},
      {"treble up", Bands({31, 31, 31, 31, 31, 31, 20, 10, 0, 0}), 2.5},
      {"alternating", Bands({10, 50, 10, 50, 10, 50, 10, 50, 10, 50}), 6.0},
      {"a slope", Bands({0, 7, 14, 21, 28, 35, 42, 49, 56, 63}), 3.5},
  };
  double worstAnchor = 0, worstBetween = 0;
  for (int rate : {44100, 48000, 32000, 22050, 96000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
      PcmEqualizer eq;
      eq.Configure(c.bands, rate);
      for (int line : {2, 4, 9, 18, 38, 77, 153, 308}) {
        const double hz = line * 44100.0 / 1152;
        if (hz >= rate / 2.0) continue;
        const double miss = std::abs(Db(eq.ResponseAt(hz)) - Db(MpegEqGainAt(c.bands, rate, hz)));
        worstAnchor = std::max(worstAnchor, miss);
        EXPECT_LE(miss, 0.5) << hz << " Hz";
      }
      for (double hz = 40; hz < rate / 2.0 * 0.95 && hz < 20000; hz *= 1.1) {
        const double miss = std::abs(Db(eq.ResponseAt(hz)) - Db(MpegEqGainAt(c.bands, rate, hz)));
        worstBetween = std::max(worstBetween, miss);
        EXPECT_LE(miss, c.between) << hz << " Hz";
      }
    }
  }
  std::printf("worst at an anchor %.2f dB, between %.2f dB\n", worstAnchor, worstBetween);
}

TEST(PcmEqualizer, FlatPassesAndThePreampScales) {
  PcmEqBands flat = Bands({31, 31, 31, 31, 31, 31, 31, 31, 31, 31});
  PcmEqualizer eq;
  eq.Configure(flat, 44100);
  std::vector<float> pcm(2 * 4096), in;
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = 8000.0f * std::sin(0.01f * i) + 3000.0f * std::sin(0.7f * i);
  in = pcm;
  eq.Process(pcm.data(), 4096, 2, 1.0f);
  // Slider 31 is +0.15 dB on every band and the preamplifier: close to unity.
  double worst = 0;
  for (size_t i = 0; i < pcm.size(); ++i)
    worst = std::max(worst, std::abs(double{pcm[i]} - in[i] * 1.0169 * 1.0169));
  EXPECT_LT(worst, 40.0);
  PcmEqBands down = flat;
  down.preamp = 63;  // -12 dB
  PcmEqualizer quiet;
  quiet.Configure(down, 44100);
  std::vector<float> q = in;
  quiet.Process(q.data(), 4096, 2, 0.5f);
  for (size_t i = 1000; i < q.size(); i += 333)
    EXPECT_NEAR(q[i], in[i] * 1.0169 * 0.25 * 0.5, 12.0);
}

}  // namespace
}  // namespace plovex
