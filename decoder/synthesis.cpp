#include "decoder/synthesis.h"

#include <bit>
#include <cstring>

#include "decoder/instruction_sets.h"
#include "decoder/synthesis_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef PLOVEX_AVX2_FORMS
#include <immintrin.h>
#endif

namespace plovex {

namespace {

constexpr int SLOTS = 18;

struct alignas(32) DirectTable {
  float w[16][32];
};

// The window is scaled by 16384 and the history holds twice the standard's values, so PCM is
// 32768 times the standard's output sample: the scale of the reference decoder, whose output the
// conformance streams carry (a scale of 32767 leaves loud streams such as l2-fl14 at 93 dB).
constexpr float WINDOW_SCALE = 16384.0f;

constexpr DirectTable MakeDirectTable() {
  DirectTable t{};
  for (int k = 0; k < 16; ++k)
    for (int j = 0; j < 32; ++j) t.w[k][j] = SYNTHESIS_WINDOW[j + 32 * k] * WINDOW_SCALE;
  return t;
}

constexpr DirectTable DIRECT = MakeDirectTable();

// 1 / (2 cos((2k + 1) pi / 2N)): the odd-half factors of the recursive cosine transform.
constexpr float DCT_FACTORS_32[16] = {0.50060302f,  0.505470932f, 0.515447319f, 0.531042576f,
                                      0.553103924f, 0.582934976f, 0.622504115f, 0.674808323f,
                                      0.744536281f, 0.839349627f, 0.972568214f, 1.16943991f,
                                      1.4841646f,   2.05778098f,  3.40760851f,  10.1900082f};
constexpr float DCT_FACTORS_16[8] = {0.502419293f, 0.522498608f, 0.566944063f, 0.646821797f,
                                     0.788154602f, 1.06067765f,  1.72244716f,  5.10114861f};
constexpr float DCT_FACTORS_8[4] = {0.509795606f, 0.601344883f, 0.899976194f, 2.56291556f};
constexpr float DCT_FACTORS_4[2] = {0.541196108f, 1.30656302f};
constexpr float DCT_FACTORS_2[1] = {0.707106769f};

template <int N>
constexpr const float* DctFactors() {
  if constexpr (N == 32) return DCT_FACTORS_32;
  if constexpr (N == 16) return DCT_FACTORS_16;
  if constexpr (N == 8) return DCT_FACTORS_8;
  if constexpr (N == 4) return DCT_FACTORS_4;
  return DCT_FACTORS_2;
}

// The compiler's portable vectors: sixteen, eight or four floats, lowered to whatever the target
// has (an eight-float vector is two SSE registers on plain x86-64). The AVX2 form works on eight
// lanes and the plain form on four, where eight would not fit the sixteen SSE registers; the
// AVX-512 form windows on sixteen and transforms on eight. Every lane is computed in the same
// order whatever the width, so the samples do not depend on the form.
typedef float V16 __attribute__((vector_size(64)));
typedef float V8 __attribute__((vector_size(32)));
typedef int32_t V8i __attribute__((vector_size(32)));
typedef float V4 __attribute__((vector_size(16)));
typedef float V2 __attribute__((vector_size(8)));

template <int W>
struct LanesOf;
template <>
struct LanesOf<16> {
  using V = V16;
};
template <>
struct LanesOf<8> {
  using V = V8;
};
template <>
struct LanesOf<4> {
  using V = V4;
};
template <>
struct LanesOf<2> {
  using V = V2;  // half a group of the plain form
};
template <int W>
using Lanes = typename LanesOf<W>::V;

template <class V = V8>
inline V Load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void Store(float* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// out[m] = sum over k of x[k] cos(m (2k + 1) pi / 2N), for a vector of slots at once (one vector
// per k). Lee's recursion: the even outputs are the half-size transform of x[k] + x[N-1-k], the odd
// ones sums of neighbours of the half-size transform of (x[k] - x[N-1-k]) / (2 cos((2k + 1) pi /
// 2N)). The 18 slots of a call go through it a group of lanes at a time, which keeps more of a
// group's values in registers.
template <int N, class V>
__attribute__((always_inline)) inline void Dct(const V* x, V* out, int stride) {
  constexpr int H = N / 2;
  const float* c = DctFactors<N>();
  if constexpr (N == 2) {
    const float f = c[0];  // a vector times a float: one broadcast, no lane-by-lane build
    out[0] = x[0] + x[1];
    out[stride] = (x[0] - x[1]) * f;
  } else {
    // The even half first, then the odd one from the inputs again: fewer values live at once.
    V e[H], o[H], O[H];
#pragma GCC unroll 16
    for (int k = 0; k < H; ++k) e[k] = x[k] + x[N - 1 - k];
    // The even outputs go straight to their places; the odd ones are sums of neighbours.
    Dct<H>(e, out, 2 * stride);
#pragma GCC unroll 16
    for (int k = 0; k < H; ++k) o[k] = (x[k] - x[N - 1 - k]) * c[k];
    Dct<H>(o, O, 1);
#pragma GCC unroll 16
    for (int r = 0; r < H; ++r) out[(2 * r + 1) * stride] = r + 1 < H ? O[r] + O[r + 1] : O[r];
  }
}

// Dct<32>(x, out, 1) with x[k] = row(k): the first step reads each pair of rows once, where it
// needs them, and takes both their sum and their scaled difference, so the inputs are neither
// copied into an array first nor read twice (a row of eight slots often spans two cache lines).
template <class V, class Rows>
__attribute__((always_inline)) inline void DctOfRows(const Rows& row, V* out) {
  constexpr int N = 32, H = N / 2;
  const float* c = DctFactors<N>();
  V e[H], o[H], O[H];
#pragma GCC unroll 16
  for (int k = 0; k < H; ++k) {
    const V x = row(k), y = row(N - 1 - k);
    e[k] = x + y;
    o[k] = (x - y) * c[k];
  }
  Dct<H>(e, out, 2);
  Dct<H>(o, O, 1);
#pragma GCC unroll 16
  for (int r = 0; r < H; ++r) out[2 * r + 1] = r + 1 < H ? O[r] + O[r + 1] : O[r];
}

// The windowing reads the cosine transform A[0..31] of past slots directly. The standard's
// matrixed values are V[i] = A[16 + i] (i < 16), V[16] = 0, V[i] = -A[48 - i] (17..47) and
// V[i] = -A[i - 48] (48..63); output j takes V[j] from the slots an even number of steps back
// and V[32 + j] from the others. So each (output, tap) pair reads one row of A with a sign,
// and the sign, the factor of two and the window coefficient make one constant. Outputs j and
// 32 - j read the same row.
struct alignas(32) TapTable {
  float coef[32][16];  // [output j][tap k]
  uint8_t row[32][16];
};

constexpr TapTable MakeTapTable() {
  TapTable t{};
  for (int j = 0; j < 32; ++j) {
    for (int k = 0; k < 16; ++k) {
      const float w = 2.0f * DIRECT.w[k][j];
      if ((k & 1) == 0) {
        if (j < 16) {
          t.row[j][k] = static_cast<uint8_t>(16 + j);
          t.coef[j][k] = w;
        } else if (j == 16) {
          t.row[j][k] = 0;  // V[16] = 0: this tap adds nothing
          t.coef[j][k] = 0.0f;
        } else {
          t.row[j][k] = static_cast<uint8_t>(48 - j);
          t.coef[j][k] = -w;
        }
      } else {
        t.row[j][k] = static_cast<uint8_t>(j <= 16 ? 16 - j : j - 16);
        t.coef[j][k] = -w;
      }
    }
  }
  return t;
}

constexpr TapTable TAPS = MakeTapTable();

// Per channel, each of the last 15 slots of the previous call and the 18 of this one (slot t of
// this call at HISTORY_SLOTS + t from the channel's synthesisFirst) is one record: its transform
// A[0..31], then the same values in reverse order, one place on (record[32 + i] = A[32 - i],
// record[32] unused). A tap of eight neighbouring outputs then reads eight neighbouring values of
// one record, forwards or backwards, from a place that is a multiple of eight. The last reversed
// block is written across the first value of the next record, which is written after it; one more
// record behind them takes that of the last slot.
constexpr int HISTORY_SLOTS = 15;
constexpr int REVERSED = 32;
using Record = float[64];
// The history holds two calls' slots behind the 15 kept ones, so the kept records move to the
// front only every second call.
constexpr int HISTORY_RECORDS = HISTORY_SLOTS + 2 * SLOTS;
static_assert(sizeof(Record) * (HISTORY_RECORDS + 1) == sizeof(DecoderState::synthesisHistory[0]));

// Where the even and the odd taps of the block of outputs 8b..8b+7 start in a record. Output 16
// (lane 0 of block 2) has no even taps (it reads the unused value with a factor of zero); that
// lane's value is computed on its own.
struct BlockReads {
  int even, odd;
};
constexpr BlockReads BLOCK_READS[4] = {
    {16, REVERSED + 16}, {24, REVERSED + 24}, {REVERSED, 0}, {REVERSED + 8, 8}};

constexpr bool BlockReadsMatchTaps() {
  for (int j = 0; j < 32; ++j) {
    if (j == 16) continue;
    for (int k = 0; k < 16; ++k) {
      const BlockReads& b = BLOCK_READS[j >> 3];
      const int at = (k & 1 ? b.odd : b.even) + (j & 7);
      const int row = at < REVERSED ? at : (32 - (at - REVERSED)) & 31;
      if (row != TAPS.row[j][k]) return false;
    }
  }
  return true;
}
static_assert(BlockReadsMatchTaps());

// The tap constants of TAPS by block, tap and lane: coef[b][k][l] = TAPS.coef[8b + l][k].
struct alignas(32) BlockTable {
  float coef[4][16][8];
};

constexpr BlockTable MakeBlockTable() {
  BlockTable t{};
  for (int b = 0; b < 4; ++b)
    for (int k = 0; k < 16; ++k)
      for (int l = 0; l < 8; ++l) t.coef[b][k][l] = TAPS.coef[8 * b + l][k];
  return t;
}

constexpr BlockTable BLOCKS = MakeBlockTable();

// The same by pairs of blocks for sixteen lanes: coef[p][k][l] = TAPS.coef[16p + l][k]. The reads
// of blocks 2p and 2p + 1 are neighbours, so sixteen outputs read sixteen neighbouring values.
struct alignas(64) WideBlockTable {
  float coef[2][16][16];
};

constexpr WideBlockTable MakeWideBlockTable() {
  WideBlockTable t{};
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 16; ++k)
      for (int l = 0; l < 16; ++l) t.coef[p][k][l] = TAPS.coef[16 * p + l][k];
  return t;
}

constexpr WideBlockTable WIDE_BLOCKS = MakeWideBlockTable();
static_assert(BLOCK_READS[1].even == BLOCK_READS[0].even + 8 &&
              BLOCK_READS[1].odd == BLOCK_READS[0].odd + 8 &&
              BLOCK_READS[3].even == BLOCK_READS[2].even + 8 &&
              BLOCK_READS[3].odd == BLOCK_READS[2].odd + 8);

typedef int32_t V4i __attribute__((vector_size(16)));

// Clips and rounds (ties to even) a vector of sums: the low 16 bits of each lane are its PCM
// sample, the upper ones are to be dropped. Adding 1.5 * 2^23 to a clipped sum leaves no fraction
// bits, and the float 1.5 * 2^23 + n has the bits 0x4B400000 + n, whose low half is n's: the same
// sample as taking 1.5 * 2^23 away again and converting, without those two operations.
template <class V, class Vi>
__attribute__((always_inline)) inline Vi ToPcmLanes(V x) {
  constexpr V lo = V{} - 32768.0f, hi = V{} + 32767.0f, magic = V{} + 12582912.0f;
  x = x > lo ? x : lo;  // NaN ends up at the low end
  x = x < hi ? x : hi;
  return std::bit_cast<Vi>(x + magic);
}

// Eight rows of eight floats turned around: lane l of out[r] is in[l][r]. Each vector is first
// put together from two half rows (an insertion that takes its half straight from memory), which
// leaves 16 shuffles instead of 24.
[[maybe_unused]] __attribute__((always_inline)) inline void TransposeRows(const float (*in)[8],
                                                                          V8 out[8]) {
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    V8 r[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const V8 a = Load(in[i]), b = Load(in[i + 4]);
      r[i] = h == 0 ? __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11)
                    : __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    }
    const V8 t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const V8 t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const V8 t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const V8 t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    out[4 * h] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    out[4 * h + 1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    out[4 * h + 2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    out[4 * h + 3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  }
}

// The same for four rows of four.
__attribute__((always_inline)) inline void TransposeRows(const float (*in)[4], V4 out[4]) {
  const V4 r0 = Load<V4>(in[0]), r1 = Load<V4>(in[1]), r2 = Load<V4>(in[2]), r3 = Load<V4>(in[3]);
  const V4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
  const V4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
  const V4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
  const V4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
  out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

[[maybe_unused]] __attribute__((always_inline)) inline V8 Reverse(V8 v) {
  return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}
__attribute__((always_inline)) inline V4 Reverse(V4 v) {
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// The records of a group's slots from their transform, W slots to a vector: lanes l < SPLIT go to
// first[l], the others to second[l - SPLIT], each forwards and then reversed; lanes whose place
// in their half is below FROM are left out. Records are written in order, so the value a reversed
// block writes across the next record is overwritten.
template <int W, int SPLIT, int FROM>
__attribute__((always_inline)) inline void StoreRecords(const Lanes<W>* a, float (*first)[64],
                                                        float (*second)[64]) {
  const float(*rows)[W] = reinterpret_cast<const float(*)[W]>(a);
#pragma GCC unroll 8
  for (int b = 0; b < 32 / W; ++b) {
    Lanes<W> t[W];
    TransposeRows(rows + W * b, t);
#pragma GCC unroll 8
    for (int l = 0; l < W; ++l) {
      if (l % SPLIT < FROM) continue;
      float* record = l < SPLIT ? first[l] : second[l - SPLIT];
      Store(record + W * b, t[l]);
      Store(record + REVERSED + 32 - W - W * b + 1, Reverse(t[l]));
    }
  }
}

template <int W>
using HalfLanes = Lanes<W / 2>;

// The slots of one or two channels in lanes: the full groups of W slots of each channel, then one
// group of the remaining slots of every channel: with one channel its last W slots (of which the
// full groups had all but two), with two the last W / 2 of each, the first channel in the low
// lanes.
template <int W, int CHANNELS>
struct Groups {
  static constexpr int FULL = SLOTS / W;           // full groups of a channel
  static constexpr int TAIL_LANES = W / CHANNELS;  // lanes of each channel in the last group
  static constexpr int TAIL = SLOTS - TAIL_LANES;  // the first slot of those
  static constexpr int COUNT = CHANNELS * FULL + 1;
  static_assert(TAIL % 2 == 0 && TAIL_LANES >= SLOTS - FULL * W);
};

// The cosine transform of group g of this call's slots (Groups), stored as their records; A[0] of
// each slot also goes to the channel's row0. The last group (TAIL) has a body of its own, so that
// neither has a branch on the kind of group between its reads.
template <int W, int CHANNELS, bool TAIL>
__attribute__((always_inline)) inline void TransformGroup(const float* const (&input)[CHANNELS],
                                                          int stride,
                                                          Record* const (&records)[CHANNELS],
                                                          float* const (&row0)[CHANNELS], int g) {
  using V = Lanes<W>;
  using G = Groups<W, CHANNELS>;
  const int c = TAIL ? 0 : g / G::FULL, start = TAIL ? G::TAIL : W * (g % G::FULL);
  // Subband sb's slots of the group, read where the transform's first step needs them.
  auto row = [&](int sb) __attribute__((always_inline)) -> V {
    if (!TAIL || CHANNELS == 1) return Load<V>(input[c] + sb * stride + start);
    const HalfLanes<W> lo = Load<HalfLanes<W>>(input[0] + sb * stride + G::TAIL);
    const HalfLanes<W> hi = Load<HalfLanes<W>>(input[CHANNELS - 1] + sb * stride + G::TAIL);
    if constexpr (W == 8)
      return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    else
      return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
  };
  V a[32];
  DctOfRows(row, a);
  // Lanes of slots a full group had already get the same values again.
  if constexpr (!TAIL) {
    Store(row0[c] + HISTORY_SLOTS + start, a[0]);
    StoreRecords<W, W, 0>(a, records[c] + HISTORY_SLOTS + start, nullptr);
  } else {
    for (int h = 0; h < CHANNELS; ++h)
      std::memcpy(row0[h] + HISTORY_SLOTS + G::TAIL,
                  reinterpret_cast<const float*>(&a[0]) + G::TAIL_LANES * h,
                  sizeof(float) * G::TAIL_LANES);
    StoreRecords<W, G::TAIL_LANES, W * G::FULL - G::TAIL>(
        a, records[0] + HISTORY_SLOTS + G::TAIL, records[CHANNELS - 1] + HISTORY_SLOTS + G::TAIL);
  }
}

// The cosine transform of this call's 18 slots of each channel. The loop stays a loop: the code of
// the whole filterbank is then small enough to stay in the processor's instruction caches.
template <int W, int CHANNELS>
__attribute__((always_inline)) inline void Transform(const float* const (&input)[CHANNELS],
                                                     int stride, Record* const (&records)[CHANNELS],
                                                     float* const (&row0)[CHANNELS]) {
  using G = Groups<W, CHANNELS>;
#pragma GCC unroll 1
  for (int g = 0; g < G::COUNT - 1; ++g)
    TransformGroup<W, CHANNELS, false>(input, stride, records, row0, g);
  TransformGroup<W, CHANNELS, true>(input, stride, records, row0, G::COUNT - 1);
}

// Outputs Wq..Wq+W-1 of slots t0..t0+8: sixteen taps each, newest slot first or (DESCENDING)
// oldest first, every lane in the order of its output's sum. Taps go in pairs, one even and one
// odd. Nine slots at a time keep nine sums in registers and load each tap's constants once for
// nine slots (the AVX-512 form took a fifth longer with all 18 slots' sums in its 32 registers).
constexpr int WINDOW_SLOTS = 9;

// A block's tap constants, [tap][lane] with a row of eight or (W 16) sixteen.
template <int W>
__attribute__((always_inline)) inline const float* BlockCoef(int q, int k) {
  if constexpr (W == 16)
    return WIDE_BLOCKS.coef[q][k];
  else
    return BLOCKS.coef[q * W / 8][k] + q * W % 8;
}

template <int W, bool DESCENDING>
__attribute__((always_inline)) inline void WindowBlock(const Record* records, int q, int t0,
                                                       float (*sums)[32]) {
  using V = Lanes<W>;
  // The block of eight and the first lane in it (sixteen lanes start a pair of blocks).
  const int b = q * W / 8, lane = q * W % 8;
  const int first = (DESCENDING ? BLOCK_READS[b].odd : BLOCK_READS[b].even) + lane;
  const int second = (DESCENDING ? BLOCK_READS[b].even : BLOCK_READS[b].odd) + lane;
  const float* newest = records[HISTORY_SLOTS + t0];
  V acc[WINDOW_SLOTS] = {};
#pragma GCC unroll 1
  for (int m = 0; m < 8; ++m) {
    const int k1 = DESCENDING ? 15 - 2 * m : 2 * m;
    const int k2 = DESCENDING ? 14 - 2 * m : 2 * m + 1;
    const V c1 = Load<V>(BlockCoef<W>(q, k1)), c2 = Load<V>(BlockCoef<W>(q, k2));
    const float* p1 = newest - 64 * k1 + first;
    const float* p2 = newest - 64 * k2 + second;
#pragma GCC unroll 8
    for (int i = 0; i < WINDOW_SLOTS; ++i) acc[i] += c1 * Load<V>(p1 + 64 * i);
#pragma GCC unroll 8
    for (int i = 0; i < WINDOW_SLOTS; ++i) acc[i] += c2 * Load<V>(p2 + 64 * i);
  }
#pragma GCC unroll 8
  for (int i = 0; i < WINDOW_SLOTS; ++i) Store(sums[t0 + i] + W * q, acc[i]);
}

// Blocks from..to-1 of W outputs.
template <int W, bool DESCENDING>
__attribute__((always_inline)) inline void WindowBlocks(const Record* records, int from, int to,
                                                        float (*sums)[32]) {
#pragma GCC unroll 1
  for (int q = from; q < to; ++q)
#pragma GCC unroll 1
    for (int t0 = 0; t0 < SLOTS; t0 += WINDOW_SLOTS)
      WindowBlock<W, DESCENDING>(records, q, t0, sums);
}

typedef int16_t V8s __attribute__((vector_size(16)));

typedef int16_t V16s __attribute__((vector_size(32)));
typedef int16_t V4s __attribute__((vector_size(8)));

// Four sums to PCM frames first..first+3, as WritePcm8 does: the plain form's half of it, where
// a selection or a shuffle of eight lanes would be taken apart lane by lane. The other channel's
// halves of the frames are kept by masks.
template <int CHANNEL>
__attribute__((always_inline)) inline void WritePcm4(int16_t* pcm, int first, V4 sums) {
  V4i n = ToPcmLanes<V4, V4i>(sums);
  if constexpr (CHANNEL < 0) {
    const V4s v = __builtin_convertvector(n, V4s);
    std::memcpy(pcm + first, &v, sizeof v);
  } else {
    V4i words;
    std::memcpy(&words, pcm + 2 * first, sizeof words);
    if constexpr (CHANNEL == 0)
      words = (words & ~0xffff) | (n & 0xffff);
    else
      words = (words & 0xffff) | (n << 16);
    std::memcpy(pcm + 2 * first, &words, sizeof words);
  }
}

#if defined(__SSE2__)
// The plain form's PCM of eight sums, four lanes at a time, as 16-bit words: the same samples as
// ToPcmLanes with SSE2's own instructions, which its four-lane vectors need one of each: sums above
// 32767 become 32767 (a NaN stays one), the conversion rounds to the nearest integer, ties to even
// (the processor's rounding, which ToPcmLanes relies on too), and turns a NaN or a sum beyond the
// 32-bit range into the lowest integer, and the saturating pack clips the rest to 16 bits.
__attribute__((always_inline)) inline __m128i PcmWords8(V8 sums) {
  const __m128 hi = _mm_set1_ps(32767.0f);
  const __m128 lo4 = std::bit_cast<__m128>(__builtin_shufflevector(sums, sums, 0, 1, 2, 3));
  const __m128 hi4 = std::bit_cast<__m128>(__builtin_shufflevector(sums, sums, 4, 5, 6, 7));
  // _mm_min_ps(a, b) is a < b ? a : b, so a NaN in b comes out.
  return _mm_packs_epi32(_mm_cvtps_epi32(_mm_min_ps(hi, lo4)),
                         _mm_cvtps_epi32(_mm_min_ps(hi, hi4)));
}
#endif

// Eight sums to PCM frames first..first+7: alone (CHANNEL -1) or in channel CHANNEL of two, where
// the other channel's halves of the frames are kept.
template <int W, int CHANNEL>
__attribute__((always_inline)) inline void WritePcm8(int16_t* pcm, int first, V8 sums) {
#if defined(__SSE2__)
  if constexpr (W == 4 && CHANNEL < 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + first), PcmWords8(sums));
    return;
  }
#endif
  if constexpr (W == 4 && std::endian::native == std::endian::little) {
    WritePcm4<CHANNEL>(pcm, first, __builtin_shufflevector(sums, sums, 0, 1, 2, 3));
    WritePcm4<CHANNEL>(pcm, first + 4, __builtin_shufflevector(sums, sums, 4, 5, 6, 7));
    return;
  }
  V8i n = ToPcmLanes<V8, V8i>(sums);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (CHANNEL < 0) {
      const V8s v = __builtin_convertvector(n, V8s);
      std::memcpy(pcm + first, &v, sizeof v);
    } else {
      // A frame is one 32-bit word, the first channel in its low half: the new samples go to
      // their halves and the words' other halves are blended back in.
      if constexpr (CHANNEL == 1) n <<= 16;
      V16s fresh, words;
      std::memcpy(&fresh, &n, sizeof fresh);
      std::memcpy(&words, pcm + 2 * first, sizeof words);
      if constexpr (CHANNEL == 0) {
        words = __builtin_shufflevector(words, fresh, 16, 1, 18, 3, 20, 5, 22, 7, 24, 9, 26, 11, 28,
                                        13, 30, 15);
      } else {
        words = __builtin_shufflevector(words, fresh, 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12,
                                        29, 14, 31);
      }
      std::memcpy(pcm + 2 * first, &words, sizeof words);
    }
  } else {
    const int stride = CHANNEL < 0 ? 1 : 2, channel = CHANNEL < 0 ? 0 : CHANNEL;
    for (int i = 0; i < 8; ++i) pcm[(first + i) * stride + channel] = static_cast<int16_t>(n[i]);
  }
}

// Eight frames of two channels, first..first+7, from the sums of each.
template <int W>
__attribute__((always_inline)) inline void WritePcmPair8(int16_t* pcm, int first, V8 left,
                                                         V8 right) {
  if constexpr (std::endian::native == std::endian::little) {
    // A frame is one 32-bit word, the first channel in its low half.
#if defined(__SSE2__)
    if constexpr (W == 4) {
      const __m128i l = PcmWords8(left), r = PcmWords8(right);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * first), _mm_unpacklo_epi16(l, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * first + 8), _mm_unpackhi_epi16(l, r));
      return;
    }
#endif
    if constexpr (W == 4) {
      for (int h = 0; h < 2; ++h) {
        const V4i l = ToPcmLanes<V4, V4i>(h ? __builtin_shufflevector(left, left, 4, 5, 6, 7)
                                            : __builtin_shufflevector(left, left, 0, 1, 2, 3));
        const V4i r = ToPcmLanes<V4, V4i>(h ? __builtin_shufflevector(right, right, 4, 5, 6, 7)
                                            : __builtin_shufflevector(right, right, 0, 1, 2, 3));
        const V4i words = (l & 0xffff) | (r << 16);
        std::memcpy(pcm + 2 * (first + 4 * h), &words, sizeof words);
      }
    } else {
      const V8i words = (ToPcmLanes<V8, V8i>(left) & 0xffff) | (ToPcmLanes<V8, V8i>(right) << 16);
      std::memcpy(pcm + 2 * first, &words, sizeof words);
    }
  } else {
    const V8i l = ToPcmLanes<V8, V8i>(left), r = ToPcmLanes<V8, V8i>(right);
    for (int i = 0; i < 8; ++i) {
      pcm[2 * (first + i)] = static_cast<int16_t>(l[i]);
      pcm[2 * (first + i) + 1] = static_cast<int16_t>(r[i]);
    }
  }
}

// The sums of slot t that go to its frames 8b..8b+7: outputs 8b..8b+7 or (HALF) the even outputs
// 16b..16b+14.
template <bool HALF>
__attribute__((always_inline)) inline V8 EightSums(const float (*sums)[32], int t, int b) {
  if constexpr (HALF) {
    const V8 lo = Load(sums[t] + 16 * b), hi = Load(sums[t] + 16 * b + 8);
    return __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
  } else {
    return Load(sums[t] + 8 * b);
  }
}

// The PCM of a call from its sums: every output, or (HALF) the even ones. CHANNEL as WritePcm8,
// or 2 for both channels of a pair, the first from sums and the second from other.
template <int W, int CHANNEL, bool HALF>
__attribute__((always_inline)) inline void WritePcmAtRate(int16_t* pcm, const float (*sums)[32],
                                                          const float (*other)[32]) {
  constexpr int PER_SLOT = HALF ? 16 : 32;
#pragma GCC unroll 1
  for (int t = 0; t < SLOTS; ++t) {
#pragma GCC unroll 4
    for (int b = 0; b < PER_SLOT / 8; ++b) {
      const V8 eight = EightSums<HALF>(sums, t, b);
      if constexpr (CHANNEL == 2)
        WritePcmPair8<W>(pcm, PER_SLOT * t + 8 * b, eight, EightSums<HALF>(other, t, b));
      else
        WritePcm8<W, CHANNEL>(pcm, PER_SLOT * t + 8 * b, eight);
    }
  }
}

#ifdef PLOVEX_AVX2_FORMS
// WritePcmAtRate's samples of one channel alone (CHANNEL -1) or of a pair (2) with AVX2's own
// instructions, as PcmWords8 takes them with SSE2's: the minimum with 32767 (a NaN stays one), the
// conversion, which rounds to the nearest integer, ties to even, and turns a NaN or a sum beyond the
// 32-bit range into the lowest integer, and the saturating pack to 16 bits. The pack puts a pair's
// frames 0..3 and 4..7 in the two halves of a register, each channel's four words together, and a
// shuffle of bytes puts each frame's two words side by side. (A call of its own: an AVX2 body
// cannot be inlined into the shared one that every form inlines.)
__attribute__((target("avx2"), always_inline)) inline __m256i PcmWordsAvx2(V8 sums) {
  return _mm256_cvtps_epi32(_mm256_min_ps(_mm256_set1_ps(32767.0f), std::bit_cast<__m256>(sums)));
}

template <int CHANNEL, bool HALF>
__attribute__((target("avx2"))) void WritePcmAvx2(int16_t* pcm, const float (*sums)[32],
                                                  const float (*other)[32]) {
  constexpr int PER_SLOT = HALF ? 16 : 32;
  const __m256i frames = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0,
                                          1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
#pragma GCC unroll 1
  for (int t = 0; t < SLOTS; ++t) {
#pragma GCC unroll 4
    for (int b = 0; b < PER_SLOT / 8; ++b) {
      const int first = PER_SLOT * t + 8 * b;
      const __m256i l = PcmWordsAvx2(EightSums<HALF>(sums, t, b));
      if constexpr (CHANNEL == 2) {
        const __m256i r = PcmWordsAvx2(EightSums<HALF>(other, t, b));
        const __m256i pair = _mm256_shuffle_epi8(_mm256_packs_epi32(l, r), frames);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pcm + 2 * first), pair);
      } else {
        const __m128i one = _mm_packs_epi32(_mm256_castsi256_si128(l),
                                            _mm256_extracti128_si256(l, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + first), one);
      }
    }
  }
}
#endif

// WritePcmAtRate at the call's rate.
template <int W, int CHANNEL>
__attribute__((always_inline)) inline void WritePcm(int16_t* pcm, bool half,
                                                    const float (*sums)[32],
                                                    const float (*other)[32] = nullptr) {
#ifdef PLOVEX_AVX2_FORMS
  if constexpr (W >= 8 && (CHANNEL == 2 || CHANNEL < 0)) {
    if (half)
      WritePcmAvx2<CHANNEL, true>(pcm, sums, other);
    else
      WritePcmAvx2<CHANNEL, false>(pcm, sums, other);
    return;
  }
#endif
  if (half)
    WritePcmAtRate<W, CHANNEL, true>(pcm, sums, other);
  else
    WritePcmAtRate<W, CHANNEL, false>(pcm, sums, other);
}

// The windowing of one channel's records into its sums.
template <int W>
__attribute__((always_inline)) inline void Window(const Record* records, const float* row0,
                                                  bool direct, float (*sums)[32]) {
  // Outputs below 16 add their taps newest slot first; above 16 the direct form does so too and
  // the folded form adds them oldest first.
  if (direct) {
    WindowBlocks<W, false>(records, 0, 32 / W, sums);
  } else {
    WindowBlocks<W, false>(records, 0, 16 / W, sums);
    WindowBlocks<W, true>(records, 16 / W, 32 / W, sums);
  }
  // Output 16: V[16] = 0 leaves the odd taps, all of row 0, newest slot first.
  V8 a0 = {}, a1 = {}, a2 = {};
  const float* r0 = row0 + HISTORY_SLOTS;
#pragma GCC unroll 8
  for (int k = 1; k < 16; k += 2) {
    const float c = TAPS.coef[16][k];  // one broadcast, no lane-by-lane build
    a0 += c * Load(r0 - k);
    a1 += c * Load(r0 + 8 - k);
    a2 += c * Load(r0 + 16 - k);
  }
  for (int t = 0; t < 8; ++t) {
    sums[t][16] = a0[t];
    sums[8 + t][16] = a1[t];
  }
  sums[16][16] = a2[0];
  sums[17][16] = a2[1];
}

// The filterbank with the transform and the windowing on W lanes, for channel channels[0] alone
// or for both channels (CHANNELS 2, channels {0, 1}).
template <int W, int CHANNELS>
__attribute__((always_inline)) inline void SynthesizeLanes(DecoderState& state,
                                                           const int (&channels)[CHANNELS],
                                                           const float* const (&input)[CHANNELS],
                                                           int rowStride) {
  if (state.latchedQuality != state.lastQuality) {
    state.lastQuality = state.latchedQuality;
    std::memset(state.synthesisHistory, 0, sizeof state.synthesisHistory);
    std::memset(state.synthesisRow0, 0, sizeof state.synthesisRow0);
  }
  const bool half = state.options.halfRate != 0;
  const bool direct = state.latchedQuality != 0 && !half;

  // This call's slots follow the last 15 records; those move to the front first when the slots
  // would not fit behind them.
  Record* records[CHANNELS];
  float* row0[CHANNELS];
  for (int c = 0; c < CHANNELS; ++c) {
    const int ch = channels[c];
    Record* history = state.synthesisHistory[ch];
    int first = state.synthesisFirst[ch];
    if (first > HISTORY_RECORDS - HISTORY_SLOTS - SLOTS || first < 0) {
#pragma GCC unroll 1
      for (int t = 0; t < HISTORY_SLOTS; ++t)
#pragma GCC unroll 8
        for (int i = 0; i < 64; i += 8) Store(history[t] + i, Load(history[first + t] + i));
      first = 0;
    }
    state.synthesisFirst[ch] = first + SLOTS;
    records[c] = history + first;
    row0[c] = state.synthesisRow0[ch];
    std::memcpy(row0[c], row0[c] + SLOTS, sizeof(float) * HISTORY_SLOTS);
  }
  // Sixteen lanes gain nothing in the transform (its turn into records takes as many shuffles
  // and its values no longer stay in registers), so the AVX-512 form transforms on eight.
  Transform<(W > 8 ? 8 : W), CHANNELS>(input, rowStride, records, row0);

  alignas(32) float sums[CHANNELS][SLOTS][32];
#pragma GCC unroll 1
  for (int c = 0; c < CHANNELS; ++c) Window<W>(records[c], row0[c], direct, sums[c]);

  if constexpr (CHANNELS == 2) {
    const int left = state.options.reverseStereo & 1;
    WritePcm<W, 2>(state.pcmGranule, half, sums[left], sums[left ^ 1]);
  } else {
    const int ch = channels[0];
    if (state.channelCount != 2)
      WritePcm<W, -1>(state.pcmGranule, half, sums[0]);
    else if ((ch ^ (state.options.reverseStereo & 1)) == 0)
      WritePcm<W, 0>(state.pcmGranule, half, sums[0]);
    else
      WritePcm<W, 1>(state.pcmGranule, half, sums[0]);
  }
  for (int c = 0; c < CHANNELS; ++c) {
    const int ch = channels[c];
    state.historyIndex[ch] = (state.historyIndex[ch] - SLOTS) & 15;
    state.historyPhase[ch] ^= SLOTS & 1;
  }
}

#ifdef PLOVEX_AVX512_FORMS
__attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw"))) void SynthesizeAvx512(
    DecoderState& state, int ch, const float* input, int rowStride) {
  SynthesizeLanes<16, 1>(state, {ch & 1}, {input}, rowStride);
}
__attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw"))) void SynthesizePairAvx512(
    DecoderState& state, const float* first, const float* second, int rowStride) {
  SynthesizeLanes<16, 2>(state, {0, 1}, {first, second}, rowStride);
}
#endif
#ifdef PLOVEX_AVX2_FORMS
__attribute__((target("avx2"))) void SynthesizeAvx2(DecoderState& state, int ch, const float* input,
                                                    int rowStride) {
  SynthesizeLanes<8, 1>(state, {ch & 1}, {input}, rowStride);
}
__attribute__((target("avx2"))) void SynthesizePairAvx2(DecoderState& state, const float* first,
                                                        const float* second, int rowStride) {
  SynthesizeLanes<8, 2>(state, {0, 1}, {first, second}, rowStride);
}
#endif

}  // namespace

// The AVX-512 form (sixteen lanes) on AVX-512 machines, the AVX2 form (eight lanes) on AVX2
// machines, the plain one (four lanes) elsewhere.
void SynthesizeSlots(DecoderState& state, int ch, const float* input, int rowStride) {
#ifdef PLOVEX_AVX512_FORMS
  if (CPU_HAS_AVX512) return SynthesizeAvx512(state, ch, input, rowStride);
#endif
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2) return SynthesizeAvx2(state, ch, input, rowStride);
#endif
  SynthesizeLanes<4, 1>(state, {ch & 1}, {input}, rowStride);
}

void SynthesizePair(DecoderState& state, const float* first, const float* second, int rowStride) {
#ifdef PLOVEX_AVX512_FORMS
  if (CPU_HAS_AVX512) return SynthesizePairAvx512(state, first, second, rowStride);
#endif
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2) return SynthesizePairAvx2(state, first, second, rowStride);
#endif
  SynthesizeLanes<4, 2>(state, {0, 1}, {first, second}, rowStride);
}

void Synthesize(DecoderState& state, int ch) {
  SynthesizeSlots(state, ch, state.synthesisInput[0], SLOTS);
}

}  // namespace plovex
