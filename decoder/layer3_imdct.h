// Layer III IMDCT with windowing, overlap-add and frequency inversion (hybrid synthesis).
#pragma once

#include "decoder/decoder_state.h"

namespace plovex {

// The three long windows, the short window and the transform cosines.
void InitImdctTables(DecoderState& state);

// A whole granule of channel ch: subbands 0 and 1 with lowType, subbands 2 to transformed - 1
// with blockType, and the overlap passed on in the others.
void ImdctChannel(DecoderState& state, int lowType, int blockType, int transformed, int ch);

}  // namespace plovex
