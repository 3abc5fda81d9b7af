// Arbitrary bytes as the tag the editor rewrites: the texts set come back as set, and every frame
// that is not one of the editor's texts is written back byte for byte, in order. The front cover
// reader takes the same tag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/cover_art.h"
#include "tags/id3v2.h"
#include "tags/id3v2_tag.h"
#include "tags/id3v2_write.h"

using namespace plovex;

namespace {

bool EditorsText(const std::string& id) {
  for (const char* t : {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "COMM", "TCON", "TRCK"}) {
    if (id == t) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Id3v2Tag tag;
  if (!ParseId3v2Tag(bytes, &tag)) return 0;
  CoverPicture cover;
  if (FrontCover(tag, &cover) && (cover.data.empty() || cover.data.size() > size)) __builtin_trap();
  if (tag.major < 3) return 0;
  Id3v2Fields before;
  ParseId3v2(data, size, &before);
  std::vector<Id3v2Frame> others;
  for (const Id3v2Frame& f : tag.frames) {
    if (!EditorsText(f.id)) others.push_back(f);
  }
  Id3v2Fields after = before;
  after.title = "T\xC3\xAFtle \xE2\x82\xAC";
  after.artist = "";
  after.year = "2024";
  after.comment = "c\xC5\x93";
  after.track = "1/2";
  SetId3v2Texts(&tag, before, after);
  const std::string frames = Id3v2FrameBytes(tag);
  const std::string written = BuildId3v2(tag, static_cast<int64_t>(frames.size()) + 10 + 16);
  if (written.empty()) return 0;  // beyond 256 MB: refused
  Id3v2Fields back;
  if (!ParseId3v2(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &back))
    __builtin_trap();
  if (back.title != after.title || back.artist != "" || back.year != "2024" || back.track != "1/2")
    __builtin_trap();
  Id3v2Tag again;
  if (!ParseId3v2Tag(written, &again)) __builtin_trap();
  size_t k = 0;
  for (const Id3v2Frame& f : again.frames) {
    if (EditorsText(f.id)) continue;
    if (k >= others.size() || f.id != others[k].id || f.data != others[k].data ||
        f.flags[0] != others[k].flags[0] || f.flags[1] != others[k].flags[1])
      __builtin_trap();
    ++k;
  }
  if (k != others.size()) __builtin_trap();
  return 0;
}
