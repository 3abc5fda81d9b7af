// What only the tests ask of the ID3v2 writer (defined in tags/id3v2_write.cpp).
#pragma once

#include <string_view>

#include "tags/id3v2_write.h"

namespace plovex {

// The version of the tag at the start of file (2, 3 or 4), or 0 when there is none.
int Id3v2VersionOf(std::string_view file);

}  // namespace plovex
