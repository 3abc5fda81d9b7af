// Finding MPEG audio frame headers in the input window, the header bit reader and the CRC skip.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"

namespace plovex {

// Rejections one search may make before it gives up (about 64 KB of input).
inline constexpr int32_t HEADER_SEARCH_BUDGET = 65532;

// Searches for a valid header from readPos and, with lookahead > 0, confirms it by finding that
// many further headers of the same id, layer and sampling frequency. Returns HEADER_OK,
// HEADER_FREE_FORMAT, HEADER_NOT_FOUND or HEADER_NEED_DATA; out is filled only for the first two.
int FindFrameHeader(DecoderState& state, FrameHeader& out, int lookahead);

// The next n bits (1..25) of the header buffer, most significant first.
uint32_t ReadHeaderBits(DecoderState& state, int n);

// Consumes the 16-bit CRC word after a protected frame's header (never verified) and leaves the
// header buffer's bit position at 16, so the side information read starts after it.
void SkipCrcWord(DecoderState& state);

// Sets or clears inSync and tells the play-state indicator through hooks.syncChanged.
void SetInSync(DecoderState& state, int inSync);

}  // namespace plovex
