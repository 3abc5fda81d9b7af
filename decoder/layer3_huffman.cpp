#include "decoder/layer3_huffman.h"

#include <algorithm>
#include <cstring>

#include "decoder/layer3_bands.h"

namespace plovex {

namespace {

constexpr uint32_t RING_BITS = RESERVOIR_RING * 8;

// Reads the reservoir at an unwrapped bit position. The four mirrored bytes after the ring let a
// 32-bit load start anywhere in it; at least 25 bits of the word are valid.
struct MainBitReader {
  const uint8_t* bytes;
  uint32_t pos;

  uint32_t Peek() const {
    const uint32_t p = pos & (RING_BITS - 1);
    uint32_t w;
    std::memcpy(&w, bytes + (p >> 3), 4);
    return __builtin_bswap32(w) << (p & 7);
  }
};

// Takes the sign bit of a non-zero value from the top of w without branching.
inline int32_t ApplySign(int32_t v, uint32_t& w, uint32_t& pos) {
  const uint32_t present = v != 0;
  const int32_t negative = static_cast<int32_t>((w >> 31) & present);
  w <<= present;
  pos += present;
  return (v ^ -negative) + negative;
}

// Decodes the pairs of lines [begin, end) with one table and returns the bit position after them.
// The reader is a copy, so its position stays in a register while the values are stored.
inline uint32_t DecodePairs(MainBitReader r, const HuffmanTable& table, int32_t* q, int begin,
                            int end) {
  const int linbits = table.linbits;
  if (table.codes[0] == 0 && table.count == 1) {  // table 0: no bits, all zeros
    for (int i = begin; i < end; ++i) q[i] = 0;
    return r.pos;
  }
  for (int i = begin; i < end; i += 2) {
    uint32_t w = r.Peek();
    // Most pairs: the code and its signs in one lookup.
    const uint32_t s = LookupSignedCode(table, w);
    const uint32_t signedLength = s >> 10;
    if (signedLength != 0) [[likely]] {
      r.pos += signedLength;
      q[i] = static_cast<int32_t>(s << 22) >> 27;
      q[i + 1] = static_cast<int32_t>(s << 27) >> 27;
      continue;
    }
    // An escaped 15: its linbits come before its sign.
    const uint32_t e = LookupHuffmanCode(table, w);
    const uint32_t length = (e >> 8) & 31;
    r.pos += length;
    w <<= length;  // still at least 6 valid bits
    int32_t x = static_cast<int32_t>((e >> 4) & 15);
    int32_t y = static_cast<int32_t>(e & 15);
    if (x == 15) {
      w = r.Peek();
      x += static_cast<int32_t>(w >> (32 - linbits));
      w <<= linbits;
      r.pos += linbits;
    }
    x = ApplySign(x, w, r.pos);
    if (y == 15) {
      w = r.Peek();
      y += static_cast<int32_t>(w >> (32 - linbits));
      w <<= linbits;
      r.pos += linbits;
    }
    y = ApplySign(y, w, r.pos);
    q[i] = x;
    q[i + 1] = y;
  }
  return r.pos;
}

}  // namespace

void DecodeHuffman(DecoderState& state, int gr, int ch, int part2Bits) {
  const SideInfo& si = state.sideInfo;
  const int16_t* longEnds = state.longBandRow;
  const int16_t* shortEnds = state.shortBandRow;
  int32_t* q = state.quantized[ch];
  const int huffmanBits = si.part2_3_length[gr][ch] - part2Bits;
  // More than 288 pairs would run past the granule.
  const int bigEnd = std::min(2 * si.big_values[gr][ch], 576);

  int region1;
  int region2;
  if (si.window_switching_flag[gr][ch]) {
    if (si.block_type[gr][ch] == 2 && !si.mixed_block_flag[gr][ch]) {
      region1 = 3 * (shortEnds[2] + 1);
    } else {
      region1 = longEnds[7] + 1;
    }
    region1 = std::min(region1, bigEnd);
    region2 = bigEnd;
  } else {
    const int r0 = si.region0_count[gr][ch];
    const int r1 = si.region1_count[gr][ch];
    region1 = longEnds[r0] + 1;
    if (region1 > bigEnd) {
      region1 = bigEnd;
      region2 = bigEnd;
    } else {
      const int b = std::min(r0 + r1 + 1, 21);
      region2 = std::min(longEnds[b] + 1, bigEnd);
    }
  }

  MainBitReader r{state.mainDataReservoir, static_cast<uint32_t>(state.mainBitPos)};
  const uint32_t first = r.pos;
  r.pos = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][0]], q, 0, region1);
  r.pos = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][1]], q, region1, region2);
  r.pos = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][2]], q, region2, bigEnd);

  // Quadruples until the granule's bits are used; the last one may pass the limit and stays.
  const HuffmanTable& quad = HUFFMAN_TABLES[32 + si.count1table_select[gr][ch]];
  int line = bigEnd;
  while (line < 576 && static_cast<int>(r.pos - first) < huffmanBits) {
    const uint32_t e = LookupSignedCode(quad, r.Peek());  // the code and its signs
    r.pos += (e >> 8) & 15;
    q[line] = static_cast<int32_t>(e << 24) >> 30;
    q[line + 1] = static_cast<int32_t>(e << 26) >> 30;
    q[line + 2] = static_cast<int32_t>(e << 28) >> 30;
    q[line + 3] = static_cast<int32_t>(e << 30) >> 30;
    line += 4;
  }

  // Forwards over stuffing bits, or back after an overrun, to the start of the next channel.
  const int64_t end = static_cast<int64_t>(first) + huffmanBits;
  state.mainBitPos = static_cast<int32_t>(((end % RING_BITS) + RING_BITS) % RING_BITS);
  const int decoded = std::min(576, line);
  state.decodedLines[ch] = decoded;
  for (int i = decoded; i < 576; ++i) q[i] = 0;
}

}  // namespace plovex
