// Arbitrary bytes as the ID3v2 tag in front of a file: the ReplayGain read from its TXXX and
// RVA2 frames, and the factor under every mode, which must stay a finite, positive number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tags/id3v2_tag.h"
#include "tags/replaygain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovex;
  if (size > (1 << 20)) return 0;
  Id3v2Tag tag;
  if (!ParseId3v2Tag(std::string_view(reinterpret_cast<const char*>(data), size), &tag)) return 0;
  const ReplayGainValues v = ReplayGainFromId3v2(tag);
  for (const bool album : {false, true}) {
    for (const bool noClip : {false, true}) {
      ReplayGainChoice choice;
      choice.album = album;
      choice.noClip = noClip;
      choice.preampDb = 15;
      const float f = ReplayGainFactor(v, choice);
      if (!std::isfinite(f) || f < 0) __builtin_trap();
    }
  }
  return 0;
}
