// Layer III frame decoding.
#pragma once

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"

namespace plovex {

// Decodes one Layer III frame whose header was just read (and whose CRC word, if any, was
// skipped). 0: decoded and handed on (or stored while priming); -1: the input window ends inside
// the frame and nothing was decoded.
int DecodeLayer3Frame(DecoderState& state, const FrameHeader& header, int frameNumber);

}  // namespace plovex
