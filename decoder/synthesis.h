// The polyphase synthesis filterbank: 18 time slots of 32 subband samples of one channel become
// 576 PCM frames (288 at half rate) in PcmGranule.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"

namespace plovex {

// Runs the filterbank over SynthesisInput for channel ch (0 or 1) and writes that channel's
// samples into PcmGranule: frame f at element f with channelCount 1, else at 2f + (ch ^
// reverseStereo). The direct form is used when the latched quality flag is set and the rate is
// full, the folded form otherwise; a change of the quality flag clears the history of both
// channels first.
void Synthesize(DecoderState& state, int ch);

// Synthesize with the 18 slots of subband sb read from input[sb * stride + t] instead of
// SynthesisInput, which is left as it was.
void SynthesizeSlots(DecoderState& state, int ch, const float* input, int stride);

// SynthesizeSlots for both channels of a stereo granule at once (channelCount 2): channel 0 from
// first, channel 1 from second, the same samples as two calls give. Slots of the two channels
// share the lanes of the transform where one channel would leave lanes empty.
void SynthesizePair(DecoderState& state, const float* first, const float* second, int stride);

// 16-bit PCM from a synthesis sum: rounded to the nearest integer (ties to even), clipped.
inline int16_t ToPcm16(float s) {
  s = s > -32768.0f ? s : -32768.0f;  // NaN ends up here too
  s = s < 32767.0f ? s : 32767.0f;
  // Adding 1.5 * 2^23 leaves no fraction bits, so the FPU's round-to-nearest-even does the work.
  const float rounded = (s + 12582912.0f) - 12582912.0f;
  return static_cast<int16_t>(static_cast<int32_t>(rounded));
}

}  // namespace plovex
