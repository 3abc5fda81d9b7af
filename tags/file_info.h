// What the tag editor shows of a file: a short technical description taken from the first valid
// frame header in its first 4096 bytes ("MPEG info"), and the ID3v1 tag at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/id3v1.h"

namespace plovex {

inline constexpr int FILE_INFO_HEAD_BYTES = 4096;
inline constexpr char FILE_NOT_FOUND_TEXT[] = "File\r\nnot\r\nfound";
inline constexpr int TAG_TEXT_LIMIT = 30;  // title, artist, album, comment
inline constexpr int TAG_YEAR_LIMIT = 4;

struct FileInfo {
  bool opened = false;  // false: the text is FILE_NOT_FOUND_TEXT
  bool hasTag = false;
  std::string infoText;  // lines joined by CR LF
  Id3v1Tag tag;          // without a tag: empty texts but a title made of the file's name
};

// The information text for a file of fileSize bytes that begins with head: the size line, then,
// for the first valid frame header in head, its length, version and layer, bitrate and frames,
// rate and mode, and its flag bits.
std::string MpegInfoText(std::string_view head, int64_t fileSize);

// Reads the file's first bytes, its size and its tag. A name that cannot be opened as a regular
// file (missing, a folder, a location such as "http://...") gives FILE_NOT_FOUND_TEXT.
FileInfo ReadFileInfo(std::string_view file);

// The named genres (0..115) in the order of the editor's list: alphabetical, letter case aside.
std::vector<uint8_t> GenresInListOrder();

}  // namespace plovex
