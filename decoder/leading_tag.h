// Where the audio of a file begins: the ID3v2 tags that many files carry in front of their first
// frame are stepped over by their declared size, so that a large tag (a cover picture) neither
// counts towards the track's length and seek positions nor outruns the opening search.
#pragma once

#include <cstdint>

namespace plovex {

// The bytes taken by the ID3v2 tags at the start of data, one after another: each is "ID3", a
// major version and revision below 0xFF, a flags byte, and a size in four bytes of seven bits
// each, followed by that many bytes and, when flag bit 4 is set, a 10-byte footer. A tag that
// does not end inside data is not counted, nor is anything after it. 0 when data does not start
// with a whole tag.
int32_t LeadingTagBytes(const uint8_t* data, int32_t length);

// The whole size (header, body, footer) of the one tag whose 10-byte header is at p, when it ends
// within `available` bytes from p; 0 otherwise. Reads only the header.
int64_t TagBytesAt(const uint8_t* p, int64_t available);

}  // namespace plovex
