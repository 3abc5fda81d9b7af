#include "decoder/frame_sync.h"

#include <cstring>

namespace plovex {

namespace {

int32_t BytesLeft(const InputWindow& in) {
  return static_cast<int32_t>(in.start + in.length - in.readPos);
}

// Moves the four-byte window on by one byte. False when no byte is left to take in.
bool SlideWindow(DecoderState& state) {
  InputWindow& in = *state.input;
  uint8_t* b = state.headerBuffer;
  b[0] = b[1];
  b[1] = b[2];
  b[2] = b[3];
  if (BytesLeft(in) < 1) return false;
  b[3] = *in.readPos++;
  state.headerBitPos = 0;
  return true;
}

void LoseSync(DecoderState& state) {
  if (state.inSync) SetInSync(state, 0);
}

// An 11172-3 / 13818-3 header, or the extension's, which is Layer III only and at most 64 kbit/s.
bool IsValidHeader(const FrameHeader& h) {
  if (h.layer == 0 || h.bitrateIndex == 15 || h.samplingFrequency == 3) return false;
  if (h.syncLowBit == 0 && (h.id != 0 || h.layer != 1 || h.bitrateIndex > 8)) return false;
  return true;
}

void ReadFields(DecoderState& state, FrameHeader& h) {
  h.syncLowBit = ReadHeaderBits(state, 1);
  h.id = ReadHeaderBits(state, 1);
  h.layer = ReadHeaderBits(state, 2);
  h.protectionBit = ReadHeaderBits(state, 1);
  h.bitrateIndex = ReadHeaderBits(state, 4);
  h.samplingFrequency = ReadHeaderBits(state, 2);
  h.paddingBit = ReadHeaderBits(state, 1);
  h.privateBit = ReadHeaderBits(state, 1);
  h.mode = ReadHeaderBits(state, 2);
  h.modeExtension = ReadHeaderBits(state, 2);
  if (h.mode == 0) h.modeExtension = 0;
  h.copyrightBit = ReadHeaderBits(state, 1);
  h.originalBit = ReadHeaderBits(state, 1);
  h.emphasis = ReadHeaderBits(state, 2);
}

// The first free-format header an outermost confirming search met, and where it ended.
struct FreeFormatSeen {
  bool seen = false;
  FrameHeader header;
  const uint8_t* end = nullptr;
};

int Search(DecoderState& state, FrameHeader& out, int lookahead, FreeFormatSeen* freeFormat) {
  InputWindow& in = *state.input;
  state.headerBitPos = 0;
  int32_t budget = HEADER_SEARCH_BUDGET;

  if (BytesLeft(in) < 4) return HEADER_NEED_DATA;
  std::memcpy(state.headerBuffer, in.readPos, 4);
  in.readPos += 4;

  for (;;) {
    if (ReadHeaderBits(state, 11) != 0x7FF) {
      if (!SlideWindow(state)) return HEADER_NEED_DATA;
      if (budget == 0) return HEADER_NOT_FOUND;
      --budget;
      LoseSync(state);
      continue;
    }
    FrameHeader h;
    ReadFields(state, h);
    if (!IsValidHeader(h)) {
      if (budget == 0) return HEADER_NOT_FOUND;
      --budget;
      if (!SlideWindow(state)) return HEADER_NEED_DATA;
      continue;
    }

    if (lookahead <= 0) {
      out = h;
      if (h.bitrateIndex == 0) return HEADER_FREE_FORMAT;
      if (!state.inSync) SetInSync(state, 1);
      return HEADER_OK;
    }

    // Confirm: the next frame must begin where this one ends (or a little further on).
    uint8_t savedBuffer[sizeof state.headerBuffer];
    std::memcpy(savedBuffer, state.headerBuffer, sizeof savedBuffer);
    const int32_t savedBitPos = state.headerBitPos;
    const uint8_t* savedReadPos = in.readPos;

    const uint8_t* headerStart = in.readPos - 4;
    const int64_t nextOffset = (headerStart - in.start) + int64_t{FrameLength(h)} + h.paddingBit;
    int nested = HEADER_NEED_DATA;
    FrameHeader next;
    if (nextOffset <= in.length) {
      in.readPos = in.start + nextOffset;
      nested = FindFrameHeader(state, next, lookahead - 1);
    }

    in.readPos = savedReadPos;
    std::memcpy(state.headerBuffer, savedBuffer, sizeof savedBuffer);
    state.headerBitPos = savedBitPos;

    if (nested == HEADER_OK && next.id == h.id && next.layer == h.layer &&
        next.samplingFrequency == h.samplingFrequency) {
      out = h;
      return h.bitrateIndex == 0 ? HEADER_FREE_FORMAT : HEADER_OK;
    }
    if (lookahead != state.outermostLookahead) {
      return h.bitrateIndex == 0 ? HEADER_FREE_FORMAT : HEADER_NOT_FOUND;
    }
    // A free-format frame states no length, so its confirmation can only answer that it found
    // free format again. The search goes on as for any unconfirmed header, but remembers the
    // first such header: if nothing better turns up it is reported (see FindFrameHeader).
    if (h.bitrateIndex == 0 && nested == HEADER_FREE_FORMAT && freeFormat && !freeFormat->seen) {
      freeFormat->seen = true;
      freeFormat->header = h;
      freeFormat->end = savedReadPos;
    }
    // Lost sync: go on from the byte after the rejected header's first byte. The window still
    // holds the header's four bytes, so sliding once does exactly that.
    if (!SlideWindow(state)) return HEADER_NEED_DATA;
    if (budget == 0) return HEADER_NOT_FOUND;
    --budget;
    LoseSync(state);
  }
}

}  // namespace

void SetInSync(DecoderState& state, int inSync) {
  state.inSync = inSync;
  if (state.hooks.syncChanged) state.hooks.syncChanged(state.hooks.context, inSync);
}

int FindFrameHeader(DecoderState& state, FrameHeader& out, int lookahead) {
  const bool outermost = state.searchDepth == 0;
  if (outermost) state.outermostLookahead = lookahead;
  FreeFormatSeen freeFormat;
  ++state.searchDepth;
  int result = Search(state, out, lookahead, outermost && lookahead > 0 ? &freeFormat : nullptr);
  --state.searchDepth;
  // A confirming search that found no confirmed header but did meet a free-format stream says
  // so, with readPos just past that header, so that the stream is refused as free format rather
  // than as no MPEG audio at all.
  if (freeFormat.seen && (result == HEADER_NOT_FOUND || result == HEADER_NEED_DATA)) {
    out = freeFormat.header;
    state.input->readPos = freeFormat.end;
    result = HEADER_FREE_FORMAT;
  }
  return result;
}

uint32_t ReadHeaderBits(DecoderState& state, int n) {
  const int32_t pos = state.headerBitPos;
  const int32_t byte = pos >> 3;
  state.headerBitPos = pos + n;
  // The buffer holds 32 bytes and three of slack; a read that would start past them yields 0.
  if (byte < 0 || byte > 31 || n <= 0) return 0;
  const uint8_t* b = state.headerBuffer + byte;
  const uint32_t word =
      (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return (word << (pos & 7)) >> (32 - n);
}

void SkipCrcWord(DecoderState& state) {
  InputWindow& in = *state.input;
  state.headerBitPos = 0;
  if (BytesLeft(in) >= 2) {
    state.headerBuffer[0] = in.readPos[0];
    state.headerBuffer[1] = in.readPos[1];
    in.readPos += 2;
  }
  state.headerBitPos = 16;
}

}  // namespace plovex
