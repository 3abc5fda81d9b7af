/*
 * Shapes the sound by multiplying decoder values in place before synthesis. Each call multiplies
 * again, so a granule or Layer II frame must pass through once.
 */
#include "eq/equalizer.h"

#include <algorithm>

#include "decoder/decoder_state.h"

namespace plovex {

// Lower rates push the edges up, and the cap keeps them inside the 576 lines: at 22050 Hz edge 308
// becomes 616, held at 576.
void EqLineEdges(int sampleRate, int edges[12]) {
  for (int k = 0; k < 12; ++k) {
    const double e = static_cast<double>(EQ_EDGES[k]) / sampleRate * 44100.0;
    edges[k] = std::min(576, static_cast<int>(e));
  }
}

void ApplyEqualizer(DecoderState& state, const EqSettings& eq, int sampleRate, int layout,
                    float extraGain) {
  if (sampleRate <= 0) return;
  int edges[12];
  EqLineEdges(sampleRate, edges);
  auto gain = [](uint8_t v) { return EQ_GAIN[std::min<int>(v, 63)]; };
  const float preamp = gain(eq.eqPreamp) * extraGain;
  const int channels = std::clamp<int>(state.channelCount, 1, 2);
  float g = gain(eq.eqBands[0]) * preamp;
  for (int k = 0; k <= 10; ++k) {
    const float target = gain(eq.eqBands[std::min(k, 9)]) * preamp;
    const int from = edges[k];
    const int n = edges[k + 1] - from;
    // Skips bands emptied by the cap and the trailing zero edges.
    if (n <= 0) continue;
    const float step = (target - g) / static_cast<float>(n);
    for (int i = from; i < from + n; ++i) {
      if (layout == 3) {
        for (int c = 0; c < channels; ++c) state.spectrum[c][i] *= g;
      } else {
        const int sb = i / 18;
        const int slot = i % 18;
        for (int c = 0; c < channels; ++c) {
          state.layer2Samples[c][sb][slot] *= g;
          state.layer2Samples[c][sb][slot + 18] *= g;
        }
      }
      g = g + step;
    }
  }
}

void ScaleDecoderValues(DecoderState& state, int layout, float gain) {
  const int channels = std::clamp<int>(state.channelCount, 1, 2);
  for (int c = 0; c < channels; ++c) {
    // Walks the 32 subbands of 36 slots as one flat run.
    float* v = layout == 3 ? state.spectrum[c] : &state.layer2Samples[c][0][0];
    const int n = layout == 3 ? 576 : 32 * 36;
    for (int i = 0; i < n; ++i) v[i] *= gain;
  }
}

}  // namespace plovex
