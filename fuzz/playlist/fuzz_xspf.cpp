// Arbitrary bytes as an XSPF document: the parser ends; the tracks found, written out and parsed
// again, are the same tracks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/paths.h"
#include "platform/text.h"
#include "playlist/playlist_xspf.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::vector<XspfTrack> tracks = ParseXspf(xml);
  for (XspfTrack& t : tracks) {
    std::string name;
    if (XspfLocationName(t.location, &name)) {
      // A name goes out as a location and comes back as the same name.
      std::string back;
      if (!XspfLocationName(XspfLocationOf(name, name.front() != '/'), &back) || back != name) {
        if (!IsLocation(name)) __builtin_trap();
      }
    }
    // What the writer keeps of a title: valid UTF-8 without control characters but tab and LF.
    if (!IsValidUtf8(t.title)) t.title.clear();
    std::string kept;
    for (char c : t.title) {
      if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') kept += c;
    }
    t.title = kept;
    std::string loc;
    for (char c : t.location) {
      if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') loc += c;
    }
    t.location = loc;
  }
  const std::vector<XspfTrack> again = ParseXspf(BuildXspf(tracks));
  size_t k = 0;
  for (const XspfTrack& t : tracks) {
    // The reader trims blanks around a location and drops an empty one.
    const size_t a = t.location.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) continue;
    const std::string trimmed =
        t.location.substr(a, t.location.find_last_not_of(" \t\r\n") - a + 1);
    if (k >= again.size() || again[k].location != trimmed || again[k].title != t.title ||
        again[k].durationMs != t.durationMs)
      __builtin_trap();
    ++k;
  }
  if (k != again.size()) __builtin_trap();
  return 0;
}
