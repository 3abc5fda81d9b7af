/*
 * Turns the bytes of an ID3v2 tag into a list of frames, and a single frame into its plain
 * content. ReadId3v2TagFromFile learns the length from the first ten bytes, loads that much and
 * hands it to ParseId3v2Tag, which copies the frames out. Undoing the format flags is left to
 * FrameContent, a later step, so a caller that only rewrites the tag never disturbs stored bytes.
 * LeadingTagsEnd looks at headers alone and needs no frames.
 */
#include "tags/id3v2_tag.h"

#include <algorithm>
#include <cstring>

#include "decoder/leading_tag.h"
#include "platform/file_read.h"
#include "tags/id3v2_bytes.h"

namespace plovex {

namespace {

constexpr int HEADER_BYTES = 10;
constexpr uint8_t FLAG_UNSYNCHRONISED = 0x80;
constexpr uint8_t FLAG_EXTENDED_HEADER = 0x40;
constexpr uint8_t V3_COMPRESSED = 0x80, V3_ENCRYPTED = 0x40, V3_GROUPED = 0x20;
// The bits moved between versions: 0x40 means encrypted in 2.3 but grouped in 2.4, so test them
// only after looking at the major version.
constexpr uint8_t V4_GROUPED = 0x40, V4_COMPRESSED = 0x08, V4_ENCRYPTED = 0x04,
                  V4_UNSYNCHRONISED = 0x02, V4_DATA_LENGTH = 0x01;

// Drops the zero that follows a 0xFF, compacting in place: FF 00 E0 becomes FF E0, and FF 00 00
// becomes FF 00. The write index never passes the read index, so no byte is lost before it is
// read.
void Resynchronise(std::string& b) {
  size_t out = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    b[out++] = b[i];
    if (static_cast<uint8_t>(b[i]) == 0xFF && i + 1 < b.size() && b[i + 1] == '\0') ++i;
  }
  b.resize(out);
}

bool FrameIdByte(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ParseId3v2Tag(std::string_view bytes, Id3v2Tag* tag) {
  *tag = Id3v2Tag{};
  const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t whole = TagBytesAt(h, static_cast<int64_t>(bytes.size()));
  if (whole == 0 || h[3] < 2 || h[3] > 4) return false;
  uint32_t declared = 0;
  Id3v2SyncSafe(h + 6, &declared);
  const int major = h[3];
  const uint8_t flags = h[5];
  if (major == 2 && (flags & FLAG_EXTENDED_HEADER)) return false;  // compressed: no known form
  tag->major = major;
  tag->revision = h[4];
  tag->tagBytes = whole;
  std::string body(bytes.substr(HEADER_BYTES, declared));
  const bool unsynchronised = (flags & FLAG_UNSYNCHRONISED) != 0;
  if (unsynchronised && major < 4) Resynchronise(body);
  size_t pos = 0;
  if (major >= 3 && (flags & FLAG_EXTENDED_HEADER)) {
    if (body.size() < 4) return false;
    uint32_t size = 0;
    const auto* e = reinterpret_cast<const uint8_t*>(body.data());
    if (major == 3) {
      // The 2.3 size leaves out its own four bytes (a stored 6 steps over 10); the 2.4 size counts
      // them.
      size = Id3v2BigEndian(e, 4) + 4;
    } else if (!Id3v2SyncSafe(e, &size)) {
      return false;
    }
    if (size > body.size()) return false;
    pos = size;
  }
  const size_t headerBytes = major == 2 ? 6 : 10;
  const size_t idBytes = major == 2 ? 3 : 4;
  while (pos + headerBytes <= body.size()) {
    const auto* f = reinterpret_cast<const uint8_t*>(body.data() + pos);
    if (f[0] == 0) break;  // padding
    if (!std::all_of(f, f + idBytes, FrameIdByte)) break;
    uint32_t size = 0;
    if (major == 2) {
      size = Id3v2BigEndian(f + 3, 3);
    } else if (major == 3) {
      size = Id3v2BigEndian(f + 4, 4);
    } else if (!Id3v2SyncSafe(f + 4, &size)) {
      break;
    }
    if (pos + headerBytes + size > body.size()) break;
    Id3v2Frame frame;
    frame.id.assign(reinterpret_cast<const char*>(f), idBytes);
    if (major > 2) {
      frame.flags[0] = f[8];
      frame.flags[1] = f[9];
      // The tag-wide mark moves onto each frame because BuildId3v2 writes a header without flags;
      // FrameContent still finds it here.
      if (major == 4 && unsynchronised) frame.flags[1] |= V4_UNSYNCHRONISED;
    }
    frame.data = body.substr(pos + headerBytes, size);
    tag->frames.push_back(std::move(frame));
    pos += headerBytes + size;
  }
  return true;
}

bool ReadId3v2TagFromFile(int fd, int64_t fileSize, Id3v2Tag* tag) {
  *tag = Id3v2Tag{};
  uint8_t head[HEADER_BYTES];
  if (fileSize < HEADER_BYTES || ReadUpToAt(fd, 0, head, sizeof head) != sizeof head) return false;
  const int64_t whole = TagBytesAt(head, fileSize);
  if (whole == 0 || whole > ID3V2_WHOLE_LIMIT) return false;
  std::string bytes(static_cast<size_t>(whole), '\0');
  if (ReadUpToAt(fd, 0, bytes.data(), bytes.size()) != bytes.size()) return false;
  return ParseId3v2Tag(bytes, tag);
}

int64_t LeadingTagsEnd(int fd, int64_t fileSize) {
  int64_t at = 0;
  for (;;) {
    uint8_t head[HEADER_BYTES];
    if (fileSize - at < HEADER_BYTES || ReadUpToAt(fd, at, head, sizeof head) != sizeof head)
      return at;
    const int64_t tag = TagBytesAt(head, fileSize - at);
    // A tag of length zero ends the walk; any other moves the position on, so the loop cannot
    // stall.
    if (tag == 0) return at;
    at += tag;
  }
}

bool FrameContent(const Id3v2Tag& tag, const Id3v2Frame& frame, std::string* content) {
  *content = frame.data;
  const uint8_t format = frame.flags[1];
  size_t skip = 0;
  bool unsynchronised = false;
  if (tag.major == 3) {
    if (format & (V3_COMPRESSED | V3_ENCRYPTED)) return false;
    if (format & V3_GROUPED) skip = 1;
  } else if (tag.major == 4) {
    if (format & (V4_COMPRESSED | V4_ENCRYPTED)) return false;
    if (format & V4_GROUPED) skip += 1;
    if (format & V4_DATA_LENGTH) skip += 4;
    unsynchronised = (format & V4_UNSYNCHRONISED) != 0;
  }
  // The group byte and the four length bytes can occur together (5 bytes). They are counted as
  // stored, so they come off before the inserted zeros do.
  if (skip > content->size()) return false;
  content->erase(0, skip);
  if (unsynchronised) Resynchronise(*content);
  return true;
}

}  // namespace plovex
