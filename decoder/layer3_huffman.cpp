#include "decoder/layer3_huffman.h"

#include <algorithm>
#include <cstring>

#include "decoder/layer3_bands.h"

namespace plovex {

namespace {

constexpr uint32_t RING_BITS = RESERVOIR_RING * 8;

// Reads the reservoir from an unwrapped bit position through a 64-bit cache of the next bits, so
// the next code's bits come from a register rather than a load. The cache is filled four bytes at
// a time; the four mirrored bytes after the ring let a 32-bit load start at any byte of it.
struct MainBitReader {
  const uint8_t* bytes;
  uint64_t cache = 0;  // the next bits, left-aligned
  int32_t count = 0;   // how many of them are valid
  uint32_t next = 0;   // unwrapped byte position of the first byte not yet in the cache

  MainBitReader(const uint8_t* ring, uint32_t pos) : bytes(ring), next(pos >> 3) {
    Fill();
    cache <<= pos & 7;
    count -= static_cast<int32_t>(pos & 7);
  }

  uint32_t Load() const {
    uint32_t w;
    std::memcpy(&w, bytes + (next & (RESERVOIR_RING - 1)), 4);
    return __builtin_bswap32(w);
  }
  void Fill() {
    cache |= static_cast<uint64_t>(Load()) << (32 - count);
    count += 32;
    next += 4;
  }
  // At least 32 valid bits afterwards.
  void Refill() {
    if (count < 32) Fill();
  }
  // The next 32 bits; as many of them are valid as count says.
  uint32_t Peek() const { return static_cast<uint32_t>(cache >> 32); }
  void Skip(uint32_t n) {
    cache <<= n;
    count -= static_cast<int32_t>(n);
  }
  uint32_t Position() const { return next * 8 - static_cast<uint32_t>(count); }
};

// Takes the sign bit of a non-zero value without branching (at least one valid bit).
inline int32_t ApplySign(int32_t v, MainBitReader& r) {
  const uint32_t present = v != 0;
  const int32_t negative = static_cast<int32_t>((r.Peek() >> 31) & present);
  r.Skip(present);
  return (v ^ -negative) + negative;
}

// Decodes the pairs of lines [begin, end) with one table. The reader is a local copy, so its
// cache stays in registers while the values are stored.
inline MainBitReader DecodePairs(MainBitReader r, const HuffmanTable& table, int32_t* q, int begin,
                                 int end) {
  const int linbits = table.linbits;
  if (table.codes[0] == 0 && table.count == 1) {  // table 0: no bits, all zeros
    for (int i = begin; i < end; ++i) q[i] = 0;
    return r;
  }
  for (int i = begin; i < end; i += 2) {
    r.Refill();
    const uint32_t w = r.Peek();
    // Most pairs: the code and its signs (at most 21 bits) in one lookup.
    const uint32_t s = LookupSignedCode(table, w);
    const uint32_t signedLength = s >> 10;
    if (signedLength != 0) [[likely]] {
      r.Skip(signedLength);
      q[i] = static_cast<int32_t>(s << 22) >> 27;
      q[i + 1] = static_cast<int32_t>(s << 27) >> 27;
      continue;
    }
    // An escaped 15: its linbits come before its sign.
    const uint32_t e = LookupHuffmanCode(table, w);
    r.Skip((e >> 8) & 31);
    int32_t x = static_cast<int32_t>((e >> 4) & 15);
    int32_t y = static_cast<int32_t>(e & 15);
    r.Refill();
    if (x == 15) {
      x += static_cast<int32_t>(r.Peek() >> (32 - linbits));
      r.Skip(static_cast<uint32_t>(linbits));
    }
    x = ApplySign(x, r);
    r.Refill();
    if (y == 15) {
      y += static_cast<int32_t>(r.Peek() >> (32 - linbits));
      r.Skip(static_cast<uint32_t>(linbits));
    }
    y = ApplySign(y, r);
    q[i] = x;
    q[i + 1] = y;
  }
  return r;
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

  const uint32_t first = static_cast<uint32_t>(state.mainBitPos);
  MainBitReader r(state.mainDataReservoir, first);
  r = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][0]], q, 0, region1);
  r = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][1]], q, region1, region2);
  r = DecodePairs(r, HUFFMAN_TABLES[si.table_select[gr][ch][2]], q, region2, bigEnd);

  // Quadruples until the granule's bits are used; the last one may pass the limit and stays.
  const HuffmanTable& quad = HUFFMAN_TABLES[32 + si.count1table_select[gr][ch]];
  int line = bigEnd;
  while (line < 576 && static_cast<int>(r.Position() - first) < huffmanBits) {
    r.Refill();
    const uint32_t e = LookupSignedCode(quad, r.Peek());  // the code and its signs
    r.Skip((e >> 8) & 15);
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
