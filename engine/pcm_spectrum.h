// The spectrum the analyzer, the level meter and the visualization plug-ins read, for a source
// that gives samples rather than MPEG's spectral lines: a Hann-windowed 1024-point transform of
// the last 1024 frames, its 512 magnitudes spread over the 576 lines of a Layer III granule and
// scaled to that granule's values.
#pragma once

#include <cstdint>

namespace plovex {

struct PcmSpectrumState {
  float history[2][1024] = {};  // the last 1024 frames of each channel, the newest last
};

// Takes `frames` (up to 576) new frames of `channels` interleaved samples and writes each
// channel's 576 lines into out[c] (channel 1 copies channel 0 for mono).
void PcmSpectrum(PcmSpectrumState& s, const int16_t* pcm, int frames, int channels,
                 float out[2][576]);

}  // namespace plovex
