#include "decoder/layer3_huffman.h"

#include <algorithm>
#include <cstring>

#include "decoder/instruction_sets.h"
#include "decoder/layer3_bands.h"

namespace plovex {

namespace {

constexpr uint32_t RING_BITS = RESERVOIR_RING * 8;

// Reads the reservoir from an unwrapped bit position through a 64-bit cache of the next bits, so
// the next code's bits come from a register rather than a load. A refill has no branch: it ORs
// the eight bytes from the first one not yet counted in behind the valid bits and counts the
// whole bytes that fit, so at least 56 bits are valid after it. Bits behind the valid ones are
// zeros or the bits that follow, and ORing them again changes nothing. The eight mirrored bytes
// after the ring let a 64-bit load start at any byte of it.
struct MainBitReader {
  const uint8_t* bytes;
  uint64_t cache = 0;  // the next bits, left-aligned
  int32_t count = 0;   // how many of them are valid
  uint32_t next = 0;   // unwrapped byte position of the first byte not yet in the cache

  MainBitReader(const uint8_t* ring, uint32_t pos) : bytes(ring), next(pos >> 3) {
    Refill();
    cache <<= pos & 7;
    count -= static_cast<int32_t>(pos & 7);
  }

  uint64_t Load() const {
    uint64_t w;
    std::memcpy(&w, bytes + (next & (RESERVOIR_RING - 1)), 8);
    return __builtin_bswap64(w);
  }
  // At least 56 valid bits afterwards.
  void Refill() {
    cache |= Load() >> count;
    const uint32_t whole = static_cast<uint32_t>(63 - count) >> 3;
    next += whole;
    count += static_cast<int32_t>(whole * 8);
  }
  uint32_t Peek() const { return static_cast<uint32_t>(cache >> 32); }
  void Skip(uint32_t n) {
    cache <<= n;
    count -= static_cast<int32_t>(n);
  }
  uint32_t Position() const { return next * 8 - static_cast<uint32_t>(count); }
};

// Takes the sign bit of a non-zero value without branching (at least one valid bit).
__attribute__((always_inline)) inline int32_t ApplySign(int32_t v, MainBitReader& r) {
  const uint32_t present = v != 0;
  const int32_t negative = static_cast<int32_t>((r.Peek() >> 31) & present);
  r.Skip(present);
  return (v ^ -negative) + negative;
}

// Decodes one pair into q[0], q[1]. Needs at least 21 valid bits, the longest code with its
// signs; an escape refills for its linbits and leaves at least 42.
__attribute__((always_inline)) inline void DecodePair(MainBitReader& r, const HuffmanTable& table,
                                                      int32_t* q) {
  // Most pairs: the code and its signs (at most 21 bits) in one lookup, straight from the cache.
  const uint32_t leaf = table.signedTree[r.cache >> (64 - table.signedFirstBits)];
  if ((leaf & 0x8000u) == 0 && (leaf >> 10) != 0) [[likely]] {
    r.Skip(leaf >> 10);
    q[0] = static_cast<int32_t>(leaf << 22) >> 27;
    q[1] = static_cast<int32_t>(leaf << 27) >> 27;
    return;
  }
  const uint32_t w = r.Peek();
  const uint32_t s = LookupSignedCode(table, w);
  const uint32_t signedLength = s >> 10;
  if (signedLength != 0) {
    r.Skip(signedLength);
    q[0] = static_cast<int32_t>(s << 22) >> 27;
    q[1] = static_cast<int32_t>(s << 27) >> 27;
    return;
  }
  // An escaped 15: its linbits come before its sign.
  const int linbits = table.linbits;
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
  q[0] = x;
  q[1] = y;
}

// The leaves of the codes at the start of an index of indexBits bits into a table's signed tree,
// as many as lie wholly within the index and at most max (3) of them; lengthOf gives a leaf's
// length in bits. Every leaf of the trees this serves is on the tree's first level.
struct CodesWithin {
  uint32_t leaves[3];
  int count;
  uint32_t bits;  // their total length
};
template <typename LengthOf>
constexpr CodesWithin TakeCodesWithin(const HuffmanTable& table, int indexBits, uint32_t index,
                                      int max, LengthOf lengthOf) {
  CodesWithin c{};
  uint32_t word = index << (32 - indexBits);
  while (c.count < max) {
    const uint32_t leaf = table.signedTree[word >> (32 - table.signedFirstBits)];
    const uint32_t length = lengthOf(leaf);
    if (c.bits + length > static_cast<uint32_t>(indexBits)) break;
    c.leaves[c.count++] = leaf;
    c.bits += length;
    word <<= length;
  }
  return c;
}

// Two pairs in one lookup for the tables of small values (at most 3): the next DUAL_BITS bits
// index the pairs of pairs whose codes and signs lie wholly within them. An entry holds their
// total length in bits 12-15 (0 where the two do not fit) and the signed values x y x y three
// bits each from bit 11 down.
constexpr int DUAL_BITS = 12;
struct DualPairs {
  uint16_t entries[1 << DUAL_BITS];
};
constexpr DualPairs MakeDualPairs(const HuffmanTable& table) {
  DualPairs dual{};
  for (uint32_t i = 0; i < (1u << DUAL_BITS); ++i) {
    const CodesWithin c =
        TakeCodesWithin(table, DUAL_BITS, i, 2, [](uint32_t leaf) { return leaf >> 10; });
    uint32_t values = 0;
    for (int n = 0; n < c.count; ++n) {
      const int32_t x = static_cast<int32_t>(c.leaves[n] << 22) >> 27;
      const int32_t y = static_cast<int32_t>(c.leaves[n] << 27) >> 27;
      values = values << 6 | (static_cast<uint32_t>(x) & 7) << 3 | (static_cast<uint32_t>(y) & 7);
    }
    dual.entries[i] = static_cast<uint16_t>(c.count == 2 ? c.bits << 12 | values : 0);
  }
  return dual;
}
constexpr DualPairs DUAL_PAIRS[5] = {
    MakeDualPairs(HUFFMAN_TABLES[1]), MakeDualPairs(HUFFMAN_TABLES[2]),
    MakeDualPairs(HUFFMAN_TABLES[3]), MakeDualPairs(HUFFMAN_TABLES[5]),
    MakeDualPairs(HUFFMAN_TABLES[6])};
// By table number; none for the others.
constexpr const uint16_t* DUAL_PAIRS_OF[34] = {nullptr,
                                               DUAL_PAIRS[0].entries,
                                               DUAL_PAIRS[1].entries,
                                               DUAL_PAIRS[2].entries,
                                               DUAL_PAIRS[3].entries,  // 4 has the codes of 5
                                               DUAL_PAIRS[3].entries,
                                               DUAL_PAIRS[4].entries};
inline const uint16_t* DualPairsOf(const HuffmanTable& table) {
  return DUAL_PAIRS_OF[&table - HUFFMAN_TABLES];
}

// Decodes two pairs into q[0..3]: one lookup when both lie within the table's dual entries,
// else one pair at a time. Needs at least 42 valid bits.
__attribute__((always_inline)) inline void DecodeTwoPairs(MainBitReader& r,
                                                          const HuffmanTable& table,
                                                          const uint16_t* dual, int32_t* q) {
  if (dual != nullptr) {
    const uint32_t e = dual[r.cache >> (64 - DUAL_BITS)];
    if (e >> 12 != 0) [[likely]] {
      r.Skip(e >> 12);
      q[0] = static_cast<int32_t>(e << 20) >> 29;
      q[1] = static_cast<int32_t>(e << 23) >> 29;
      q[2] = static_cast<int32_t>(e << 26) >> 29;
      q[3] = static_cast<int32_t>(e << 29) >> 29;
      return;
    }
  }
  DecodePair(r, table, q);
  DecodePair(r, table, q + 2);
}

// Table 0 has no bits: its values are all zeros.
inline bool IsTableZero(const HuffmanTable& table) {
  return table.codes[0] == 0 && table.count == 1;
}

// Decodes the pairs of lines [begin, end) with one table, two pairs per refill (the first leaves
// at least 35 bits). The reader is a local copy, so its cache stays in registers while the
// values are stored.
__attribute__((always_inline)) inline MainBitReader DecodePairs(MainBitReader r,
                                                                const HuffmanTable& table,
                                                                int32_t* q, int begin, int end) {
  if (IsTableZero(table)) {
    for (int i = begin; i < end; ++i) q[i] = 0;
    return r;
  }
  const uint16_t* dual = DualPairsOf(table);
  for (int i = begin; i < end; i += 4) {
    r.Refill();
    if (i + 2 < end) {
      DecodeTwoPairs(r, table, dual, q + i);
    } else {
      DecodePair(r, table, q + i);
    }
  }
  return r;
}

// Up to three quadruples in one lookup: the next QUAD_BITS bits index a table of the quadruples
// whose codes and signs lie wholly within them. An entry holds their total length in bits 0-4,
// their count in bits 5-6 and their values (signed v w x y two bits each, as the quadruple
// leaves hold them) in bytes 1, 2 and 3, zero for the unused ones.
constexpr int QUAD_BITS = 11;
struct QuadRun {
  uint32_t entries[1 << QUAD_BITS];
};
constexpr QuadRun MakeQuadRun(const HuffmanTable& table) {
  QuadRun run{};
  for (uint32_t i = 0; i < (1u << QUAD_BITS); ++i) {
    const CodesWithin c =
        TakeCodesWithin(table, QUAD_BITS, i, 3, [](uint32_t leaf) { return (leaf >> 8) & 15; });
    uint32_t entry = c.bits | static_cast<uint32_t>(c.count) << 5;
    for (int n = 0; n < c.count; ++n) entry |= (c.leaves[n] & 0xFFu) << (8 * (n + 1));
    run.entries[i] = entry;
  }
  return run;
}
constexpr QuadRun QUAD_RUNS[2] = {MakeQuadRun(HUFFMAN_TABLES[32]), MakeQuadRun(HUFFMAN_TABLES[33])};

// The four values of a quadruple's value byte.
struct QuadValues {
  int32_t values[256][4];
};
constexpr QuadValues MakeQuadValues() {
  QuadValues q{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 4; ++k) {
      const int field = (b >> (6 - 2 * k)) & 3;
      q.values[b][k] = field >= 2 ? field - 4 : field;
    }
  }
  return q;
}
constexpr QuadValues QUAD_VALUES = MakeQuadValues();

// Decodes n lines (a multiple of two) of each of two channels, the pairs of one interleaved with
// the other's: each pair's lookup waits on the previous pair's length, and the other channel's
// chain fills those waits. Each reader reads exactly what it would alone.
__attribute__((always_inline)) inline void DecodePairsBoth(MainBitReader& a, const HuffmanTable& ta,
                                                           int32_t* qa, MainBitReader& b,
                                                           const HuffmanTable& tb, int32_t* qb,
                                                           int n) {
  const uint16_t* da = DualPairsOf(ta);
  const uint16_t* db = DualPairsOf(tb);
  for (int i = 0; i < n; i += 4) {
    a.Refill();
    b.Refill();
    if (i + 2 < n) {
      DecodeTwoPairs(a, ta, da, qa + i);
      DecodeTwoPairs(b, tb, db, qb + i);
    } else {
      DecodePair(a, ta, qa + i);
      DecodePair(b, tb, qb + i);
    }
  }
}

// One channel's codes of a granule: where they are, the tables of its three regions and of its
// quadruples, and how far it has been decoded.
struct ChannelCodes {
  MainBitReader r;
  int32_t* q;
  uint32_t first;   // bit position of the first code
  int huffmanBits;  // part2_3_length without the scale factors
  int ends[3];      // the regions' ends, ascending, the last one the end of the big values
  const HuffmanTable* tables[3];
  int quadSelect;
  int line = 0;  // lines decoded
};

__attribute__((always_inline)) inline ChannelCodes PlanChannel(DecoderState& state, int gr, int ch,
                                                               uint32_t first, int part2Bits) {
  const SideInfo& si = state.sideInfo;
  const int16_t* longEnds = state.longBandRow;
  const int16_t* shortEnds = state.shortBandRow;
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
  return ChannelCodes{
      MainBitReader(state.mainDataReservoir, first),
      state.quantized[ch],
      first,
      si.part2_3_length[gr][ch] - part2Bits,
      {region1, region2, bigEnd},
      {&HUFFMAN_TABLES[si.table_select[gr][ch][0]], &HUFFMAN_TABLES[si.table_select[gr][ch][1]],
       &HUFFMAN_TABLES[si.table_select[gr][ch][2]]},
      si.count1table_select[gr][ch]};
}

// The big values of one channel from c.line on, region by region.
__attribute__((always_inline)) inline void DecodeBigValues(ChannelCodes& c) {
  for (int k = 0; k < 3; ++k) {
    if (c.line >= c.ends[k]) continue;
    c.r = DecodePairs(c.r, *c.tables[k], c.q, c.line, c.ends[k]);
    c.line = c.ends[k];
  }
}

// The big values of two channels, interleaved while both have pairs with a table that takes
// bits; the one with pairs left is finished by the caller.
__attribute__((always_inline)) inline void DecodeBigValuesBoth(ChannelCodes& a, ChannelCodes& b) {
  MainBitReader ra = a.r;
  MainBitReader rb = b.r;
  int ka = 0;
  int kb = 0;
  for (;;) {
    while (ka < 3 && a.line >= a.ends[ka]) ++ka;
    while (kb < 3 && b.line >= b.ends[kb]) ++kb;
    if (ka == 3 || kb == 3) break;
    const HuffmanTable& ta = *a.tables[ka];
    const HuffmanTable& tb = *b.tables[kb];
    if (IsTableZero(ta)) {
      for (int i = a.line; i < a.ends[ka]; ++i) a.q[i] = 0;
      a.line = a.ends[ka];
      continue;
    }
    if (IsTableZero(tb)) {
      for (int i = b.line; i < b.ends[kb]; ++i) b.q[i] = 0;
      b.line = b.ends[kb];
      continue;
    }
    const int n = std::min(a.ends[ka] - a.line, b.ends[kb] - b.line);
    DecodePairsBoth(ra, ta, a.q + a.line, rb, tb, b.q + b.line, n);
    a.line += n;
    b.line += n;
  }
  a.r = ra;
  b.r = rb;
}

// Up to three quadruples in one lookup while the limit is at least QUAD_BITS away and 12 lines
// are left (every quadruple of a run then starts before the limit, so a run is taken whole):
// whether the next n runs (at most n * 11 bits) may be taken.
template <int N = 4>
inline bool RunsFit(const ChannelCodes& c, const MainBitReader& r, int line) {
  const int left = c.huffmanBits - static_cast<int>(r.Position() - c.first);
  return left >= N * QUAD_BITS && line <= 576 - 12 * N;
}

__attribute__((always_inline)) inline void TakeRun(MainBitReader& r, const uint32_t* runs,
                                                   int32_t* q, int& line) {
  const uint32_t e = runs[r.Peek() >> (32 - QUAD_BITS)];
  r.Skip(e & 31);
  std::memcpy(q + line, QUAD_VALUES.values[(e >> 8) & 0xFF], 16);
  std::memcpy(q + line + 4, QUAD_VALUES.values[(e >> 16) & 0xFF], 16);
  std::memcpy(q + line + 8, QUAD_VALUES.values[e >> 24], 16);
  line += 4 * static_cast<int>((e >> 5) & 3);
}

// While channel p still has big values and channel q has finished its own, q's quadruple runs
// (one at a time while one fits) go alongside p's pairs, which fill the waits of each other's
// lookups as two channels' pairs do. Each reader reads exactly what it would alone.
__attribute__((always_inline)) inline void DecodeRunsWithPairs(ChannelCodes& q, ChannelCodes& p) {
  const uint32_t* runs = QUAD_RUNS[q.quadSelect].entries;
  MainBitReader rq = q.r;
  MainBitReader rp = p.r;
  int lineQ = q.line;
  for (int k = 0; k < 3; ++k) {
    const int end = p.ends[k];
    if (p.line >= end) continue;
    const HuffmanTable& table = *p.tables[k];
    if (IsTableZero(table)) {
      for (int i = p.line; i < end; ++i) p.q[i] = 0;
      p.line = end;
      continue;
    }
    const uint16_t* dual = DualPairsOf(table);
    for (int i = p.line; i < end; i += 4) {
      rp.Refill();
      if (i + 2 < end) {
        DecodeTwoPairs(rp, table, dual, p.q + i);
      } else {
        DecodePair(rp, table, p.q + i);
      }
      rq.Refill();
      if (RunsFit<1>(q, rq, lineQ)) TakeRun(rq, runs, q.q, lineQ);
    }
    p.line = end;
  }
  q.r = rq;
  q.line = lineQ;
  p.r = rp;
}

// Quadruples until the channel's bits are used; the last one may pass the limit and stays.
__attribute__((always_inline)) inline void DecodeQuadruples(ChannelCodes& c) {
  const uint32_t* runs = QUAD_RUNS[c.quadSelect].entries;
  MainBitReader r = c.r;
  int line = c.line;
  for (;;) {
    r.Refill();
    if (!RunsFit(c, r, line)) break;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) TakeRun(r, runs, c.q, line);
  }
  // Single runs while one fits (a refill leaves at least 56 bits, so two runs a refill).
  for (;;) {
    r.Refill();
    if (!RunsFit<1>(c, r, line)) break;
    TakeRun(r, runs, c.q, line);
    if (!RunsFit<1>(c, r, line)) break;
    TakeRun(r, runs, c.q, line);
  }
  // The rest one quadruple at a time.
  const HuffmanTable& quad = HUFFMAN_TABLES[32 + c.quadSelect];
  for (;;) {
    r.Refill();
    bool more = true;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      if (line >= 576 || static_cast<int>(r.Position() - c.first) >= c.huffmanBits) {
        more = false;
        break;
      }
      const uint32_t e = LookupSignedCode(quad, r.Peek());  // the code and its signs
      r.Skip((e >> 8) & 15);
      std::memcpy(c.q + line, QUAD_VALUES.values[e & 0xFF], 16);
      line += 4;
    }
    if (!more) break;
  }
  c.r = r;
  c.line = line;
}

// The quadruples of two channels, their runs interleaved while both take whole runs.
__attribute__((always_inline)) inline void DecodeQuadruplesBoth(ChannelCodes& a, ChannelCodes& b) {
  const uint32_t* runsA = QUAD_RUNS[a.quadSelect].entries;
  const uint32_t* runsB = QUAD_RUNS[b.quadSelect].entries;
  MainBitReader ra = a.r;
  MainBitReader rb = b.r;
  int lineA = a.line;
  int lineB = b.line;
  for (;;) {
    ra.Refill();
    rb.Refill();
    if (!RunsFit(a, ra, lineA) || !RunsFit(b, rb, lineB)) break;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      TakeRun(ra, runsA, a.q, lineA);
      TakeRun(rb, runsB, b.q, lineB);
    }
  }
  a.r = ra;
  b.r = rb;
  a.line = lineA;
  b.line = lineB;
  DecodeQuadruples(a);
  DecodeQuadruples(b);
}

// The decoded count and zeros after it; returns the bit position of the channel's end (forwards
// over stuffing bits, or back after an overrun, to the start of the next channel).
__attribute__((always_inline)) inline int32_t FinishChannel(DecoderState& state, int ch,
                                                            const ChannelCodes& c) {
  const int decoded = std::min(576, c.line);
  state.decodedLines[ch] = decoded;
  for (int i = decoded; i < 576; ++i) c.q[i] = 0;
  const int64_t end = static_cast<int64_t>(c.first) + c.huffmanBits;
  return static_cast<int32_t>(((end % RING_BITS) + RING_BITS) % RING_BITS);
}

}  // namespace

namespace {

__attribute__((always_inline)) inline void DecodeOne(DecoderState& state, int gr, int ch,
                                                     int part2Bits) {
  ChannelCodes c = PlanChannel(state, gr, ch, static_cast<uint32_t>(state.mainBitPos), part2Bits);
  DecodeBigValues(c);
  DecodeQuadruples(c);
  state.mainBitPos = FinishChannel(state, ch, c);
}

__attribute__((always_inline)) inline void DecodeBoth(DecoderState& state, int gr,
                                                      const int32_t first[2],
                                                      const int part2Bits[2]) {
  ChannelCodes a = PlanChannel(state, gr, 0, static_cast<uint32_t>(first[0]), part2Bits[0]);
  ChannelCodes b = PlanChannel(state, gr, 1, static_cast<uint32_t>(first[1]), part2Bits[1]);
  DecodeBigValuesBoth(a, b);
  // The channel with big values left takes them alongside the other's first quadruple runs.
  if (a.line < a.ends[2] && b.line >= b.ends[2])
    DecodeRunsWithPairs(b, a);
  else if (b.line < b.ends[2] && a.line >= a.ends[2])
    DecodeRunsWithPairs(a, b);
  DecodeQuadruplesBoth(a, b);
  FinishChannel(state, 0, a);
  state.mainBitPos = FinishChannel(state, 1, b);
}

#ifdef PLOVEX_AVX2_FORMS
// BMI2's shifts take the count from any register and leave the flags: the bit cache's shifts
// then need no moves into the count register.
__attribute__((target("avx2,bmi2"))) void DecodeOneAvx2(DecoderState& state, int gr, int ch,
                                                        int part2Bits) {
  DecodeOne(state, gr, ch, part2Bits);
}
__attribute__((target("avx2,bmi2"))) void DecodeBothAvx2(DecoderState& state, int gr,
                                                         const int32_t first[2],
                                                         const int part2Bits[2]) {
  DecodeBoth(state, gr, first, part2Bits);
}
#endif

}  // namespace

void DecodeHuffman(DecoderState& state, int gr, int ch, int part2Bits) {
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2_BMI2) return DecodeOneAvx2(state, gr, ch, part2Bits);
#endif
  DecodeOne(state, gr, ch, part2Bits);
}

void DecodeHuffmanBoth(DecoderState& state, int gr, const int32_t first[2],
                       const int part2Bits[2]) {
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2_BMI2) return DecodeBothAvx2(state, gr, first, part2Bits);
#endif
  DecodeBoth(state, gr, first, part2Bits);
}

}  // namespace plovex
