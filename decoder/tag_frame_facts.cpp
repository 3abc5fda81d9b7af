/*
 * Opens the stream with a temporary decoder state and derives rate, length and bitrate from its
 * tag frame. The facts gather in a local record copied out only on success, so a failure leaves
 * the caller's record reset.
 */
#include "decoder/tag_frame_facts.h"

#include <memory>

#include "decoder/decoder_state.h"
#include "decoder/gapless_trim.h"
#include "decoder/stream_walk.h"

namespace plovex {

bool ReadTagFrameFacts(const uint8_t* audio, int32_t length, TagFrameFacts* out) {
  *out = TagFrameFacts{};
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  if (OpenStreamWalk(*state, walk, audio, length) != WALK_OPENED) return false;
  const VbrHeader& v = walk.vbr;
  if (v.kind == VBR_NONE) return false;
  TagFrameFacts f;
  f.found = 1;
  f.kind = v.kind;
  f.frames = v.frames;
  f.bytes = v.bytes;
  f.lame = v.lame;
  // An "Info" frame counts as variable only when the extension's checksum holds and its method
  // says so.
  f.variable = v.kind == VBR_VBRI || !v.info ||
                       (v.lame.present && v.lame.crcOk && LameVariableBitrate(v.lame.method))
                   ? 1
                   : 0;
  f.sampleRate = SampleRate(walk.firstHeader);
  const GaplessTrim trim = GaplessTrimFor(walk);
  const int64_t perFrame = walk.firstHeader.id == 1 ? 1152 : 576;
  f.samples = trim.active ? GaplessSamples(trim) : int64_t{v.frames} * perFrame;
  if (f.sampleRate > 0) f.seconds = static_cast<double>(f.samples) / f.sampleRate;
  if (v.frames > 0 && v.bytes > 0 && f.sampleRate > 0) {
    const double counted = static_cast<double>(v.frames) * perFrame / f.sampleRate;
    // 1000 frames of 1152 samples at 44100 Hz last 26.12 s, so 418000 bytes give 128; the 0.5
    // rounds to nearest.
    f.averageKbps =
        static_cast<int32_t>(static_cast<double>(v.bytes) * 8.0 / counted / 1000.0 + 0.5);
  }
  *out = f;
  return true;
}

}  // namespace plovex
