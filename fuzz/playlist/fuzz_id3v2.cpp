// Arbitrary bytes as an ID3v2 tag: every text that comes out is UTF-8 of at most 1024 bytes.
#include <cstddef>
#include <cstdint>

#include "platform/text.h"
#include "tags/id3v2.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Id3v2Fields f;
  if (!ParseId3v2(data, size, &f)) return 0;
  for (const std::string* text : {&f.title, &f.artist, &f.album, &f.year, &f.comment, &f.genre}) {
    if (!IsValidUtf8(*text) || text->size() > 1024) __builtin_trap();
  }
  return 0;
}
