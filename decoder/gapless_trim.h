// Playing a Layer III file without a gap: the encoder put `encoderDelay` samples in front of the
// audio and `padding` after it, and the decoder's filterbanks delay everything by a further 529
// samples. Dropping both at the start and the padding at the end gives back exactly the samples
// the encoder was given. The decoder itself never changes a sample: the trim picks, for each
// granule it emits, the part of the granule that belongs to the audio.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "decoder/stream_walk.h"

namespace plovex {

// The hybrid filterbank's delay in samples: the IMDCT's overlap and the synthesis window.
inline constexpr int32_t LAYER3_DECODER_DELAY = 529;

struct GaplessTrim {
  int32_t active = 0;
  // The samples kept, per channel at the stream's full rate, counted from the first sample of
  // the first audio frame (the one after the tag frame): begin up to, not including, end.
  int64_t begin = 0;
  int64_t end = 0;
};

// The trim for an opened walk: active only for a Layer III stream that opened with a tag frame
// whose encoder extension checks out (its checksum holds) and that counts the frames.
GaplessTrim GaplessTrimFor(const StreamWalk& walk);

// The samples per channel the trimmed stream holds (begin to end); 0 when the trim is off.
int64_t GaplessSamples(const GaplessTrim& trim);

// For the granule the decoder has just emitted (granule `half` of the frame walk.frameCounter,
// as the emit hook is told): how many of its frames to keep, starting at *first. All of them
// (first 0) when the trim is off.
int32_t GaplessKeep(const GaplessTrim& trim, const StreamWalk& walk, const DecoderState& state,
                    int half, int32_t* first);

}  // namespace plovex
