#include "eq/pcm_equalizer.h"

#include <algorithm>
#include <cmath>

#include "eq/equalizer.h"

namespace plovex {

namespace {

constexpr double PI = 3.14159265358979323846;
// The frequency of line l of a 44.1 kHz granule of 576 lines.
constexpr double LINE_HZ = 44100.0 / 1152.0;
// The peaking filters' Q: about an octave wide.
constexpr double PEAK_Q = 1.41;
constexpr double SHELF_SLOPE = 1.0;
constexpr int FIT_ROUNDS = 40;
// Each round corrects by this part of what is missed (a full correction can swing).
constexpr double FIT_STEP = 0.6;

double Db(double factor) {
  return 20.0 * std::log10(factor);
}

double SliderGain(uint8_t v) {
  return EQ_GAIN[std::min<int>(v, 63)];
}

// The anchors of the bands that take part at `rate`: each band's frequency, the last clipped
// to half the rate. Returns their count.
int Anchors(int rate, double hz[PCM_EQ_FILTERS]) {
  const double nyquist = rate / 2.0;
  int n = 0;
  for (int i = 0; i < PCM_EQ_FILTERS; ++i) {
    const double f = EQ_EDGES[i + 1] * LINE_HZ;
    hz[n++] = std::min(f, nyquist);
    if (f >= nyquist) break;
  }
  return n;
}

}  // namespace

PcmEqBands PcmEqBandsOf(const EqSettings& eq) {
  PcmEqBands b;
  for (int i = 0; i < 10; ++i) b.bands[static_cast<size_t>(i)] = eq.eqBands[i];
  b.preamp = eq.eqPreamp;
  return b;
}

double MpegEqGainAt(const PcmEqBands& bands, int sampleRate, double hz) {
  double anchor[PCM_EQ_FILTERS];
  const int n = Anchors(sampleRate, anchor);
  if (hz <= anchor[0]) return SliderGain(bands.bands[0]);
  for (int i = 1; i < n; ++i) {
    if (hz <= anchor[i]) {
      const double t = (hz - anchor[i - 1]) / (anchor[i] - anchor[i - 1]);
      const double a = SliderGain(bands.bands[static_cast<size_t>(i - 1)]);
      const double b = SliderGain(bands.bands[static_cast<size_t>(i)]);
      return a + (b - a) * t;
    }
  }
  return SliderGain(bands.bands[static_cast<size_t>(n - 1)]);
}

void PcmEqualizer::Configure(const PcmEqBands& bands, int sampleRate) {
  if (sampleRate <= 0 || (count_ > 0 && bands == last_ && sampleRate == lastRate_)) return;
  last_ = bands;
  lastRate_ = sampleRate;
  rate_ = sampleRate;
  preamp_ = static_cast<float>(SliderGain(bands.preamp));
  double anchor[PCM_EQ_FILTERS];
  count_ = Anchors(sampleRate, anchor);
  double target[PCM_EQ_FILTERS], gainDb[PCM_EQ_FILTERS], center[PCM_EQ_FILTERS];
  // What all the bands share is a flat gain; the filters make only the rest, which keeps their
  // ripple between anchors small.
  double shared = 0;
  for (int i = 0; i < count_; ++i) shared += Db(SliderGain(bands.bands[static_cast<size_t>(i)]));
  shared /= count_;
  flat_ = static_cast<float>(std::pow(10.0, shared / 20.0));
  for (int i = 0; i < count_; ++i) {
    target[i] = Db(SliderGain(bands.bands[static_cast<size_t>(i)])) - shared;
    gainDb[i] = target[i];
    center[i] = anchor[i];
  }
  // The shelves turn over between their anchor and the next one in (or the one before).
  center[0] = count_ > 1 ? std::sqrt(anchor[0] * anchor[1]) : anchor[0];
  if (count_ > 1) center[count_ - 1] = std::sqrt(anchor[count_ - 2] * anchor[count_ - 1]);
  // The last anchor may lie at half the rate, where every filter's response is taken just
  // below it.
  const double probeTop = std::min(anchor[count_ - 1], rate_ / 2.0 * 0.98);
  auto make = [&](int i) {
    const double w = 2 * PI * std::min(center[i], rate_ * 0.49) / rate_;
    const double a = std::pow(10.0, gainDb[i] / 40.0);
    const double cw = std::cos(w), sw = std::sin(w);
    Biquad q;
    double b0, b1, b2, a0, a1, a2;
    const bool lowShelf = i == 0 && count_ > 1;
    const bool highShelf = i == count_ - 1 && count_ > 1;
    if (lowShelf || highShelf) {
      const double alpha = sw / 2 * std::sqrt((a + 1 / a) * (1 / SHELF_SLOPE - 1) + 2);
      const double s = 2 * std::sqrt(a) * alpha;
      if (lowShelf) {
        b0 = a * ((a + 1) - (a - 1) * cw + s);
        b1 = 2 * a * ((a - 1) - (a + 1) * cw);
        b2 = a * ((a + 1) - (a - 1) * cw - s);
        a0 = (a + 1) + (a - 1) * cw + s;
        a1 = -2 * ((a - 1) + (a + 1) * cw);
        a2 = (a + 1) + (a - 1) * cw - s;
      } else {
        b0 = a * ((a + 1) + (a - 1) * cw + s);
        b1 = -2 * a * ((a - 1) + (a + 1) * cw);
        b2 = a * ((a + 1) + (a - 1) * cw - s);
        a0 = (a + 1) - (a - 1) * cw + s;
        a1 = 2 * ((a - 1) - (a + 1) * cw);
        a2 = (a + 1) - (a - 1) * cw - s;
      }
    } else {
      const double alpha = sw / (2 * PEAK_Q);
      b0 = 1 + alpha * a;
      b1 = -2 * cw;
      b2 = 1 - alpha * a;
      a0 = 1 + alpha / a;
      a1 = -2 * cw;
      a2 = 1 - alpha / a;
    }
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    filters_[static_cast<size_t>(i)] = q;
  };
  for (int round = 0; round < FIT_ROUNDS; ++round) {
    for (int i = 0; i < count_; ++i) make(i);
    double miss[PCM_EQ_FILTERS];
    for (int i = 0; i < count_; ++i) {
      const double probe = i == count_ - 1 ? probeTop : anchor[i];
      miss[i] = target[i] - Db(ResponseAt(probe) / flat_);
    }
    for (int i = 0; i < count_; ++i) gainDb[i] += FIT_STEP * miss[i];
  }
  for (int i = 0; i < count_; ++i) make(i);
}

double PcmEqualizer::ResponseAt(double hz) const {
  const double w = 2 * PI * hz / rate_;
  double g = 1.0;
  for (int i = 0; i < count_; ++i) {
    const Biquad& q = filters_[static_cast<size_t>(i)];
    // |B(e^jw)| / |A(e^jw)|.
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    const double br = q.b0 + q.b1 * c1 + q.b2 * c2, bi = -(q.b1 * s1 + q.b2 * s2);
    const double ar = 1 + q.a1 * c1 + q.a2 * c2, ai = -(q.a1 * s1 + q.a2 * s2);
    g *= std::sqrt((br * br + bi * bi) / (ar * ar + ai * ai));
  }
  return g * flat_;
}

void PcmEqualizer::Process(float* pcm, int frames, int channels, float extraGain) {
  const float gain = preamp_ * flat_ * extraGain;
  for (int c = 0; c < channels && c < 2; ++c) {
    for (int f = 0; f < frames; ++f) {
      double x = pcm[f * channels + c];
      for (int i = 0; i < count_; ++i) {
        const Biquad& q = filters_[static_cast<size_t>(i)];
        double* z = state_[c][i];
        // Transposed direct form II.
        const double y = q.b0 * x + z[0];
        z[0] = q.b1 * x - q.a1 * y + z[1];
        z[1] = q.b2 * x - q.a2 * y;
        x = y;
      }
      pcm[f * channels + c] = static_cast<float>(x) * gain;
    }
  }
}

void PcmEqualizer::Reset() {
  for (auto& channel : state_)
    for (auto& filter : channel) filter[0] = filter[1] = 0;
}

}  // namespace plovex
