// Layer III frame decoding: side information, the reservoir, and per granule the chain
// scale factors -> Huffman -> stereo -> hooks -> alias reduction -> IMDCT -> synthesis -> output.
#pragma once

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"

namespace plovex {

// Builds the power table and the IMDCT windows and cosines once.
void InitLayer3Tables(DecoderState& state);

// Decodes one frame whose header has been read (and CRC word skipped). frameNumber is not used.
// Returns 0 (decoded, or stored while priming) or -1 (the input ends inside the frame).
int DecodeLayer3Frame(DecoderState& state, const FrameHeader& header, int frameNumber);

}  // namespace plovex
