// Layer III Huffman decoding of one granule and channel into quantized values.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "decoder/layer3_huffman_tables.h"

namespace plovex {

// Walks a lookup tree from the input word (the next bits, left-aligned) to its leaf.
inline uint32_t WalkHuffmanTree(const uint16_t* tree, uint32_t firstBits, uint32_t word) {
  uint32_t width = firstBits;
  uint32_t e = tree[word >> (32 - width)];
  while (e & 0x8000u) [[unlikely]] {  // a longer code: the next bits index a subtable
    word <<= width;
    width = ((e >> 13) & 3) + 1;
    e = tree[(e & 0x1FFFu) + (word >> (32 - width))];
  }
  return e;
}

// The code that begins the input word (at least the top 19 bits must be valid): its length in
// bits 8-12 and its value in bits 0-7. Every code is complete, so any input word finds one.
inline uint32_t LookupHuffmanCode(const HuffmanTable& table, uint32_t word) {
  return WalkHuffmanTree(table.tree, static_cast<uint32_t>(table.firstBits), word);
}

// The code that begins the input word together with the sign bits of its values (at least the
// top 21 bits must be valid): a signed leaf as HuffmanTable describes it.
inline uint32_t LookupSignedCode(const HuffmanTable& table, uint32_t word) {
  return WalkHuffmanTree(table.signedTree, static_cast<uint32_t>(table.signedFirstBits), word);
}

// Decodes the values of granule gr, channel ch starting at the main data bit position (just after
// the scale factors, part2Bits long) into quantized[ch] and decodedLines[ch], and leaves the bit
// position at the end of the channel's part2_3_length bits.
void DecodeHuffman(DecoderState& state, int gr, int ch, int part2Bits);

// Both channels of a two-channel granule at once, with the same results as DecodeHuffman on
// each in turn: channel ch's codes start at bit first[ch], after its part2Bits[ch] bits of scale
// factors. Leaves the bit position at the end of channel 1's part2_3_length bits.
void DecodeHuffmanBoth(DecoderState& state, int gr, const int32_t first[2],
                       const int part2Bits[2]);

}  // namespace plovex
