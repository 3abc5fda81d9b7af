/*
 * Arbitrary bytes as a PLS file for the playlist loader, then as a profile that has keys set in
 * it, is turned into bytes and is parsed again.
 */
#include <unistd.h>

#include "fuzz/playlist/fuzz_scratch.h"
#include "platform/profile.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "tests/platform/profile_probes.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings.readInfoOnLoad = 0;
  const std::string path = WriteScratch("list.pls", data, size);
  PlaylistLoadPls(path, PLAYLIST_APPEND);
  PlaylistClear();
  // Writing keys into what was read, as a save without deleting first does, and reading them back.
  Profile p = ParseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  // File1 is given twice: the later value, y, must be the one read back, whatever the data already
  // held under that key.
  ProfileSetStrings(p, "playlist", {{"File1", "x"}, {"NumberOfEntries", "1"}, {"File1", "y"}});
  const Profile back = ParseProfile(ProfileBytes(p));
  if (ProfileGetString(back, "playlist", "File1", "") != "y") __builtin_trap();
  if (ProfileGetInt(back, "playlist", "NumberOfEntries", -1) != 1) __builtin_trap();
  if (chdir(ScratchDir().c_str()) != 0) return 0;
  return 0;
}
