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
inline float BandGain(int gainExponent) {
  static constexpr float POS[4] = {1.0f, 1.18920712f, 1.41421356f, 1.68179283f};
  static constexpr float NEG[4] = {1.0f, 0.840896415f, 0.707106781f, 0.594603558f};
  auto powerOfTwo = [](int n) {
    return std::bit_cast<float>(static_cast<uint32_t>(127 + n) << 23);
  };
  if (gainExponent >= 0) return POS[gainExponent & 3] * powerOfTwo(gainExponent >> 2);
  if (gainExponent < -127) return 0.0f;
  const int e = -gainExponent;
  return NEG[e & 3] * powerOfTwo(-(e >> 2));
}

// xr[i] = sign(q[i]) * powerTable[|q[i]|] * gain for i in [begin, end): the plain form, and the
// decoder's, which on AVX2 machines takes eight lines at a time where their magnitudes are below
// 16 and gives the same values.
void RequantizeLinesPlain(const float* power, const int32_t* q, float gain, float* xr, int begin,
                          int end);
void RequantizeLines(const float* power, const int32_t* q, float gain, float* xr, int begin,
                     int end);

// Magnitudes are at most 8206 (15 plus 13 linbits).
inline float Requantize(const DecoderState& state, int value, int gainExponent) {
  const float m = state.powerTable[value < 0 ? -value : value] * BandGain(gainExponent);
  return value < 0 ? -m : m;
}

}  // namespace plovex
