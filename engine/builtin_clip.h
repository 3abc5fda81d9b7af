// The built-in clip: a short jingle kept in the program (each byte stored complemented), played
// when the last component of a name equals its title.
#pragma once

#include <cstdint>
#include <vector>

namespace plovex {

inline constexpr char BUILTIN_CLIP_TITLE[] = "Plovex - Built-in Jingle Demo 1.mp3";
static_assert(sizeof(BUILTIN_CLIP_TITLE) - 1 == 35);
inline constexpr int BUILTIN_CLIP_BYTES = 15464;

// The clip's bytes, complemented back into a new buffer.
void BuiltinClipBytes(std::vector<uint8_t>& out);

}  // namespace plovex
