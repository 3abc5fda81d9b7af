// What the tag editor shows of a file: a short technical description taken from the first valid
// frame header in the 4096 bytes after its leading ID3v2 tags ("MPEG info"), with the facts of
// the encoder's tag frame and of the tags, and the ID3v1 tag at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/replaygain.h"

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
  int id3v2Major = 0;    // the version of the ID3v2 tag in front (2, 3, 4); 0 without one
  Id3v2Fields v2;        // its texts
};

// Where the audio lies in a file, and the tags around it.
struct AudioPlace {
  int64_t audioBytes = -1;  // between the leading ID3v2 tags and an ID3v1 tag; -1: the file size
  int id3v2Major = 0;       // the version of the first leading tag; 0: none
  int64_t id3v2Bytes = 0;   // the bytes of the leading tags
  bool id3v1 = false;
  ReplayGainValues gain;  // from the ID3v2 tag; the encoder's tag frame fills in what it lacks
};

// The information text for a file of fileSize bytes whose audio begins with head: the size line,
// then, for the first valid frame header in head, its length, version and layer, bitrate and
// frames, rate and mode, and its flag bits. When that frame is an encoder's tag frame (Xing,
// Info, VBRI), the length, frame count and (average) bitrate are the tag frame's, and its facts
// follow: its kind, the encoder, the delay and padding it added and the length without them (the
// encoder's input), and the ReplayGain; then the tags the file has.
std::string MpegInfoText(std::string_view head, int64_t fileSize, const AudioPlace& place = {});

// Reads the file's ID3v2 tag, the first bytes of its audio, its size and its ID3v1 tag. A name that
// cannot be opened as a regular file (missing, a folder, a location such as "http://...") gives
// FILE_NOT_FOUND_TEXT.
FileInfo ReadFileInfo(std::string_view file);

// The named genres (0..115) in the order of the editor's list: alphabetical, letter case aside.
std::vector<uint8_t> GenresInListOrder();

}  // namespace plovex
