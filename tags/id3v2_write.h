// Writing the texts of an ID3v2 tag (versions 2.3 and 2.4): title, artist, album, year, comment,
// genre and track number. Only the frames of texts that changed are rebuilt; every other frame
// (pictures, lyrics, private and unknown frames) is written back byte for byte. The new tag goes
// in the old tag's place when it fits there with its padding; else the file is rewritten beside
// and renamed over, its audio bytes copied unchanged.
#pragma once

#include <string>
#include <string_view>

#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/id3v2_tag.h"

namespace plovex {

// The padding a rewritten tag gets, room for later edits.
inline constexpr int64_t ID3V2_NEW_PADDING = 2048;

// Sets each text of after that differs from before: the frame is rebuilt (2.3: ISO-8859-1, or
// UTF-16 for text beyond it; 2.4: UTF-8) in the place of the first frame of its kind, others of
// that kind go, and an empty text removes them. The year is TYER in 2.3 and TDRC in 2.4 (the other
// one goes); the comment is the one without a description.
void SetId3v2Texts(Id3v2Tag* tag, const Id3v2Fields& before, const Id3v2Fields& after);

// The frames as stored, each with its header: what a tag's body holds before its padding.
std::string Id3v2FrameBytes(const Id3v2Tag& tag);

// A whole tag of tagBytes bytes (header, frames, zero padding), without unsynchronisation, an
// extended header or a footer; "" when the frames do not fit.
std::string BuildId3v2(const Id3v2Tag& tag, int64_t tagBytes);

// What becomes of the ID3v1 tag at the file's end when the ID3v2 tag is written.
enum class Id3v1Step { KEEP, WRITE, REMOVE };

// Writes after into the ID3v2 tag at the start of file (2.3 or 2.4), and v1 at the end as step
// says. Returns 0, or 1 with *why set (the file is then as it was).
int WriteId3v2Texts(std::string_view file, const Id3v2Fields& after, Id3v1Step step,
                    const Id3v1Tag& v1, std::string* why);

}  // namespace plovex
