// Walking a whole MPEG audio stream in memory as the player does: the opening search with its
// refusals, then frame by frame with sync recovery. Used by plovex-decode and the tests, and
// shared with the engine's decode loop so both give the same samples.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"
#include "decoder/vbr_header.h"

namespace plovex {

// The stereo setting: 0 "Stereo", 1 "Mono (Downmix)", 2 "Reverse Stereo".
struct WalkSettings {
  int32_t channelMode = 0;
  int32_t halfRate = 0;
};

// The frame state of one walk.
struct StreamWalk {
  InputWindow window;
  FrameHeader header;       // the header of the frame decoded next
  FrameHeader firstHeader;  // fixes id, layer and sampling frequency for the whole stream
  int32_t resyncBudget = 64;
  int32_t frameCounter = 0;
  int32_t firstSearchResult = 0;  // the first opening search's result
  int32_t bitrateChanged = 0;     // set by WalkStep when the new header's bitrate index changed
  VbrHeader vbr;                  // the tag frame's header, when the stream opens with one
  int32_t vbrFrameOffset = 0;     // where the tag frame starts, from window.start
};

enum : int {
  WALK_OPENED = 0,
  WALK_REFUSED_LAYER1 = 1,
  WALK_REFUSED_FREE_FORMAT = 2,
  WALK_REFUSED_NOT_MPEG = 3,
};

// The message the player shows for a refusal ("" for WALK_OPENED).
const char* WalkRefusalMessage(int refusal);

// Opens data (length bytes, which must outlive the walk) on state: resets the decoder with the
// reservoir cleared, makes up to ten confirming searches (look-ahead 3, stopping at the first
// HEADER_OK) and checks the header. Returns WALK_OPENED or the refusal. state.input is pointed
// at walk.window. When the first frame is a Layer III tag frame (Xing, Info or VBRI) and a frame
// follows it, walk.vbr holds its header and the walk starts at the next frame, so the tag frame
// is never decoded (it would give a frame of silence).
int OpenStreamWalk(DecoderState& state, StreamWalk& walk, const uint8_t* data, int32_t length);

// The output decisions for an opened stream: downmix and reverse only for a stream that is not
// single-channel, and the channel count every granule will carry.
void ApplyWalkSettings(DecoderState& state, const StreamWalk& walk, const WalkSettings& settings);

// Channels and rate of the PCM an opened stream produces under its options.
int32_t WalkOutputChannels(const DecoderState& state);
int32_t WalkOutputRate(const DecoderState& state, const StreamWalk& walk);

// One step of the decode loop: decodes the frame whose header is held (when in sync), then looks
// for the next header with look-ahead 0. 0 = go on, 1 = gave up looking for a header (64 failed
// searches in a row tolerated), 5 = end of the data or a frame that does not fit the window.
int WalkStep(DecoderState& state, StreamWalk& walk);

}  // namespace plovex
