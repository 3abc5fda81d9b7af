// An ID3v2 tag held whole, as a list of frames kept as they are stored, for the tag editor (which
// rewrites some frames and keeps every other byte for byte) and for the pictures it carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

struct Id3v2Frame {
  std::string id;             // "TIT2" ("TT2" in version 2.2)
  uint8_t flags[2] = {0, 0};  // status and format flags (none in 2.2)
  std::string data;           // the frame's bytes after its header, as stored
};

struct Id3v2Tag {
  int major = 0;  // 2, 3 or 4
  int revision = 0;
  int64_t tagBytes = 0;  // header, extended header, frames, padding and footer: the tag's place
  std::vector<Id3v2Frame> frames;
};

// The largest tag the editor and the cover reader take into memory.
inline constexpr int64_t ID3V2_WHOLE_LIMIT = int64_t{64} << 20;

// Parses the tag at the start of bytes (header included; bytes may go on past the tag). A tag
// unsynchronised as a whole (2.2, 2.3) is read back first; in 2.4 its frames are marked
// unsynchronised one by one, so that they read the same in a tag without the mark. The extended
// header is stepped over. A frame that reaches past the tag ends the list. False when bytes do not
// start with a whole tag of version 2.2 to 2.4.
bool ParseId3v2Tag(std::string_view bytes, Id3v2Tag* tag);

// Reads the first tag of an open file (at most ID3V2_WHOLE_LIMIT bytes of it) and parses it.
bool ReadId3v2TagFromFile(int fd, int64_t fileSize, Id3v2Tag* tag);

// Where the audio of an open file starts: after the ID3v2 tags in front of it, each stepped over
// by its declared size (0 when there are none, or when one does not end inside the file).
int64_t LeadingTagsEnd(int fd, int64_t fileSize);

// A frame's content as its format flags leave it: the group byte and data length dropped, a frame
// unsynchronisation undone. False for a compressed or encrypted frame, or one too short.
bool FrameContent(const Id3v2Tag& tag, const Id3v2Frame& frame, std::string* content);

}  // namespace plovex
