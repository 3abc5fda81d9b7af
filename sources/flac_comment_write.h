// Writing a FLAC file's Vorbis comments through libFLAC's metadata chain: every other block
// (STREAMINFO, SEEKTABLE, PICTURE, APPLICATION, CUESHEET, ...) and every comment not named in the
// edit stays as it was.
#pragma once

#include <string>
#include <vector>

namespace plovex {

// One comment to set: NAME (ASCII, no '=') and its new value in UTF-8; an empty value removes
// every comment of that name.
struct CommentEdit {
  std::string name;
  std::string value;
};

// Applies the edits to the FLAC file at path: a value replaces the first comment of its name in
// place (later ones of the same name stay) or is added at the end; a file without a comment block
// is given one after its STREAMINFO. The padding at the end absorbs the change when it is large
// enough (the blocks are then written in place); otherwise the whole file is written anew to a
// temporary file beside it, which is renamed over the file. Either way the blocks libFLAC writes
// are checked first (they must chain up to the audio, which must be the same bytes), so that a
// damaged block libFLAC cannot write back as it was read never reaches the file. The file keeps
// its mode and owner; its modification time becomes now. Returns false with *error set ("the
// file is read-only", ...) when the file cannot be read or written; the file is then as it was.
bool WriteFlacComments(const std::string& path, const std::vector<CommentEdit>& edits,
                       std::string* error);

}  // namespace plovex
