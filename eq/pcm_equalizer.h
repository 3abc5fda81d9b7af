// The equalizer for sources that give samples (FLAC, Vorbis, Opus): the same ten sliders and
// preamplifier as the MPEG path's, as a cascade of time-domain filters whose response matches
// the MPEG path's gain curve closely.
//
// The MPEG path scales each spectral line: band i's gain is reached at its anchor frequency
// (EQ_EDGES[i + 1] lines of a 44.1 kHz granule: 77, 153, 345, 689, 1455, 2949, 5857 and
// 11799 Hz, then half the rate), flat below the first and ramped linearly between anchors; the
// tenth slider takes no part. Here the first band is a low shelf, the middle ones peaking filters
// an octave wide at their anchors and the last one reaching half the rate a high shelf (the
// common second-order forms); their gains are fitted (a few rounds, each correcting every filter
// by what the cascade misses at its anchor) so that the cascade's response at every anchor is
// the slider's gain, within about 0.5 dB. The preamplifier is a flat gain.
#pragma once

#include <array>
#include <cstdint>

#include "settings/eq_settings.h"

namespace plovex {

inline constexpr int PCM_EQ_FILTERS = 9;

// The slider values the filters are made for (0 the top, +12 dB; 63 the bottom, -12 dB).
struct PcmEqBands {
  std::array<uint8_t, 10> bands{};
  uint8_t preamp = 31;
  bool operator==(const PcmEqBands&) const = default;
};
PcmEqBands PcmEqBandsOf(const EqSettings& eq);

// The MPEG path's gain (a factor, without the preamplifier) at `hz` for a stream of `sampleRate`.
double MpegEqGainAt(const PcmEqBands& bands, int sampleRate, double hz);

class PcmEqualizer {
 public:
  // Makes the filters for the bands at the rate; does nothing when both are as last time.
  void Configure(const PcmEqBands& bands, int sampleRate);
  // Filters `frames` frames of `channels` (1 or 2) interleaved samples in place, the
  // preamplifier's gain times extraGain included.
  void Process(float* pcm, int frames, int channels, float extraGain);
  // Clears the filters' memory (after a seek).
  void Reset();
  // The cascade's gain (a factor, without the preamplifier) at `hz`.
  double ResponseAt(double hz) const;

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  std::array<Biquad, PCM_EQ_FILTERS> filters_{};
  int count_ = 0;
  double rate_ = 0;
  float preamp_ = 1.0f;
  float flat_ = 1.0f;  // the gain every band shares
  double state_[2][PCM_EQ_FILTERS][2] = {};
  PcmEqBands last_{};
  int lastRate_ = 0;
};

}  // namespace plovex
