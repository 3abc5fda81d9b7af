// The texts a title is made of, from a FLAC or Ogg file's Vorbis comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovex {

struct SourceTags {
  std::string title, artist, album, year, comment, genre, track, albumArtist;
  int32_t lengthSeconds = -1;
};

// True for a FLAC, Ogg Vorbis or Ogg Opus file (by its content) whose comments could be read:
// TITLE, ARTIST, ALBUM, DATE (its first four characters as the year), COMMENT (else
// DESCRIPTION), GENRE, TRACKNUMBER and ALBUMARTIST, and its length. False for any other file.
bool ReadSourceTags(const std::string& path, SourceTags* tags);
// The same texts from comments "NAME=value" (a stream's song); the length is left alone.
void SourceTagsFromComments(const std::vector<std::string>& comments, SourceTags* tags);

}  // namespace plovex

namespace plovex {

struct SourceFacts;

// The File Info text of a FLAC or Ogg file (lines joined by CR LF): its size, format, rate and
// channels, and for FLAC the bits, samples and MD5, for Vorbis and Opus the bitrate and the
// encoder, for Opus the pre-skip and the head's output gain; then its length.
std::string SourceInfoText(const SourceFacts& facts, int64_t fileSize);

}  // namespace plovex
