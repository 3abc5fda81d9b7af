/*
 * Pulls a target path out of the bytes of a link file held in memory. ParseShellLink checks the
 * fixed header, then moves a cursor over the optional parts in file order: the ID list is skipped,
 * the link info block is tried first, and a relative path in the string data is the fallback.
 * Integers are read through helpers that report failure instead of running past the end. Whichever
 * path is found leaves as UTF-8 with forward slashes and no drive letter.
 */
#include "platform/shell_link.h"

#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace plovex {

namespace {

constexpr uint8_t LINK_CLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HAS_LINK_TARGET_ID_LIST = 0x1;
constexpr uint32_t HAS_LINK_INFO = 0x2;
constexpr uint32_t HAS_NAME = 0x4;
constexpr uint32_t HAS_RELATIVE_PATH = 0x8;
constexpr uint32_t IS_UNICODE = 0x80;
constexpr uint32_t FORCE_NO_LINK_INFO = 0x100;
constexpr uint32_t VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1;

// Bounds-checked little-endian reads: false when the bytes end first.
bool Read16(std::string_view b, size_t at, uint32_t* v) {
  // Comparing what remains, rather than at + 2, keeps a huge offset from wrapping round and
  // passing.
  if (at > b.size() || b.size() - at < 2) return false;
  *v = static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
  return true;
}
bool Read32(std::string_view b, size_t at, uint32_t* v) {
  uint32_t lo, hi;
  if (!Read16(b, at, &lo) || !Read16(b, at + 2, &hi)) return false;
  *v = lo | hi << 16;
  return true;
}

// A zero-terminated 8-bit text inside the block; false when it has no terminator.
bool ReadAnsi(std::string_view block, size_t at, std::string* out) {
  if (at >= block.size()) return false;
  const size_t end = block.find('\0', at);
  if (end == std::string_view::npos) return false;
  *out = TextFromFile(block.substr(at, end - at));
  return true;
}

// UTF-16LE units [at, at + 2 * units), or up to a zero unit when units is negative.
bool ReadUtf16(std::string_view block, size_t at, long units, std::string* out) {
  out->clear();
  for (long i = 0; units < 0 || i < units; ++i) {
    uint32_t u;
    if (!Read16(block, at + 2 * static_cast<size_t>(i), &u)) return false;
    if (units < 0 && u == 0) return true;
    if (u >= 0xD800 && u <= 0xDBFF) {
      uint32_t lo;
      if (Read16(block, at + 2 * static_cast<size_t>(i + 1), &lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
        // Units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i steps over
        // the second unit.
        AppendUtf8(*out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
      // Half a surrogate pair has no UTF-8 form, so it becomes '?' and only this one unit is
      // consumed.
      u = '?';
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = '?';
    }
    AppendUtf8(*out, u);
  }
  return true;
}

// A Windows path as a name here: '\' becomes '/', a drive letter is dropped.
std::string ToLocalName(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // By now "C:\Music\a.mp3" reads "C:/Music/a.mp3"; it leaves as "/Music/a.mp3".
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);
  }
  return path;
}

// Offsets in the block count from its own start, so it is first cut to its declared size and no
// text can run on into the bytes behind it. On false *target is untouched and the caller may still
// try the relative path.
bool ParseLinkInfo(std::string_view bytes, size_t at, std::string* target) {
  uint32_t size, headerSize, flags, baseOffset, suffixOffset;
  if (!Read32(bytes, at, &size) || size < 28 || size > bytes.size() - at) return false;
  const std::string_view info = bytes.substr(at, size);
  if (!Read32(info, 4, &headerSize) || !Read32(info, 8, &flags)) return false;
  if (!(flags & VOLUME_ID_AND_LOCAL_BASE_PATH)) return false;
  if (!Read32(info, 16, &baseOffset) || !Read32(info, 24, &suffixOffset)) return false;
  std::string base, suffix;
  uint32_t baseUnicode = 0, suffixUnicode = 0;
  // Only a header of at least 0x24 bytes has the two Unicode offsets. Without a readable Unicode
  // base, the 8-bit texts are used instead.
  if (headerSize >= 0x24 && Read32(info, 28, &baseUnicode) && Read32(info, 32, &suffixUnicode) &&
      baseUnicode != 0 && ReadUtf16(info, baseUnicode, -1, &base)) {
    if (suffixUnicode != 0) ReadUtf16(info, suffixUnicode, -1, &suffix);
  } else {
    if (!ReadAnsi(info, baseOffset, &base)) return false;
    if (suffixOffset != 0) ReadAnsi(info, suffixOffset, &suffix);
  }
  if (base.empty()) return false;
  if (!suffix.empty() && base.back() != '\\') base += '\\';
  *target = ToLocalName(base + suffix);
  return true;
}

}  // namespace

bool ParseShellLink(std::string_view bytes, std::string* target) {
  uint32_t headerSize, flags;
  if (!Read32(bytes, 0, &headerSize) || headerSize != 0x4C || bytes.size() < 0x4C) return false;
  if (std::memcmp(bytes.data() + 4, LINK_CLSID, 16) != 0) return false;
  Read32(bytes, 20, &flags);
  size_t at = 0x4C;
  if (flags & HAS_LINK_TARGET_ID_LIST) {
    uint32_t idListSize;
    if (!Read16(bytes, at, &idListSize)) return false;
    // The stored size leaves out its own two bytes: a list of 0x20 bytes moves the cursor from
    // 0x4C to 0x6E.
    at += 2 + idListSize;
    if (at > bytes.size()) return false;
  }
  if ((flags & HAS_LINK_INFO) && !(flags & FORCE_NO_LINK_INFO)) {
    uint32_t infoSize;
    if (!Read32(bytes, at, &infoSize)) return false;
    if (ParseLinkInfo(bytes, at, target)) return true;
    // This size does include its own field, so nothing is added to it.
    at += infoSize;
    if (infoSize == 0 || at > bytes.size()) return false;
  }
  // No local base path: a relative path among the string data, relative to the link's own folder.
  if (!(flags & HAS_RELATIVE_PATH)) return false;
  const bool unicode = flags & IS_UNICODE;
  // The name, when present, comes before the relative path. Field 0 is read only for its length,
  // to step over it; field 1 is the path.
  for (int field = (flags & HAS_NAME) ? 0 : 1; field <= 1; ++field) {
    uint32_t count;
    if (!Read16(bytes, at, &count)) return false;
    at += 2;
    // The count is in characters, so 10 of them take 20 bytes in a Unicode link.
    const size_t bytesLong = unicode ? 2 * static_cast<size_t>(count) : count;
    if (bytesLong > bytes.size() - at) return false;
    if (field == 1) {
      std::string rel;
      if (unicode) {
        ReadUtf16(bytes, at, count, &rel);
      } else {
        rel = TextFromFile(bytes.substr(at, count));
      }
      if (rel.empty()) return false;
      *target = ToLocalName(rel);
      return true;
    }
    at += bytesLong;
  }
  return false;
}

}  // namespace plovex
