#include "engine/pcm_spectrum.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace plovex {

namespace {

constexpr int N = 1024;
// A Layer III granule's lines run from 0 to half the rate, as the 512 bins do.
constexpr int LINES = 576;
// Bins to the decoder's line values: the window's gain (N / 4 for a sine) taken out, then the
// scale at which a tone reads as loud in the analyzer as the same tone in an MP3 (measured: a
// half-scale 1 kHz tone peaks at 0.43 in both).
constexpr float SCALE = 4.0f / N * 2.8e-5f;

struct Tables {
  float window[N];
  std::complex<float> twiddle[N / 2];
  int reversed[N];
  Tables() {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < N; ++i)
      window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * pi * i / N));
    for (int i = 0; i < N / 2; ++i)
      twiddle[i] = std::polar(1.0f, static_cast<float>(-2 * pi * i / N));
    for (int i = 0; i < N; ++i) {
      int r = 0;
      for (int b = 1, x = i; b < N; b <<= 1, x >>= 1) r = (r << 1) | (x & 1);
      reversed[i] = r;
    }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

void Transform(const float* in, float* lines) {
  const Tables& t = T();
  std::complex<float> a[N];
  for (int i = 0; i < N; ++i) a[t.reversed[i]] = in[i] * t.window[i];
  for (int len = 2; len <= N; len <<= 1) {
    const int step = N / len;
    for (int i = 0; i < N; i += len) {
      for (int k = 0; k < len / 2; ++k) {
        const std::complex<float> w = t.twiddle[k * step] * a[i + k + len / 2];
        a[i + k + len / 2] = a[i + k] - w;
        a[i + k] += w;
      }
    }
  }
  for (int l = 0; l < LINES; ++l) {
    const float at = static_cast<float>(l) * (N / 2) / LINES;
    const int b = static_cast<int>(at);
    const float f = at - static_cast<float>(b);
    const float m0 = std::abs(a[b]);
    const float m1 = b + 1 < N / 2 ? std::abs(a[b + 1]) : m0;
    lines[l] = (m0 + (m1 - m0) * f) * SCALE;
  }
}

}  // namespace

void PcmSpectrum(PcmSpectrumState& s, const int16_t* pcm, int frames, int channels,
                 float out[2][576]) {
  if (frames > LINES) frames = LINES;
  const int n = channels == 2 ? 2 : 1;
  for (int c = 0; c < n; ++c) {
    float* h = s.history[c];
    std::memmove(h, h + frames, sizeof(float) * (N - frames));
    for (int f = 0; f < frames; ++f) h[N - frames + f] = pcm[f * n + c];
    Transform(h, out[c]);
  }
  if (n == 1) std::memcpy(out[1], out[0], sizeof(float) * LINES);
}

}  // namespace plovex
