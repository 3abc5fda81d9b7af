/*
 * Inverts the embedded byte table into the caller's vector, replacing whatever it held.
 */
#include "engine/builtin_clip.h"

#include "engine/builtin_clip_data.h"

namespace plovex {

static_assert(sizeof(BUILTIN_CLIP_COMPLEMENTED) == BUILTIN_CLIP_BYTES);

void BuiltinClipBytes(std::vector<uint8_t>& out) {
  out.resize(BUILTIN_CLIP_BYTES);
  for (int i = 0; i < BUILTIN_CLIP_BYTES; ++i) {
    // ~ yields an int, so the cast keeps its low byte: 0x0F becomes 0xF0.
    out[i] = static_cast<uint8_t>(~BUILTIN_CLIP_COMPLEMENTED[i]);
  }
}

}  // namespace plovex
