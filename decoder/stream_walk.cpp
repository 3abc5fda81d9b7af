#include "decoder/stream_walk.h"

#include <cstring>

#include "decoder/decoder_reset.h"
#include "decoder/decoder_tables.h"
#include "decoder/frame_sync.h"
#include "decoder/layer2.h"
#include "decoder/layer3_frame.h"

namespace plovex {

namespace {

constexpr int OPENING_SEARCHES = 10;
constexpr int OPENING_LOOKAHEAD = 3;
constexpr int32_t RESYNC_BUDGET = 64;

bool Playable(const FrameHeader& h) {
  if (h.layer < 1 || h.layer > 3 || h.id < 0 || h.id > 1 || h.bitrateIndex < 0 ||
      h.bitrateIndex > 14 || h.samplingFrequency < 0 || h.samplingFrequency > 2) {
    return false;
  }
  return SampleRate(h) != 0 && BitrateKbps(h) != 0 && h.layer != 3;
}

void LoseStep(DecoderState& state) {
  state.inSync = 0;
  ResetDecoder(state, false);
}

// After the opening search: a tag frame in first place is recorded and stepped over when a frame
// of the same stream (the same id, layer and sampling frequency bits) starts right after it;
// otherwise the walk stays as it is.
void StepOverTagFrame(DecoderState& state, StreamWalk& walk) {
  InputWindow& in = walk.window;
  const uint8_t* const frame = in.readPos - 4;
  const uint8_t* const end = in.start + in.length;
  VbrHeader vbr;
  if (!ReadVbrHeader(frame, end - frame, walk.header, &vbr)) return;
  const uint8_t* const next = frame + vbr.frameBytes;
  if (end - next < 4 || next[0] != 0xFF || (next[1] & 0xFE) != (frame[1] & 0xFE) ||
      (next[2] & 0x0C) != (frame[2] & 0x0C)) {
    return;
  }
  const uint8_t* const searchFrom = in.readPos;
  uint8_t savedBuffer[sizeof state.headerBuffer];
  std::memcpy(savedBuffer, state.headerBuffer, sizeof savedBuffer);
  const int32_t savedBitPos = state.headerBitPos;
  in.readPos = next;
  FrameHeader h;
  if (FindFrameHeader(state, h, 0) == HEADER_OK && in.readPos == next + 4) {
    walk.vbr = vbr;
    walk.vbrFrameOffset = static_cast<int32_t>(frame - in.start);
    walk.header = h;
    walk.firstHeader = h;
    return;
  }
  in.readPos = searchFrom;
  std::memcpy(state.headerBuffer, savedBuffer, sizeof savedBuffer);
  state.headerBitPos = savedBitPos;
}

}  // namespace

const char* WalkRefusalMessage(int refusal) {
  switch (refusal) {
    case WALK_REFUSED_LAYER1:
      return "Error: layer 1 MPEG files not supported";
    case WALK_REFUSED_FREE_FORMAT:
      return "Error: freeform MPEG files not supported";
    case WALK_REFUSED_NOT_MPEG:
      return "Error: not a valid MPEG file";
    default:
      return "";
  }
}

int OpenStreamWalk(DecoderState& state, StreamWalk& walk, const uint8_t* data, int32_t length) {
  InitDecoderTables();
  walk = StreamWalk{};
  walk.window.start = data;
  walk.window.length = length;
  walk.window.readPos = data;
  state.input = &walk.window;
  state.inSync = 1;
  ResetDecoder(state, true);
  state.channelCount = 0;

  for (int i = 0; i < OPENING_SEARCHES; ++i) {
    const int result = FindFrameHeader(state, walk.header, OPENING_LOOKAHEAD);
    if (i == 0) walk.firstSearchResult = result;
    if (result == HEADER_OK) break;
  }
  if (!Playable(walk.header)) {
    if (walk.header.layer == 3) return WALK_REFUSED_LAYER1;
    if (walk.firstSearchResult == HEADER_FREE_FORMAT) return WALK_REFUSED_FREE_FORMAT;
    return WALK_REFUSED_NOT_MPEG;
  }
  walk.firstHeader = walk.header;
  StepOverTagFrame(state, walk);
  return WALK_OPENED;
}

void ApplyWalkSettings(DecoderState& state, const StreamWalk& walk, const WalkSettings& settings) {
  const bool singleChannel = walk.firstHeader.mode == 3;
  state.options.reverseStereo = !singleChannel && settings.channelMode == 2;
  state.options.downmixMono = !singleChannel && settings.channelMode == 1;
  state.options.halfRate = settings.halfRate != 0;
  state.options.outChannels = singleChannel || state.options.downmixMono ? 1 : 2;
}

int32_t WalkOutputChannels(const DecoderState& state) {
  return state.options.outChannels;
}

int32_t WalkOutputRate(const DecoderState& state, const StreamWalk& walk) {
  return SampleRate(walk.firstHeader) / (state.options.halfRate ? 2 : 1);
}

int WalkStep(DecoderState& state, StreamWalk& walk) {
  InputWindow& in = walk.window;
  const uint8_t* const stepStart = in.readPos;
  walk.bitrateChanged = 0;

  if (state.inSync) {
    if (walk.header.protectionBit == 0) SkipCrcWord(state);
    const int result = walk.firstHeader.layer == 1
                           ? DecodeLayer3Frame(state, walk.header, walk.frameCounter)
                           : DecodeLayer2Frame(state, walk.header, walk.frameCounter);
    if (result < 0) {
      if (in.readPos - in.start > 8) in.readPos = stepStart - 4;
      LoseStep(state);
      return 5;
    }
    ++walk.frameCounter;
  }

  if (in.readPos >= in.start + in.length) {
    LoseStep(state);
    return 5;
  }

  const int32_t previousBitrate = walk.header.bitrateIndex;
  const uint8_t* const searchStart = in.readPos;
  const int result = FindFrameHeader(state, walk.header, 0);
  const FrameHeader& h = walk.header;
  const FrameHeader& first = walk.firstHeader;
  if (result == HEADER_OK && h.samplingFrequency == first.samplingFrequency &&
      h.layer == first.layer && h.id == first.id) {
    walk.bitrateChanged = h.bitrateIndex != previousBitrate;
    walk.resyncBudget = RESYNC_BUDGET;
    state.inSync = 1;
    return 0;
  }
  if (in.readPos >= in.start + in.length) {
    in.readPos = searchStart;
    LoseStep(state);
    return 5;
  }
  if (walk.resyncBudget == 0) {
    walk.resyncBudget = RESYNC_BUDGET;
    return 1;
  }
  --walk.resyncBudget;
  state.inSync = 0;
  return 0;
}

}  // namespace plovex
