// Arbitrary bytes as an M3U8 file: read, written as M3U8 and read again, the list is the same.
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/playlist/fuzz_scratch.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings.readInfoOnLoad = 0;
  // The playlist outlives a run, and the load below appends: entries left from before would end up
  // in the first list.
  PlaylistClear();
  const std::string path = WriteScratch("list.m3u8", data, size);
  PlaylistLoadM3u(path, PLAYLIST_APPEND);
  std::vector<std::string> first;
  // Only the file names are compared, in order; other fields of an entry may differ.
  for (const auto& e : playlist.entries) first.push_back(e.file);
  const std::string again = ScratchDir() + "/again.m3u8";
  if (PlaylistSaveM3u8(again) != 0) __builtin_trap();
  // Without this the second load would append to the first list, and any list with entries would
  // come back doubled.
  PlaylistClear();
  PlaylistLoadM3u(again, PLAYLIST_APPEND);
  std::vector<std::string> second;
  for (const auto& e : playlist.entries) second.push_back(e.file);
  if (first != second) __builtin_trap();
  PlaylistClear();
  if (chdir(ScratchDir().c_str()) != 0) return 0;
  return 0;
}
