/*
 * Turns the tag's delay and padding into one range of full-rate samples, then intersects that
 * range with each granule as it is emitted.
 */
#include "decoder/gapless_trim.h"

#include <algorithm>

namespace plovex {

GaplessTrim GaplessTrimFor(const StreamWalk& walk) {
  GaplessTrim t;
  const VbrHeader& v = walk.vbr;
  const LameTag& lame = v.lame;
  if (walk.firstHeader.layer != 1 || v.kind != VBR_XING || v.frames <= 0 || !lame.crcOk) return t;
  const int64_t perFrame = walk.firstHeader.id == 1 ? 1152 : 576;
  const int64_t total = int64_t{v.frames} * perFrame;
  const int64_t begin = int64_t{lame.encoderDelay} + LAYER3_DECODER_DELAY;
  // The decoder delay moves both ends, so it cancels in the length: 100 frames of 1152 with delay
  // 576 and padding 1000 keep 1105 up to 114729, or 113624 samples.
  const int64_t end = total - lame.padding + LAYER3_DECODER_DELAY;
  if (end <= begin) return t;
  t.active = 1;
  t.begin = begin;
  t.end = end;
  return t;
}

int64_t GaplessSamples(const GaplessTrim& trim) {
  return trim.active ? trim.end - trim.begin : 0;
}

int32_t GaplessKeep(const GaplessTrim& trim, const StreamWalk& walk, const DecoderState& state,
                    int half, int32_t* first) {
  const int32_t frames = state.options.halfRate ? 288 : 576;
  *first = 0;
  if (!trim.active) return frames;
  const int64_t perFrame = walk.firstHeader.id == 1 ? 1152 : 576;
  // In half-rate mode every output frame stands for two samples of the stream.
  const int shift = state.options.halfRate ? 1 : 0;
  // At half rate, frame 0's second granule starts at 576 >> 1 = 288; with begin 1105 >> 1 = 552,
  // its first 264 frames are dropped and 24 kept.
  const int64_t at = (int64_t{walk.frameCounter} * perFrame + int64_t{half} * 576) >> shift;
  const int64_t from = std::max(trim.begin >> shift, at);
  const int64_t to = std::min(trim.end >> shift, at + frames);
  if (to <= from) return 0;
  *first = static_cast<int32_t>(from - at);
  return static_cast<int32_t>(to - from);
}

}  // namespace plovex
