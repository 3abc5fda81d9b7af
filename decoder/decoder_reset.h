// The decoder reset used when a stream is opened, at a seek and when sync is lost.
#pragma once

#include "decoder/decoder_state.h"

namespace plovex {

// Clears the working buffers and restarts reservoir priming. The reservoir's bytes survive; its
// fill index returns to 0 only with clearReservoir (at open and at a seek). Layer2Samples, the
// options, hooks and input are left alone.
void ResetDecoder(DecoderState& state, bool clearReservoir);

}  // namespace plovex
