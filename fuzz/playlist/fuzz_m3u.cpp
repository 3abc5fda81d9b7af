/*
 * Arbitrary bytes as an M3U file for the playlist loader; the low bits of the first two bytes
 * choose the read setting and the load mode.
 */
#include <unistd.h>

#include "fuzz/playlist/fuzz_scratch.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings.readInfoOnLoad = size > 0 && (data[0] & 1);
  const std::string path = WriteScratch("list.m3u", data, size);
  PlaylistLoadM3u(path, (size > 1 && (data[1] & 1)) ? PLAYLIST_REPLACE_PLAY : PLAYLIST_APPEND);
  PlaylistClear();
  if (chdir(ScratchDir().c_str()) != 0) return 0;
  return 0;
}
