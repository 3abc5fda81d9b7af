#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "sources/format_sources.h"
#include "sources/pcm_source.h"

namespace plovex {

namespace {

// The bytes of ID3v2 tags in front (a FLAC file may carry them), 0 when there are none.
size_t Id3v2Bytes(const uint8_t* b, size_t size) {
  size_t at = 0;
  while (size - at >= 10 && std::memcmp(b + at, "ID3", 3) == 0) {
    const uint8_t* s = b + at + 6;
    if ((s[0] | s[1] | s[2] | s[3]) & 0x80) break;
    const size_t body = (size_t{s[0]} << 21) | (size_t{s[1]} << 14) | (size_t{s[2]} << 7) | s[3];
    at += 10 + body + ((b[at + 5] & 0x10) ? 10 : 0);
    if (at > size) return size;
  }
  return at;
}

}  // namespace

const char* SourceFormatName(SourceFormat format) {
  switch (format) {
    case SourceFormat::MPEG:
      return "MPEG audio";
    case SourceFormat::FLAC:
      return "FLAC";
    case SourceFormat::VORBIS:
      return "Ogg Vorbis";
    case SourceFormat::OPUS:
      return "Ogg Opus";
    default:
      return "unknown";
  }
}

SourceFormat SniffFormat(const uint8_t* b, size_t size) {
  if (size == 0) return SourceFormat::UNKNOWN;
  if (size >= 4 && std::memcmp(b, "OggS", 4) == 0) {
    // The first page's first packet: its segment table follows the 27-byte page header.
    if (size < 27) return SourceFormat::UNKNOWN;
    const size_t packet = 27 + size_t{b[26]};
    if (size >= packet + 8 && std::memcmp(b + packet, "OpusHead", 8) == 0)
      return SourceFormat::OPUS;
    if (size >= packet + 7 && std::memcmp(b + packet, "\x01vorbis", 7) == 0)
      return SourceFormat::VORBIS;
    return SourceFormat::UNKNOWN;
  }
  const size_t at = Id3v2Bytes(b, size);
  if (size - at >= 4 && std::memcmp(b + at, "fLaC", 4) == 0) return SourceFormat::FLAC;
  return SourceFormat::MPEG;
}

SourceFormat SniffFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SourceFormat::UNKNOWN;
  // Enough for an Ogg head and small tags in front; longer tags are looked past below. (Every
  // file added to the list with its tag read comes here: the read is kept short.)
  static constexpr size_t HEAD = 4096;
  std::vector<uint8_t> head(HEAD);
  ssize_t got = pread(fd, head.data(), HEAD, 0);
  if (got < 0) got = 0;
  head.resize(static_cast<size_t>(got));
  SourceFormat kind = SniffFormat(head.data(), head.size());
  const size_t at = Id3v2Bytes(head.data(), head.size());
  if (kind == SourceFormat::MPEG && at >= head.size() && at > 0) {
    // The tags run past the head: the true tag length (read again at the tag's end).
    uint8_t after[4];
    size_t tags = 0;
    for (int i = 0; i < 16; ++i) {
      uint8_t h[10];
      if (pread(fd, h, 10, static_cast<off_t>(tags)) != 10 || std::memcmp(h, "ID3", 3) != 0) break;
      tags += 10 +
              ((size_t{h[6]} & 0x7f) << 21 | (size_t{h[7]} & 0x7f) << 14 |
               (size_t{h[8]} & 0x7f) << 7 | (h[9] & 0x7f)) +
              ((h[5] & 0x10) ? 10 : 0);
    }
    if (pread(fd, after, 4, static_cast<off_t>(tags)) == 4 && std::memcmp(after, "fLaC", 4) == 0)
      kind = SourceFormat::FLAC;
  }
  close(fd);
  return kind;
}

std::unique_ptr<PcmSource> OpenPcmSource(const std::string& path, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  switch (SniffFile(path)) {
    case SourceFormat::FLAC:
      return OpenFlacSource(path, error);
    case SourceFormat::VORBIS:
      return OpenVorbisSource(path, error);
    case SourceFormat::OPUS:
      return OpenOpusSource(path, error);
    case SourceFormat::MPEG:
      *error = "not a FLAC, Ogg Vorbis or Ogg Opus file";
      return nullptr;
    default:
      *error = "cannot read the file, or it holds no audio that can be played";
      return nullptr;
  }
}

std::string CommentValue(const std::vector<std::string>& comments, const char* name) {
  const size_t n = std::strlen(name);
  for (const std::string& c : comments) {
    if (c.size() > n && c[n] == '=' && strncasecmp(c.c_str(), name, n) == 0) return c.substr(n + 1);
  }
  return "";
}

}  // namespace plovex
