#include "decoder/layer3_imdct.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "decoder/instruction_sets.h"

namespace plovex {

namespace {

constexpr double PI = 3.14159265358979323846;

// The 36-point IMDCT has only 18 independent outputs: y[17 - i] = -y[i] for i = 0..8 and
// y[35 - j] = y[18 + j] for j = 0..8; call t[0..8] = y[0..8] and t[9..17] = y[18..26]. The
// columns of the cosine table hold t[1..8], t[10..17], t[0] and t[9] in that order, so the
// windowing reads t[1..8] and t[10..17] as whole vectors, forwards and backwards. The short
// 12-point transform likewise has y[5 - i] = -y[i] and y[17 - i] = y[i]: columns 0..2 give
// y[0..2], columns 3..5 give y[6..8].
inline int LongOutputIndex(int m) {
  const int t = m < 8 ? m + 1 : m < 16 ? m + 2 : m == 16 ? 0 : 9;
  return t < 9 ? t : 18 + (t - 9);
}
inline int ShortOutputIndex(int m) {
  return m < 3 ? m : 6 + (m - 3);
}

inline int WindowRow(int blockType) {
  return blockType == 3 ? 2 : blockType;
}

// The compiler's portable vectors of four and eight floats (one AVX register or two SSE ones for
// eight); the compiler keeps the order of the additions, so results do not depend on the target.
typedef float Vec4 __attribute__((vector_size(16)));
typedef float Vec8 __attribute__((vector_size(32)));
inline Vec4 Splat(float v) {
  return Vec4{v, v, v, v};
}
inline Vec4 Load4(const float* p) {
  Vec4 v;
  __builtin_memcpy(&v, p, sizeof(v));
  return v;
}
inline Vec8 Load8(const float* p) {
  Vec8 v;
  __builtin_memcpy(&v, p, sizeof(v));
  return v;
}
inline void Store4(float* p, Vec4 v) {
  __builtin_memcpy(p, &v, sizeof(v));
}
inline void Store8(float* p, Vec8 v) {
  __builtin_memcpy(p, &v, sizeof(v));
}
typedef int32_t Vec8i __attribute__((vector_size(32)));
inline Vec8 Reverse(Vec8 v) {
  return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

}  // namespace

void InitImdctTables(DecoderState& state) {
  // The angles are taken at single precision, the sines in extended precision.
  const long double a36 = static_cast<long double>(static_cast<float>(PI / 36.0));
  const long double a12 = static_cast<long double>(static_cast<float>(PI / 12.0));
  for (int i = 0; i < 36; ++i) {
    const float normal = static_cast<float>(std::sin((i + 0.5L) * a36));
    state.imdctWindows[0][i] = normal;
    float start;
    float stop;
    if (i < 18) {
      start = normal;
    } else if (i < 24) {
      start = 1.0f;
    } else if (i < 30) {
      start = static_cast<float>(std::sin((i - 17.5L) * a12));
    } else {
      start = 0.0f;
    }
    if (i < 6) {
      stop = 0.0f;
    } else if (i < 12) {
      stop = static_cast<float>(std::sin((i - 5.5L) * a12));
    } else if (i < 18) {
      stop = 1.0f;
    } else {
      stop = normal;
    }
    state.imdctWindows[1][i] = start;
    state.imdctWindows[2][i] = stop;
  }
  for (int i = 0; i < 12; ++i) {
    state.shortWindow[i] = static_cast<float>(std::sin((i + 0.5L) * a12));
  }
  for (int k = 0; k < 18; ++k) {
    for (int m = 0; m < 20; ++m) {
      state.imdctLongCos[k][m] =
          m < 18 ? static_cast<float>(
                       std::cos(PI / 72.0 * (2 * LongOutputIndex(m) + 19) * (2 * k + 1)))
                 : 0.0f;
    }
  }
  for (int k = 0; k < 6; ++k) {
    for (int m = 0; m < 8; ++m) {
      state.imdctShortCos[k][m] =
          m < 6 ? static_cast<float>(
                      std::cos(PI / 24.0 * (2 * ShortOutputIndex(m) + 7) * (2 * k + 1)))
                : 0.0f;
    }
  }
}

namespace {

// The long transform's sums of N neighbouring subbands side by side: each subband's sums take
// the same products in the same order as alone, and the N independent chains of additions keep
// the processor busy while each waits on its previous sum. WIDE is the AVX2 form: eight lanes a
// register, 16 of them, room for four subbands' sums. The plain x86-64 form has 16 registers of
// four lanes: it keeps each subband's sums in five of them, two subbands at a time, and
// broadcasts each input to four lanes only (a broadcast to eight goes through memory there).
template <bool WIDE, int N>
__attribute__((always_inline)) inline void LongSums(const DecoderState& state, const float* x,
                                                    Vec8* a, Vec8* b, Vec4* c) {
  if constexpr (WIDE) {
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      a[j] = Vec8{};
      b[j] = Vec8{};
      c[j] = Vec4{};
    }
    for (int k = 0; k < 18; ++k) {
      const float* column = state.imdctLongCos[k];
      const Vec8 c0 = Load8(column);
      const Vec8 c1 = Load8(column + 8);
      const Vec4 c2 = Load4(column + 16);
#pragma GCC unroll 4
      for (int j = 0; j < N; ++j) {
        // One broadcast of the input serves all three: its low half is the four-lane one.
        const float xv = x[18 * j + k];
        const Vec8 xk = Vec8{xv, xv, xv, xv, xv, xv, xv, xv};
        a[j] += xk * c0;
        b[j] += xk * c1;
        c[j] += __builtin_shufflevector(xk, xk, 0, 1, 2, 3) * c2;
      }
    }
  } else {
    Vec4 s[N][5];
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
#pragma GCC unroll 5
      for (int q = 0; q < 5; ++q) s[j][q] = Vec4{};
    }
    for (int k = 0; k < 18; ++k) {
      const float* column = state.imdctLongCos[k];
#pragma GCC unroll 4
      for (int j = 0; j < N; ++j) {
        const Vec4 xk = Splat(x[18 * j + k]);
#pragma GCC unroll 5
        for (int q = 0; q < 5; ++q) s[j][q] += xk * Load4(column + 4 * q);
      }
    }
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      a[j] = __builtin_shufflevector(s[j][0], s[j][1], 0, 1, 2, 3, 4, 5, 6, 7);
      b[j] = __builtin_shufflevector(s[j][2], s[j][3], 0, 1, 2, 3, 4, 5, 6, 7);
      c[j] = s[j][4];
    }
  }
}

// Windows the long transform's sums of subband sb, adds the stored overlap and keeps the new one.
__attribute__((always_inline)) inline void WindowLong(DecoderState& state, int blockType, int sb,
                                                      int ch, Vec8 a, Vec8 b, Vec4 c) {
  float* overlap = state.overlapBuffer[ch][sb];
  float* out = state.synthesisInput[sb];
  const float* win = state.imdctWindows[WindowRow(blockType)];
  // out[i] = t[i] win[i] + overlap[i] and out[17 - i] = -t[i] win[17 - i] + overlap[17 - i]
  // (i = 0..8); the new overlap is t[9 + j] win[18 + j] at j and t[9 + j] win[35 - j] at
  // 17 - j. Odd subbands invert every other output.
  constexpr int32_t SIGN = INT32_MIN;
  const Vec8i invert = (sb & 1) ? Vec8i{SIGN, 0, SIGN, 0, SIGN, 0, SIGN, 0} : Vec8i{};
  auto flip = [&](Vec8 v) { return std::bit_cast<Vec8>(std::bit_cast<Vec8i>(v) ^ invert); };
  const float out0 = c[0] * win[0] + overlap[0];
  const float out17 = overlap[17] - c[0] * win[17];
  const Vec8 low = a * Load8(win + 1) + Load8(overlap + 1);
  const Vec8 high = Load8(overlap + 9) - Reverse(a) * Load8(win + 9);
  Store8(out + 1, flip(low));
  Store8(out + 9, flip(high));
  out[0] = out0;
  out[17] = (sb & 1) ? -out17 : out17;
  const float next0 = c[1] * win[18];
  const float next17 = c[1] * win[35];
  Store8(overlap + 1, b * Load8(win + 19));
  Store8(overlap + 9, Reverse(b) * Load8(win + 27));
  overlap[0] = next0;
  overlap[17] = next17;
}

template <bool WIDE>
__attribute__((always_inline)) inline void TransformSubband(DecoderState& state, int blockType,
                                                            int sb, int ch) {
  if (blockType != 2) {
    // 18 inputs times the 18 independent outputs (two padding columns), eight, eight and four
    // at a time: a = t[1..8], b = t[10..17], c = t[0], t[9].
    Vec8 a, b;
    Vec4 c;
    LongSums<WIDE, 1>(state, state.spectrum[ch] + 18 * sb, &a, &b, &c);
    WindowLong(state, blockType, sb, ch, a, b, c);
    return;
  }
  const float* x = state.spectrum[ch] + 18 * sb;
  float* overlap = state.overlapBuffer[ch][sb];
  float* out = state.synthesisInput[sb];
  // Three windows of six values, each giving 12 samples, placed at 6, 12 and 18 of a 36 block.
  alignas(16) float block[36] = {};
  const float* sw = state.shortWindow;
  for (int w = 0; w < 3; ++w) {
    Vec4 t0{}, t1{};
    for (int k = 0; k < 6; ++k) {
      const Vec4 xk = Splat(x[6 * w + k]);
      const float* c = state.imdctShortCos[k];
      t0 += xk * Load4(c);
      t1 += xk * Load4(c + 4);
    }
    alignas(16) float t[8];
    Store4(t, t0);
    Store4(t + 4, t1);
    float* b = block + 6 + 6 * w;
    for (int i = 0; i < 3; ++i) {
      b[i] += t[i] * sw[i];
      b[5 - i] += -t[i] * sw[5 - i];
      b[6 + i] += t[3 + i] * sw[6 + i];
      b[11 - i] += t[3 + i] * sw[11 - i];
    }
  }
  for (int i = 0; i < 18; ++i) {
    out[i] = block[i] + overlap[i];
    overlap[i] = block[18 + i];
  }
  if (sb & 1) {
    for (int i = 1; i < 18; i += 2) out[i] = -out[i];
  }
}

// Long subbands [begin, end) of one block type, GROUP at a time.
template <bool WIDE>
__attribute__((always_inline)) inline void TransformLongRun(DecoderState& state, int blockType,
                                                            int begin, int end, int ch) {
  constexpr int GROUP = WIDE ? 4 : 2;
  int sb = begin;
  for (; sb + GROUP <= end; sb += GROUP) {
    Vec8 a[GROUP], b[GROUP];
    Vec4 c[GROUP];
    LongSums<WIDE, GROUP>(state, state.spectrum[ch] + 18 * sb, a, b, c);
#pragma GCC unroll 4
    for (int j = 0; j < GROUP; ++j) WindowLong(state, blockType, sb + j, ch, a[j], b[j], c[j]);
  }
  for (; sb < end; ++sb) TransformSubband<WIDE>(state, blockType, sb, ch);
}

__attribute__((always_inline)) inline void PassSubband(DecoderState& state, int sb, int ch) {
  float* overlap = state.overlapBuffer[ch][sb];
  float* out = state.synthesisInput[sb];
  // Odd subbands invert every other output: the sign bits of lanes 1, 3, 5 and 7.
  constexpr int32_t SIGN = INT32_MIN;
  const Vec8i invert = (sb & 1) ? Vec8i{0, SIGN, 0, SIGN, 0, SIGN, 0, SIGN} : Vec8i{};
  for (int i = 0; i < 16; i += 8) {
    Store8(out + i, std::bit_cast<Vec8>(std::bit_cast<Vec8i>(Load8(overlap + i)) ^ invert));
    Store8(overlap + i, Vec8{});
  }
  out[16] = overlap[16];
  out[17] = (sb & 1) ? -overlap[17] : overlap[17];
  overlap[16] = 0.0f;
  overlap[17] = 0.0f;
}

template <bool WIDE>
__attribute__((always_inline)) inline void TransformChannel(DecoderState& state, int lowType,
                                                            int blockType, int transformed,
                                                            int ch) {
  if (lowType == blockType && blockType != 2) {
    TransformLongRun<WIDE>(state, blockType, 0, transformed < 2 ? 2 : transformed, ch);
  } else {
    TransformSubband<WIDE>(state, lowType, 0, ch);
    TransformSubband<WIDE>(state, lowType, 1, ch);
    if (blockType != 2) {
      TransformLongRun<WIDE>(state, blockType, 2, transformed, ch);
    } else {
      for (int sb = 2; sb < transformed; ++sb) TransformSubband<WIDE>(state, blockType, sb, ch);
    }
  }
  for (int sb = transformed < 2 ? 2 : transformed; sb < 32; ++sb) PassSubband(state, sb, ch);
}

#ifdef PLOVEX_AVX2_FORMS
__attribute__((target("avx2"))) void TransformChannelAvx2(DecoderState& state, int lowType,
                                                          int blockType, int transformed, int ch) {
  TransformChannel<true>(state, lowType, blockType, transformed, ch);
}
#endif

}  // namespace

void ImdctSubband(DecoderState& state, int blockType, int sb, int ch) {
  TransformSubband<false>(state, blockType, sb, ch);
}

void PassOverlap(DecoderState& state, int sb, int ch) {
  PassSubband(state, sb, ch);
}

// The AVX2 form on AVX2 machines, the plain one elsewhere.
void ImdctChannel(DecoderState& state, int lowType, int blockType, int transformed, int ch) {
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2) return TransformChannelAvx2(state, lowType, blockType, transformed, ch);
#endif
  TransformChannel<false>(state, lowType, blockType, transformed, ch);
}

}  // namespace plovex
