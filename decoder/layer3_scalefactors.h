// Layer III scale factors of MPEG-1 and of the lower sampling frequencies.
#pragma once

#include "decoder/decoder_state.h"

namespace plovex {

// Reads one channel's scale factors of granule gr (0 at the lower sampling frequencies) for the
// frame in state.header from the reservoir; returns the number of bits read. For the intensity
// channel at the lower sampling frequencies it also records the intensity limits.
int ReadScaleFactors(DecoderState& state, int gr, int ch);

}  // namespace plovex
