// Layer II frame decoding (ISO/IEC 11172-3 and the lower sampling frequencies of 13818-3).
#pragma once

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"
#include "decoder/layer2_tables.h"

namespace plovex {

// Decodes one Layer II frame whose header was just read (and whose CRC word, if any, was
// skipped): 1152 PCM frames, handed on as two granules of 576. 0: decoded; -1: the input window
// ends inside the frame and nothing was decoded. frameNumber is not used.
int DecodeLayer2Frame(DecoderState& state, const FrameHeader& header, int frameNumber);

// The bit allocation table for a header, or nullptr when the combination of sampling frequency
// and per-channel bitrate selects none (such a frame decodes as silence).
const Layer2AllocTable* SelectLayer2Table(const FrameHeader& header);

}  // namespace plovex
