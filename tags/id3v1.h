// The ID3v1 tag: the 128-byte record at the end of an MPx file, and the genre table. Texts are
// UTF-8 here and ISO-8859-1 on disk; characters without a Latin-1 form are written as '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

inline constexpr int ID3V1_SIZE = 128;

struct Id3v1Tag {
  std::string title, artist, album;  // 30 bytes each on disk
  std::string year;                  // 4 bytes
  std::string comment;               // 30 bytes
  uint8_t genre = 255;               // 255: none
};

// The genre's name, or "" for a slot without one (116..255).
std::string_view GenreName(uint8_t genre);

// Parses a 128-byte record: false unless it begins with "TAG". Each text loses the spaces at the
// very end of its field and then ends at its first zero byte.
bool ParseTag(std::string_view record, Id3v1Tag* tag);
// Builds the record: "TAG", each text space-filled to its width, the genre.
std::string BuildTag(const Id3v1Tag& tag);

// Reads the tag of a file: true with the fields when there is one; false (empty texts, genre 255)
// when there is none or the file cannot be read.
bool ReadTag(std::string_view file, Id3v1Tag* tag);
// Writes over an existing tag or appends one. Returns 0, or 1 when the file cannot be opened or
// written (the player does not report it).
int WriteTag(std::string_view file, const Id3v1Tag& tag);
// Cuts an existing tag off. Returns 0 (also when there was none), or 1 on failure.
int RemoveTag(std::string_view file);

}  // namespace plovex
