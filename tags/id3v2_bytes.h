// The two ways an ID3v2 tag stores a number: plain big-endian bytes (2.2 and 2.3 frame sizes), and
// "sync-safe" bytes of seven bits each (the tag's size, 2.4 frame sizes).
#pragma once

#include <cstdint>

namespace plovex {

// n bytes, the most significant first.
inline uint32_t Id3v2BigEndian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Four bytes of seven bits each; false when a byte has its top bit set.
inline bool Id3v2SyncSafe(const uint8_t* p, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p[i] & 0x80) return false;
    v = (v << 7) | p[i];
  }
  *value = v;
  return true;
}

}  // namespace plovex
