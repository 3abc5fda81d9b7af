// Building ID3v2 tags for tests and benchmarks: frames in any version and text encoding,
// unsynchronisation, extended headers.
#pragma once

#include <cstdint>
#include <string>

namespace plovex::testing {

// UTF-8 to UTF-16 code units, big- or little-endian bytes.
inline std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  auto unit = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += 1 + extra;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// UTF-8 to ISO-8859-1 (code points below 256 only).
inline std::string Latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return out;
}

// A text in one of the four encodings, with the terminator when asked: 0 ISO-8859-1, 1 UTF-16
// with a byte order mark (little-endian), 2 UTF-16 big-endian, 3 UTF-8.
inline std::string Encoded(int encoding, const std::string& utf8, bool terminated = false) {
  switch (encoding) {
    case 0:
      return Latin1(utf8) + (terminated ? std::string(1, '\0') : "");
    case 1:
      return "\xFF\xFE" + Utf16(utf8, false) + (terminated ? std::string(2, '\0') : "");
    case 2:
      return Utf16(utf8, true) + (terminated ? std::string(2, '\0') : "");
    default:
      return utf8 + (terminated ? std::string(1, '\0') : "");
  }
}

// The body of a text frame and of a comment frame.
inline std::string TextBody(int encoding, const std::string& utf8) {
  return std::string(1, static_cast<char>(encoding)) + Encoded(encoding, utf8);
}
inline std::string CommentBody(int encoding, const std::string& description,
                               const std::string& text) {
  return std::string(1, static_cast<char>(encoding)) + "eng" +
         Encoded(encoding, description, true) + Encoded(encoding, text);
}

inline std::string SyncSafe(uint32_t v) {
  std::string out;
  for (int s = 21; s >= 0; s -= 7) out += static_cast<char>((v >> s) & 0x7F);
  return out;
}
inline std::string BigEndian(uint32_t v, int bytes) {
  std::string out;
  for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
  return out;
}

// One frame: 2.2 has 3-letter names and 3-byte sizes; 2.3 4-byte sizes and two flag bytes; 2.4
// sync-safe sizes. `size` overrides the size field (to break it).
inline std::string Frame(int major, const std::string& id, const std::string& body,
                         uint8_t formatFlags = 0, int64_t size = -1) {
  const uint32_t n = size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(body.size());
  if (major == 2) return id + BigEndian(n, 3) + body;
  const std::string sizeField = major == 3 ? BigEndian(n, 4) : SyncSafe(n);
  return id + sizeField + std::string(1, '\0') + std::string(1, static_cast<char>(formatFlags)) +
         body;
}

// Inserts a zero after every 0xFF, which reading takes out again.
inline std::string Unsynchronised(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == 0xFF) out += '\0';
  }
  return out;
}

// A whole tag: header with the version, flags and the body's size (or `declared`), then body.
inline std::string Tag(int major, const std::string& body, uint8_t flags = 0,
                       int64_t declared = -1) {
  const uint32_t n =
      declared >= 0 ? static_cast<uint32_t>(declared) : static_cast<uint32_t>(body.size());
  return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
         SyncSafe(n) + body;
}

}  // namespace plovex::testing
