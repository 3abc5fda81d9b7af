#include "decoder/synthesis.h"

#include <bit>
#include <cstring>

#include "decoder/instruction_sets.h"
#include "decoder/synthesis_window.h"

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

// The compiler's portable vectors: eight floats, lowered to whatever the target has (two SSE
// registers on plain x86-64). Every lane is computed in the same order whatever the width, so
// the samples do not depend on the instruction set.
typedef float V8 __attribute__((vector_size(32)));
typedef int32_t V8i __attribute__((vector_size(32)));

inline V8 Load(const float* p) {
  V8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, V8 v) {
  std::memcpy(p, &v, sizeof v);
}
inline V8 Splat(float x) {
  return V8{x, x, x, x, x, x, x, x};
}

// out[m] = sum over k of x[k] cos(m (2k + 1) pi / 2N), for eight slots at once (one vector per
// k). Lee's recursion: the even outputs are the half-size transform of x[k] + x[N-1-k], the odd
// ones sums of neighbours of the half-size transform of (x[k] - x[N-1-k]) / (2 cos((2k + 1) pi /
// 2N)). The 18 slots of a call go through it as three groups of eight lanes, one group at a
// time, which keeps more of a group's values in registers.
template <int N>
__attribute__((always_inline)) inline void Dct(const V8* x, V8* out, int stride) {
  constexpr int H = N / 2;
  const float* c = DctFactors<N>();
  if constexpr (N == 2) {
    const float f = c[0];  // a vector times a float: one broadcast, no lane-by-lane build
    out[0] = x[0] + x[1];
    out[stride] = (x[0] - x[1]) * f;
  } else {
    V8 e[H], o[H], O[H];
    for (int k = 0; k < H; ++k) {
      const V8 a = x[k], b = x[N - 1 - k];
      e[k] = a + b;
      o[k] = (a - b) * c[k];
    }
    // The even outputs go straight to their places; the odd ones are sums of neighbours.
    Dct<H>(e, out, 2 * stride);
    Dct<H>(o, O, 1);
    for (int r = 0; r < H; ++r) out[(2 * r + 1) * stride] = r + 1 < H ? O[r] + O[r + 1] : O[r];
  }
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

// The transform values of the last 15 slots of the previous call (the history) and of the 18
// slots of this one, oldest first, per row of A: slot t of this call is at HISTORY_SLOTS + t.
constexpr int HISTORY_SLOTS = 15;
using TimeRows = float[32][40];

// Rounds (ties to even), clips and converts eight sums.
__attribute__((always_inline)) inline V8i ToPcmLanes(V8 x) {
  const V8 lo = Splat(-32768.0f), hi = Splat(32767.0f), magic = Splat(12582912.0f);
  x = x > lo ? x : lo;  // NaN ends up at the low end
  x = x < hi ? x : hi;
  x = (x + magic) - magic;
  return __builtin_convertvector(x, V8i);
}

// Eight vectors turned around: lane l of out[r] is lane r of in[l].
__attribute__((always_inline)) inline void Transpose8(const V8 in[8], V8 out[8]) {
  V8 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(in[i], in[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(in[i], in[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    out[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    out[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

typedef int16_t V8s __attribute__((vector_size(16)));
typedef uint32_t V8u __attribute__((vector_size(32)));

// The PCM of a whole call: sums[o] holds output o (0..perSlot-1) of the 18 slots side by side,
// and goes to frame perSlot * t + o, in channel `channel` of two (stride 2) or alone. Eight
// outputs of a slot are turned into one vector and written together; with two channels the
// other channel's halves of the frames are kept.
__attribute__((always_inline)) inline void WritePcm(int16_t* pcm, int stride, int channel,
                                                    int perSlot, const float (*sums)[24]) {
  for (int block = 0; block < perSlot; block += 8) {
    for (int first = 0; first < 24; first += 8) {
      V8 rows[8], slots[8];
      for (int r = 0; r < 8; ++r) rows[r] = Load(sums[block + r] + first);
      Transpose8(rows, slots);
      const int count = first == 16 ? SLOTS - 16 : 8;
      for (int l = 0; l < count; ++l) {
        const V8i n = ToPcmLanes(slots[l]);
        const int frame = perSlot * (first + l) + block;
        if constexpr (std::endian::native == std::endian::little) {
          if (stride == 1) {
            const V8s v = __builtin_convertvector(n, V8s);
            std::memcpy(pcm + frame, &v, sizeof v);
          } else {
            // A frame is one 32-bit word: the first channel in its low half.
            const V8u keep = channel ? V8u{} + 0x0000FFFFu : V8u{} + 0xFFFF0000u;
            V8u words;
            std::memcpy(&words, pcm + 2 * frame, sizeof words);
            words =
                (words & keep) | ((reinterpret_cast<const V8u&>(n) & 0xFFFFu) << (16 * channel));
            std::memcpy(pcm + 2 * frame, &words, sizeof words);
          }
        } else {
          for (int i = 0; i < 8; ++i) {
            pcm[(frame + i) * stride + channel] = static_cast<int16_t>(n[i]);
          }
        }
      }
    }
  }
}

// Taps k = first, first + step, ... (16 of them or, with step 2, 8) of output j, in that order.
template <int FIRST, int STEP, bool DESCENDING>
inline void Accumulate(const TimeRows& rows, int j, V8 acc[3]) {
  constexpr int COUNT = (16 - FIRST + STEP - 1) / STEP;
  V8 a0 = {}, a1 = {}, a2 = {};
  const float* coef = TAPS.coef[j];
  // Every even tap of an output reads one row and every odd tap another.
  const float* even = &rows[TAPS.row[j][0]][HISTORY_SLOTS];
  const float* odd = &rows[TAPS.row[j][1]][HISTORY_SLOTS];
#pragma GCC unroll 16
  for (int n = 0; n < COUNT; ++n) {
    const int k = DESCENDING ? 15 - n : FIRST + STEP * n;
    const V8 c = Splat(coef[k]);
    const float* r = (k & 1 ? odd : even) - k;
    a0 += c * Load(r);
    a1 += c * Load(r + 8);
    a2 += c * Load(r + 16);
  }
  acc[0] = a0;
  acc[1] = a1;
  acc[2] = a2;
}

}  // namespace

// One build for plain x86-64 and one for AVX2 machines, chosen when the program loads.
PLOVEX_CLONES
void Synthesize(DecoderState& state, int ch) {
  ch &= 1;
  if (state.latchedQuality != state.lastQuality) {
    state.lastQuality = state.latchedQuality;
    std::memset(state.synthesisHistory, 0, sizeof state.synthesisHistory);
  }
  const bool half = state.options.halfRate != 0;
  const bool direct = state.latchedQuality != 0 && !half;

  // Each row keeps the last 15 slots, oldest first; this call's slots follow them.
  auto& rows = state.synthesisHistory[ch];
  for (int m = 0; m < 32; ++m) {
    float* r = rows[m];
    const V8 h0 = Load(r + SLOTS), h1 = Load(r + SLOTS + 8);
    Store(r, h0);
    Store(r + 8, h1);
  }
  for (int group = 0; group < 3; ++group) {
    V8 x[32];
    for (int sb = 0; sb < 32; ++sb) {
      const float* in = state.synthesisInput[sb];
      x[sb] = group < 2 ? Load(in + 8 * group) : V8{in[16], in[17], 0, 0, 0, 0, 0, 0};
    }
    V8 a[32];
    Dct<32>(x, a, 1);
    for (int m = 0; m < 32; ++m) Store(rows[m] + HISTORY_SLOTS + 8 * group, a[m]);
  }

  const int stride = state.channelCount == 2 ? 2 : 1;
  const int channel = stride == 2 ? (ch ^ (state.options.reverseStereo & 1)) : 0;
  const int perSlot = half ? 16 : 32;
  const int step = half ? 2 : 1;

  alignas(32) float sums[32][24];
  for (int j = 0; j < 32; j += step) {
    V8 acc[3] = {};
    if (j == 16) {
      Accumulate<1, 2, false>(rows, j, acc);  // V[16] = 0 leaves the odd taps only
    } else if (j < 16 || direct) {
      Accumulate<0, 1, false>(rows, j, acc);  // newest slot first
    } else {
      Accumulate<0, 1, true>(rows, j, acc);  // the folded form: oldest slot first
    }
    float* o = sums[half ? j >> 1 : j];
    for (int l = 0; l < 3; ++l) Store(o + 8 * l, acc[l]);
  }
  WritePcm(state.pcmGranule, stride, channel, perSlot, sums);
  state.historyIndex[ch] = (state.historyIndex[ch] - SLOTS) & 15;
  state.historyPhase[ch] ^= SLOTS & 1;
}

}  // namespace plovex
