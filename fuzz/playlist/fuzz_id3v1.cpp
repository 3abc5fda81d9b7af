#include "fuzz/playlist/fuzz_scratch.h"
#include "playlist/playlist_add.h"
#include "settings/settings.h"
#include "tags/id3v1.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Id3v1Tag tag;
  if (size >= ID3V1_SIZE && ParseTag(bytes.substr(size - ID3V1_SIZE), &tag)) {
    // What was read is written back the same way.
    Id3v1Tag again;
    if (!ParseTag(BuildTag(tag), &again) || again.genre != tag.genre) __builtin_trap();
  }
  // The file reader with its length estimate, and a title format taken from the data.
  const std::string path = WriteScratch("song.mp3", data, size);
  SetSettingsText(settings.titleFormat, bytes.substr(0, std::min<size_t>(size, 40)));
  std::string title;
  int32_t length = -1;
  ReadTagTitle(path, &title, &length);
  if (ReadTag(path, &tag)) {
    WriteTag(path, tag);
    RemoveTag(path);
  }
  return 0;
}
