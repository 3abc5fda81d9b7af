// The ID3v2 tag at the start of an MPx file (versions 2.2, 2.3 and 2.4): the six texts the title
// format uses, and the track number. Texts come out as UTF-8 from any of the four encodings
// (ISO-8859-1, UTF-16 with a byte order mark, UTF-16 big-endian, UTF-8). Unsynchronised tags and
// frames are read back, extended headers stepped over, compressed and encrypted frames skipped, and
// a frame that claims to reach past the tag (or past the file) ends the reading: what came before
// it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plovex {

struct Id3v2Fields {
  std::string title, artist, album, year, comment, genre;
  std::string track;        // "3" or "3/12"; not one of the title format's texts
  std::string albumArtist;  // TPE2; not one of the title format's texts
  bool Empty() const {
    return title.empty() && artist.empty() && album.empty() && year.empty() && comment.empty() &&
           genre.empty();
  }
};

// Where the tag's bytes come from: read copies up to n bytes from offset `at` (counted from the
// tag's first byte) into buf and returns how many it copied; size is how many bytes there are
// from the tag's first byte on (the rest of the file).
struct Id3v2Source {
  void* context = nullptr;
  size_t (*read)(void* context, int64_t at, uint8_t* buf, size_t n) = nullptr;
  int64_t size = 0;
};

// Reads the tag at the start of source into fields (the texts it has; the others are left
// empty). False when the source does not start with an ID3v2 tag of version 2.2 to 2.4 that can
// be read (a version 2.2 tag marked compressed cannot).
bool ReadId3v2(const Id3v2Source& source, Id3v2Fields* fields);

// The same on a tag held in memory.
bool ParseId3v2(const uint8_t* data, size_t size, Id3v2Fields* fields);

// The same on the tag at the start of an open file of fileSize bytes, read through a small buffer
// so that a large picture frame is stepped over rather than read.
bool ReadId3v2FromFile(int fd, int64_t fileSize, Id3v2Fields* fields);

}  // namespace plovex
