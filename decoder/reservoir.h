// The main-data bit reservoir: a ring of frame main data through which Layer II and Layer III
// read their frame data, and its bit reader.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"

namespace plovex {

// Copies count bytes from the input window into the reservoir. Returns 0, or HEADER_NEED_DATA
// (48) without copying anything when fewer than count bytes remain (or count is outside
// 0..RESERVOIR_OVERRUN, which no valid frame asks for).
int AppendMainData(DecoderState& state, int count);

// The next n bits (0..25) of the reservoir at the main-data bit position, most significant
// first; the position wraps at the end of the ring (bit 32768).
inline uint32_t ReadMainBits(DecoderState& state, int n) {
  if (n <= 0) return 0;
  const int32_t pos = state.mainBitPos;
  const uint8_t* b = state.mainDataReservoir + (pos >> 3);
  const uint32_t word =
      (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  state.mainBitPos = (pos + n) & (RESERVOIR_RING * 8 - 1);
  return (word << (pos & 7)) >> (32 - n);
}

}  // namespace plovex
