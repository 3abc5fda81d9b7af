// Arbitrary bytes as the encoder's extension of a tag frame, at an offset the first two bytes
// choose, and as a whole stream: the extension reader, the gapless trim over every frame number a
// walk could give, and the facts of the File Info box. Reads past the buffer are caught.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decoder/gapless_trim.h"
#include "decoder/lame_tag.h"
#include "decoder/stream_walk.h"
#include "decoder/tag_frame_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovex;
  if (size < 2 || size > (1 << 16)) return 0;
  const int32_t frameBytes = static_cast<int32_t>(size - 2);
  const int32_t at = (data[0] << 8 | data[1]) % (frameBytes + 1);
  LameTag t;
  if (ReadLameTag(data + 2, frameBytes, at, &t)) {
    if (t.encoder[sizeof t.encoder - 1] != '\0' || std::strlen(t.encoder) < 4) __builtin_trap();
    if (t.encoderDelay > 4095 || t.padding > 4095 || !std::isfinite(t.peak)) __builtin_trap();
  }
  TagFrameFacts facts;
  if (ReadTagFrameFacts(data, static_cast<int32_t>(size), &facts)) {
    if (facts.samples < 0 || !std::isfinite(facts.seconds)) __builtin_trap();
  }
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  if (OpenStreamWalk(*state, walk, data, static_cast<int32_t>(size)) != WALK_OPENED) return 0;
  ApplyWalkSettings(*state, walk, WalkSettings{});
  const GaplessTrim trim = GaplessTrimFor(walk);
  if (trim.active && trim.end <= trim.begin) __builtin_trap();
  const int32_t frames = walk.vbr.frames;
  for (const int32_t f : {0, 1, 2, frames / 2, frames - 1, frames, frames + 1}) {
    if (f < 0) continue;
    walk.frameCounter = f;
    for (int half = 0; half < 2; ++half) {
      int32_t first = 0;
      const int32_t keep = GaplessKeep(trim, walk, *state, half, &first);
      if (keep < 0 || first < 0 || first + keep > 576) __builtin_trap();
    }
  }
  return 0;
}
