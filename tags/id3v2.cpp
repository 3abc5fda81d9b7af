#include "tags/id3v2.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file_read.h"
#include "platform/text.h"
#include "tags/id3v1.h"
#include "tags/id3v2_bytes.h"

namespace plovex {

namespace {

constexpr int HEADER_BYTES = 10;
constexpr uint8_t FLAG_UNSYNCHRONISED = 0x80;
constexpr uint8_t FLAG_EXTENDED_HEADER = 0x40;  // 2.3 and 2.4; in 2.2 it marks compression

// Frame format flags (the second flag byte).
constexpr uint8_t V3_COMPRESSED = 0x80, V3_ENCRYPTED = 0x40, V3_GROUPED = 0x20;
constexpr uint8_t V4_GROUPED = 0x40, V4_COMPRESSED = 0x08, V4_ENCRYPTED = 0x04,
                  V4_UNSYNCHRONISED = 0x02, V4_DATA_LENGTH = 0x01;

// Text frames longer than this are not read (nor is a whole unsynchronised tag beyond this);
// a text of the title format is kept to FIELD_LIMIT bytes.
constexpr size_t FRAME_LIMIT = 1 << 16;
constexpr size_t TAG_LIMIT = 1 << 20;
constexpr size_t FIELD_LIMIT = 1024;

enum Field { TITLE, ARTIST, ALBUM, YEAR, RECORDED, COMMENT, GENRE, TRACK, ALBUM_ARTIST, NONE };

struct FrameName {
  const char* v2;
  const char* v34;
  Field field;
};
constexpr FrameName FRAME_NAMES[] = {
    {"TT2", "TIT2", TITLE}, {"TP1", "TPE1", ARTIST}, {"TAL", "TALB", ALBUM},
    {"TYE", "TYER", YEAR},  {"", "TDRC", RECORDED},  {"COM", "COMM", COMMENT},
    {"TCO", "TCON", GENRE}, {"TRK", "TRCK", TRACK},  {"TP2", "TPE2", ALBUM_ARTIST},
};

Field FieldOf(const uint8_t* id, int major) {
  for (const FrameName& n : FRAME_NAMES) {
    const char* name = major == 2 ? n.v2 : n.v34;
    const size_t len = major == 2 ? 3 : 4;
    if (std::strlen(name) == len && std::memcmp(id, name, len) == 0) return n.field;
  }
  return NONE;
}

// Undoes unsynchronisation: every 0x00 that follows an 0xFF was inserted and goes.
void Resynchronise(std::vector<uint8_t>& b) {
  size_t out = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    b[out++] = b[i];
    if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0x00) ++i;
  }
  b.resize(out);
}

// UTF-16 code units to UTF-8: a byte order mark decides the order (big-endian without one);
// a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t* p, size_t n, bool bigEndian) {
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    bigEndian = p[0] == 0xFE;
    p += 2;
    n -= 2;
  }
  auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? (uint32_t{p[i]} << 8 | p[i + 1]) : (uint32_t{p[i + 1]} << 8 | p[i]);
  };
  std::string out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

// The length of the text that starts at p (n bytes) in the frame's encoding, up to its
// terminator, and where the next text starts.
size_t TextEnd(int encoding, const uint8_t* p, size_t n, size_t* next) {
  const bool wide = encoding == 1 || encoding == 2;
  if (!wide) {
    const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, n));
    const size_t len = zero ? static_cast<size_t>(zero - p) : n;
    *next = zero ? len + 1 : n;
    return len;
  }
  for (size_t i = 0; i + 1 < n; i += 2) {
    if (p[i] == 0 && p[i + 1] == 0) {
      *next = i + 2;
      return i;
    }
  }
  *next = n;
  return n;
}

std::string DecodeText(int encoding, const uint8_t* p, size_t n) {
  switch (encoding) {
    case 0:
      return Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
    case 1:  // with a byte order mark
    case 2:  // big-endian
      return Utf16ToUtf8(p, n, true);
    default:
      return TextFromFile(std::string_view(reinterpret_cast<const char*>(p), n));
  }
}

// A text as the title format shows it: control characters (line breaks in comments) as
// spaces, no spaces at either end, at most FIELD_LIMIT bytes.
std::string Tidy(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  return std::string(CutUtf8(s, FIELD_LIMIT));
}

// "(17)", "17", "(17)Bluesy", "((text", "(RX)", "(CR)" and plain names.
std::string GenreText(std::string s) {
  auto number = [](std::string_view d) {
    if (d.empty() || d.size() > 3) return -1;
    int v = 0;
    for (char c : d) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v <= 255 ? v : -1;
  };
  if (s.size() >= 2 && s[0] == '(' && s[1] == '(') return s.substr(1);
  if (!s.empty() && s[0] == '(') {
    const size_t close = s.find(')');
    if (close != std::string::npos) {
      const std::string refinement = s.substr(close + 1);
      if (!refinement.empty()) return refinement;
      const std::string_view inside = std::string_view(s).substr(1, close - 1);
      if (inside == "RX") return "Remix";
      if (inside == "CR") return "Cover";
      const int n = number(inside);
      if (n >= 0) return std::string(GenreName(static_cast<uint8_t>(n)));
    }
    return s;
  }
  const int n = number(s);
  if (n >= 0) return std::string(GenreName(static_cast<uint8_t>(n)));
  return s;
}

// Reads the body coordinates of one tag: from the source after the header, or from memory.
struct Body {
  const Id3v2Source* source = nullptr;  // null: bytes
  std::vector<uint8_t> bytes;
  int64_t end = 0;  // bytes of the body that can be read
  bool Read(int64_t at, uint8_t* buf, size_t n) const {
    if (at < 0 || at + static_cast<int64_t>(n) > end) return false;
    if (!source) {
      std::memcpy(buf, bytes.data() + at, n);
      return true;
    }
    return source->read(source->context, HEADER_BYTES + at, buf, n) == n;
  }
};

struct Found {
  Id3v2Fields f;
  std::string recorded;
  bool haveComment = false;  // a comment without description has been taken
};

void TakeFrame(Field field, std::vector<uint8_t>& data, Found& found) {
  if (data.empty()) return;
  const int encoding = data[0];
  if (encoding > 3) return;
  const uint8_t* p = data.data() + 1;
  size_t n = data.size() - 1;
  if (field == COMMENT) {
    if (found.haveComment || n < 3) return;
    p += 3;  // language
    n -= 3;
    size_t next = 0;
    const size_t descriptionLength = TextEnd(encoding, p, n, &next);
    const bool described =
        descriptionLength > 0 && !(encoding == 1 && descriptionLength == 2);  // a lone order mark
    // A comment without a description is the user's; a described one (an encoder's numbers)
    // serves only until such a comment turns up.
    if (described && !found.f.comment.empty()) return;
    p += next;
    n -= next;
    size_t unused = 0;
    found.f.comment = Tidy(DecodeText(encoding, p, TextEnd(encoding, p, n, &unused)));
    found.haveComment = !described;
    return;
  }
  size_t unused = 0;
  std::string text = Tidy(DecodeText(encoding, p, TextEnd(encoding, p, n, &unused)));
  std::string* target = nullptr;
  switch (field) {
    case TITLE:
      target = &found.f.title;
      break;
    case ARTIST:
      target = &found.f.artist;
      break;
    case ALBUM:
      target = &found.f.album;
      break;
    case YEAR:
      target = &found.f.year;
      break;
    case RECORDED:
      target = &found.recorded;
      break;
    case TRACK:
      target = &found.f.track;
      break;
    case ALBUM_ARTIST:
      target = &found.f.albumArtist;
      break;
    case GENRE:
      target = &found.f.genre;
      text = Tidy(GenreText(text));
      break;
    default:
      return;
  }
  if (target->empty()) *target = std::move(text);
}

void ReadFrames(const Body& body, int major, bool tagUnsynchronised, Found& found) {
  const int headerBytes = major == 2 ? 6 : 10;
  int64_t pos = 0;
  uint8_t h[10];
  while (pos + headerBytes <= body.end && body.Read(pos, h, static_cast<size_t>(headerBytes))) {
    const int idBytes = major == 2 ? 3 : 4;
    if (h[0] == 0) return;  // padding
    for (int i = 0; i < idBytes; ++i) {
      const bool ok = (h[i] >= 'A' && h[i] <= 'Z') || (h[i] >= '0' && h[i] <= '9');
      if (!ok) return;
    }
    uint32_t size = 0;
    if (major == 2) {
      size = Id3v2BigEndian(h + 3, 3);
    } else if (major == 3) {
      size = Id3v2BigEndian(h + 4, 4);
    } else if (!Id3v2SyncSafe(h + 4, &size)) {
      return;
    }
    const int64_t dataAt = pos + headerBytes;
    if (dataAt + int64_t{size} > body.end) return;  // reaches past the tag: refused
    pos = dataAt + size;
    const Field field = FieldOf(h, major);
    if (field == NONE || size == 0 || size > FRAME_LIMIT) continue;
    const uint8_t format = major == 2 ? 0 : h[9];
    size_t skip = 0;
    bool unsynchronised = false;
    if (major == 3) {
      if (format & (V3_COMPRESSED | V3_ENCRYPTED)) continue;
      if (format & V3_GROUPED) skip = 1;
    } else if (major == 4) {
      if (format & (V4_COMPRESSED | V4_ENCRYPTED)) continue;
      if (format & V4_GROUPED) skip += 1;
      if (format & V4_DATA_LENGTH) skip += 4;
      unsynchronised = tagUnsynchronised || (format & V4_UNSYNCHRONISED);
    }
    if (skip >= size) continue;
    std::vector<uint8_t> data(size);
    if (!body.Read(dataAt, data.data(), size)) return;
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(skip));
    if (unsynchronised) Resynchronise(data);
    TakeFrame(field, data, found);
  }
}

struct Memory {
  const uint8_t* data;
  size_t size;
};

size_t ReadMemory(void* context, int64_t at, uint8_t* buf, size_t n) {
  const auto* m = static_cast<const Memory*>(context);
  if (n == 0 || at < 0 || static_cast<size_t>(at) >= m->size) return 0;
  const size_t take = std::min(n, m->size - static_cast<size_t>(at));
  std::memcpy(buf, m->data + at, take);
  return take;
}

// A file read through one buffer of BUFFER_BYTES: reads inside it cost nothing, others refill it.
struct BufferedFile {
  static constexpr size_t BUFFER_BYTES = 4096;
  int fd;
  int64_t size;
  int64_t bufferAt = -1;
  size_t bufferBytes = 0;
  uint8_t buffer[BUFFER_BYTES];
};

size_t ReadBufferedFile(void* context, int64_t at, uint8_t* buf, size_t n) {
  auto* f = static_cast<BufferedFile*>(context);
  if (n == 0) return 0;
  if (n > BufferedFile::BUFFER_BYTES) return ReadUpToAt(f->fd, at, buf, n);
  const bool inside =
      f->bufferAt >= 0 && at >= f->bufferAt &&
      at + static_cast<int64_t>(n) <= f->bufferAt + static_cast<int64_t>(f->bufferBytes);
  if (!inside) {
    f->bufferAt = at;
    f->bufferBytes = ReadUpToAt(f->fd, at, f->buffer, BufferedFile::BUFFER_BYTES);
  }
  const int64_t from = at - f->bufferAt;
  if (from >= static_cast<int64_t>(f->bufferBytes)) return 0;
  const size_t take = std::min(n, f->bufferBytes - static_cast<size_t>(from));
  std::memcpy(buf, f->buffer + from, take);
  return take;
}

}  // namespace

bool ReadId3v2(const Id3v2Source& source, Id3v2Fields* fields) {
  *fields = Id3v2Fields{};
  uint8_t h[HEADER_BYTES];
  if (source.size < HEADER_BYTES || source.read(source.context, 0, h, HEADER_BYTES) != HEADER_BYTES)
    return false;
  if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return false;
  const int major = h[3];
  if (major < 2 || major > 4 || h[4] == 0xFF) return false;
  uint32_t declared = 0;
  if (!Id3v2SyncSafe(h + 6, &declared)) return false;
  const uint8_t flags = h[5];
  if (major == 2 && (flags & FLAG_EXTENDED_HEADER)) return false;  // compressed: no known form
  const bool unsynchronised = (flags & FLAG_UNSYNCHRONISED) != 0;

  // A tag that claims more than the file holds is read as far as the file goes.
  Body body;
  body.end = std::min<int64_t>(declared, source.size - HEADER_BYTES);
  if (unsynchronised && major < 4) {
    // The whole body was unsynchronised: frame sizes count the restored bytes.
    body.bytes.resize(static_cast<size_t>(std::min<int64_t>(body.end, TAG_LIMIT)));
    body.bytes.resize(
        source.read(source.context, HEADER_BYTES, body.bytes.data(), body.bytes.size()));
    Resynchronise(body.bytes);
    body.end = static_cast<int64_t>(body.bytes.size());
  } else {
    body.source = &source;
  }

  int64_t start = 0;
  if (major >= 3 && (flags & FLAG_EXTENDED_HEADER)) {
    uint8_t e[4];
    if (!body.Read(0, e, 4)) return false;
    uint32_t size = 0;
    if (major == 3) {
      size = Id3v2BigEndian(e, 4) + 4;  // the size leaves out its own four bytes
    } else if (!Id3v2SyncSafe(e, &size)) {
      return false;
    }
    start = size;
    if (start > body.end) return false;
  }
  Found found;
  if (start == 0) {
    ReadFrames(body, major, unsynchronised, found);
  } else if (body.source) {
    // Frames after the extended header: the same source, shifted.
    struct Shifted {
      const Id3v2Source* source;
      int64_t by;
    } shifted{&source, start};
    Id3v2Source s;
    s.context = &shifted;
    s.read = [](void* c, int64_t at, uint8_t* buf, size_t n) {
      auto* k = static_cast<Shifted*>(c);
      return k->source->read(k->source->context, at + k->by, buf, n);
    };
    s.size = source.size - start;
    Body rest;
    rest.source = &s;
    rest.end = body.end - start;
    ReadFrames(rest, major, unsynchronised, found);
  } else {
    body.bytes.erase(body.bytes.begin(), body.bytes.begin() + start);
    body.end -= start;
    ReadFrames(body, major, unsynchronised, found);
  }
  if (found.f.year.empty() && !found.recorded.empty()) {
    // A recording time "2004-05-06T12:00" shows its year.
    const std::string& r = found.recorded;
    const bool digits = r.size() >= 4 && std::all_of(r.begin(), r.begin() + 4,
                                                     [](char c) { return c >= '0' && c <= '9'; });
    found.f.year = digits ? r.substr(0, 4) : r;
  }
  *fields = std::move(found.f);
  return true;
}

bool ParseId3v2(const uint8_t* data, size_t size, Id3v2Fields* fields) {
  Memory m{data, size};
  Id3v2Source s;
  s.context = &m;
  s.read = ReadMemory;
  s.size = static_cast<int64_t>(size);
  return ReadId3v2(s, fields);
}

bool ReadId3v2FromFile(int fd, int64_t fileSize, Id3v2Fields* fields) {
  BufferedFile f;
  f.fd = fd;
  f.size = fileSize;
  Id3v2Source s;
  s.context = &f;
  s.read = ReadBufferedFile;
  s.size = fileSize;
  return ReadId3v2(s, fields);
}

}  // namespace plovex
