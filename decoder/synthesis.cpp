#include "decoder/synthesis.h"

#include <cstring>

#include "decoder/synthesis_window.h"

namespace plovex {

namespace {

constexpr int SLOTS = 18;

struct DirectTable {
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

// The folded form's window: the window is antisymmetric about its centre, D[512 - n] = -D[n]
// for every n that is not a multiple of 64, so outputs 17..31 reuse the coefficients of outputs
// 15..1 with the taps in reverse order and alternating signs. Row m, column j (1..15) holds the
// coefficient of the slot 15 - m steps back for output 32 - j.
struct FoldedTable {
  float w[16][16];
};

constexpr FoldedTable MakeFoldedTable() {
  FoldedTable t{};
  for (int m = 0; m < 16; ++m)
    for (int j = 0; j < 16; ++j) t.w[m][j] = (m & 1) ? DIRECT.w[m][j] : -DIRECT.w[m][j];
  return t;
}

constexpr FoldedTable FOLDED = MakeFoldedTable();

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

// out[m] = sum over k of x[k] cos(m (2k + 1) pi / 2N), for all 18 slots side by side (the slot is
// the inner index, so every step is a plain loop over 18 floats). Lee's recursion: the even
// outputs are the half-size transform of x[k] + x[N-1-k], the odd ones sums of neighbours of the
// half-size transform of (x[k] - x[N-1-k]) / (2 cos((2k + 1) pi / 2N)).
template <int N>
inline void Dct(const float (*x)[SLOTS], float (*out)[SLOTS]) {
  constexpr int H = N / 2;
  const float* c = DctFactors<N>();
  if constexpr (N == 2) {
    for (int t = 0; t < SLOTS; ++t) {
      const float a = x[0][t], b = x[1][t];
      out[0][t] = a + b;
      out[1][t] = (a - b) * c[0];
    }
  } else {
    float e[H][SLOTS], o[H][SLOTS], E[H][SLOTS], O[H][SLOTS];
    for (int k = 0; k < H; ++k) {
      for (int t = 0; t < SLOTS; ++t) {
        const float a = x[k][t], b = x[N - 1 - k][t];
        e[k][t] = a + b;
        o[k][t] = (a - b) * c[k];
      }
    }
    Dct<H>(e, E);
    Dct<H>(o, O);
    for (int r = 0; r < H; ++r) {
      for (int t = 0; t < SLOTS; ++t) {
        out[2 * r][t] = E[r][t];
        out[2 * r + 1][t] = r + 1 < H ? O[r][t] + O[r + 1][t] : O[r][t];
      }
    }
  }
}

// One history row: twice the standard's V[0..63], built from the cosine transform A[0..31] with
// V[i] = A[16 + i] (i < 16), V[16] = 0, V[i] = -A[48 - i] (17..47), V[i] = -A[i - 48] (48..63).
inline void StoreRow(float* row, const float (*a)[SLOTS], int t) {
  for (int i = 0; i < 16; ++i) row[i] = 2.0f * a[16 + i][t];
  row[16] = 0.0f;
  for (int i = 17; i < 48; ++i) row[i] = -2.0f * a[48 - i][t];
  for (int i = 48; i < 64; ++i) row[i] = -2.0f * a[i - 48][t];
}

inline void WriteSamples(int16_t* out, int stride, const float* s, int count) {
  for (int i = 0; i < count; ++i) out[i * stride] = ToPcm16(s[i]);
}

// S_j = sum over k of window[k][j] * U_k[j], U_k being the slot k steps back: its first half
// for even k, its second half for odd k.
inline void WindowDirect(float (*ring)[64], int idx, float* s) {
  float acc[32] = {};
  for (int k = 0; k < 16; ++k) {
    const float* u = ring[(idx + k) & 15] + (k & 1) * 32;
    const float* w = DIRECT.w[k];
    for (int j = 0; j < 32; ++j) acc[j] += w[j] * u[j];
  }
  std::memcpy(s, acc, sizeof acc);
}

// Outputs 0..15 as in the direct form; output 16 from its eight non-zero taps; outputs 17..31
// from the coefficients of outputs 15..1, oldest slot first.
inline void WindowFolded(float (*ring)[64], int idx, float* s) {
  float p[16] = {};
  float q[16] = {};
  float mid = 0.0f;
  for (int k = 0; k < 16; ++k) {
    const float* u = ring[(idx + k) & 15] + (k & 1) * 32;
    const float* w = DIRECT.w[k];
    for (int j = 0; j < 16; ++j) p[j] += w[j] * u[j];
    if (k & 1) mid += w[16] * u[16];
  }
  for (int m = 0; m < 16; ++m) {
    const int k = 15 - m;
    const float* u = ring[(idx + k) & 15] + (k & 1) * 32;
    const float* w = FOLDED.w[m];
    for (int j = 0; j < 16; ++j) q[j] += w[j] * u[j];
  }
  for (int j = 0; j < 16; ++j) s[j] = p[j];
  s[16] = mid;
  for (int j = 17; j < 32; ++j) s[j] = q[32 - j];
}

}  // namespace

void Synthesize(DecoderState& state, int ch) {
  ch &= 1;
  if (state.latchedQuality != state.lastQuality) {
    state.lastQuality = state.latchedQuality;
    std::memset(state.synthesisHistory, 0, sizeof state.synthesisHistory);
  }
  const bool half = state.options.halfRate != 0;
  const bool direct = state.latchedQuality != 0 && !half;

  alignas(32) float a[32][SLOTS];
  Dct<32>(state.synthesisInput, a);

  float(*ring)[64] = reinterpret_cast<float(*)[64]>(&state.synthesisHistory[ch][0][0][0]);
  int idx = state.historyIndex[ch];
  int phase = state.historyPhase[ch];
  const int stride = state.channelCount == 2 ? 2 : 1;
  int16_t* out = state.pcmGranule + (stride == 2 ? (ch ^ (state.options.reverseStereo & 1)) : 0);
  const int perSlot = half ? 16 : 32;

  for (int t = 0; t < SLOTS; ++t) {
    StoreRow(ring[idx], a, t);
    alignas(32) float s[32];
    if (direct) {
      WindowDirect(ring, idx, s);
    } else {
      WindowFolded(ring, idx, s);
    }
    if (half) {
      for (int i = 0; i < 16; ++i) s[i] = s[2 * i];
    }
    WriteSamples(out + t * perSlot * stride, stride, s, perSlot);
    idx = (idx - 1) & 15;
    phase ^= 1;
  }
  state.historyIndex[ch] = idx;
  state.historyPhase[ch] = phase;
}

}  // namespace plovex
