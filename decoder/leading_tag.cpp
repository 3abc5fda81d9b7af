#include "decoder/leading_tag.h"

namespace plovex {

namespace {

constexpr int32_t TAG_HEADER_BYTES = 10;
constexpr int32_t TAG_FOOTER_BYTES = 10;
constexpr uint8_t FLAG_FOOTER = 0x10;

}  // namespace

int64_t TagBytesAt(const uint8_t* p, int64_t available) {
  if (available < TAG_HEADER_BYTES || p[0] != 'I' || p[1] != 'D' || p[2] != '3') return 0;
  if (p[3] == 0xFF || p[4] == 0xFF) return 0;
  int64_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (p[i] & 0x80) return 0;
    body = (body << 7) | p[i];
  }
  const int64_t whole = TAG_HEADER_BYTES + body + ((p[5] & FLAG_FOOTER) ? TAG_FOOTER_BYTES : 0);
  return whole <= available ? whole : 0;
}

int32_t LeadingTagBytes(const uint8_t* data, int32_t length) {
  int64_t at = 0;
  for (;;) {
    const int64_t tag = TagBytesAt(data + at, length - at);
    if (tag == 0) return static_cast<int32_t>(at);
    at += tag;
  }
}

}  // namespace plovex
