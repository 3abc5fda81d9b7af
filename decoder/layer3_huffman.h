// Layer III Huffman decoding of one granule and channel into quantized values.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "decoder/layer3_huffman_tables.h"

namespace plovex {

// Finds the code list entry whose codeword begins the input word (the next bits, left-aligned;
// at least the top 19 must be valid).
inline uint32_t LookupHuffmanCode(const HuffmanTable& table, uint32_t word) {
  const uint32_t prefix = word >> 28;
  uint32_t lo = table.start[prefix];
  const uint32_t first = table.codes[lo];
  const uint32_t length = (first >> 8) & 31;
  if (((word ^ first) & ~(0xFFFFFFFFu >> length)) == 0) return first;
  // The match is the largest entry not above the input; entry fields below bit 13 never decide.
  const uint32_t hi =
      prefix == 15 ? static_cast<uint32_t>(table.count - 1) : table.start[prefix + 1];
  const uint32_t key = word | 0x1FFFu;
  uint32_t n = hi - lo + 1;
  while (n > 1) {
    const uint32_t half = n / 2;
    if (table.codes[lo + half] <= key) lo += half;
    n -= half;
  }
  return table.codes[lo];
}

// Decodes the values of granule gr, channel ch starting at the main data bit position (just after
// the scale factors, part2Bits long) into quantized[ch] and decodedLines[ch], and leaves the bit
// position at the end of the channel's part2_3_length bits.
void DecodeHuffman(DecoderState& state, int gr, int ch, int part2Bits);

}  // namespace plovex
