// The front cover of an audio file of any format, found by the file's content: a FLAC file's
// PICTURE blocks, the METADATA_BLOCK_PICTURE comments of FLAC, Ogg Vorbis and Ogg Opus files
// (each the base64 form of a FLAC picture block), an MPEG file's ID3v2 pictures.
#pragma once

#include <string>

#include "tags/cover_art.h"

namespace plovex {

// The file's front cover (picture type 3), else its first picture, in the file's order (a FLAC
// file's blocks, then its comments); the pictures of an ID3v2 tag in front when the file holds
// none of its own. False when it has none that can be read: a damaged block or comment, or a
// linked picture ("-->"), is passed over.
bool ReadFrontCover(const std::string& audioFile, CoverPicture* cover);

// The path of a copy of the file's front cover in folder (CoverCopyIn), "" when it has none.
std::string CoverFileIn(const std::string& folder, const std::string& audioFile);
// The same in the user's cache folder (CoverCacheFolder). Any thread.
std::string CoverFileFor(const std::string& audioFile);

}  // namespace plovex
