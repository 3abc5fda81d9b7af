// Layer III side information.
#pragma once

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"

namespace plovex {

// Bytes of side information after the header (and CRC word): 17 or 32 for MPEG-1, 9 or 17 for the
// lower sampling frequencies, by channel count.
int SideInfoBytes(const FrameHeader& header);

// Copies the side information bytes at readPos into the header buffer (when the input holds them)
// and reads SideInfo from it.
void ReadSideInfo(DecoderState& state, const FrameHeader& header);

}  // namespace plovex
