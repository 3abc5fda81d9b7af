// The main-data bit reservoir: a ring of frame main data through which Layer II and Layer III
// read their frame data, and its bit reader.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder/decoder_state.h"

namespace plovex {

// Copies count bytes from the input window into the reservoir. Returns 0, or HEADER_NEED_DATA
// (48) without copying anything when fewer than count bytes remain (or count is outside
// 0..RESERVOIR_OVERRUN, which no valid frame asks for).
int AppendMainData(DecoderState& state, int count);

// Reads the reservoir's bits from a bit position of its own, kept in a register rather than in
// the state: each read loads the eight bytes from its byte on (the eight mirrored bytes after the
// ring let a load start at any byte of it). The position counts on past the end of the ring;
// Wrapped() is the bit position within it.
struct MainBits {
  const uint8_t* ring;
  uint32_t pos;

  // The next n bits (0..32) as a number, most significant first; 0 for n = 0.
  uint32_t Read(int n) {
    uint64_t w;
    std::memcpy(&w, ring + ((pos >> 3) & (RESERVOIR_RING - 1)), 8);
    w = __builtin_bswap64(w) << (pos & 7);
    pos += static_cast<uint32_t>(n);
    return static_cast<uint32_t>((w >> 1) >> (63 - n));
  }
  int32_t Wrapped() const { return static_cast<int32_t>(pos & (RESERVOIR_RING * 8 - 1)); }
};

}  // namespace plovex
