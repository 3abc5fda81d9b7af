// Layer III requantization: sign(v) * |v|^(4/3) * 2^(gainExponent / 4).
#pragma once

#include <bit>
#include <cstdint>

#include "decoder/decoder_state.h"

namespace plovex {

inline constexpr int POWER_TABLE_SIZE = 8192 + 15;

// k^(4/3) for k = 0..8206 in single precision.
void InitPowerTable(DecoderState& state);

// 2^(gainExponent / 4) in single precision; 0 below -127. The power of two is built from its
// exponent bits (it stays a normal number over the whole range), so the product is exact.
inline constexpr float GAIN_QUARTERS_UP[4] = {1.0f, 1.18920712f, 1.41421356f, 1.68179283f};
inline constexpr float GAIN_QUARTERS_DOWN[4] = {1.0f, 0.840896415f, 0.707106781f, 0.594603558f};
constexpr float BandGain(int gainExponent) {
  auto powerOfTwo = [](int n) {
    return std::bit_cast<float>(static_cast<uint32_t>(127 + n) << 23);
  };
  if (gainExponent >= 0) return GAIN_QUARTERS_UP[gainExponent & 3] * powerOfTwo(gainExponent >> 2);
  if (gainExponent < -127) return 0.0f;
  const int e = -gainExponent;
  return GAIN_QUARTERS_DOWN[e & 3] * powerOfTwo(-(e >> 2));
}

// BandGain of every exponent a band can have (global_gain - 210 is at most 45), by table.
struct BandGainTable {
  float values[128 + 46];
};
constexpr BandGainTable MakeBandGainTable() {
  BandGainTable t{};
  for (int e = -128; e <= 45; ++e) t.values[e + 128] = BandGain(e);
  return t;
}
inline constexpr BandGainTable BAND_GAINS = MakeBandGainTable();
inline float LookUpBandGain(int gainExponent) {
  return BAND_GAINS.values[(gainExponent < -128 ? -128 : gainExponent) + 128];
}

// Lines [begin, end) of one band and their gain.
struct GainRun {
  int32_t begin;
  int32_t end;
  float gain;
};

// xr[i] = sign(q[i]) * powerTable[|q[i]|] * gain for the lines of each run; the runs follow one
// another without gaps, ascending. The plain form writes exactly those lines. The decoder's
// form, which takes four lines at a time, on AVX2 machines eight and on AVX-512 machines sixteen,
// gives the same values and may also write up to fifteen lines past the last run's end (never
// past line 575), which the caller overwrites.
void RequantizeRunsPlain(const float* power, const int32_t* q, const GainRun* runs, int count,
                         float* xr);
void RequantizeRuns(const float* power, const int32_t* q, const GainRun* runs, int count,
                    float* xr);

// Magnitudes are at most 8206 (15 plus 13 linbits).
inline float Requantize(const DecoderState& state, int value, int gainExponent) {
  const float m = state.powerTable[value < 0 ? -value : value] * BandGain(gainExponent);
  return value < 0 ? -m : m;
}

}  // namespace plovex
