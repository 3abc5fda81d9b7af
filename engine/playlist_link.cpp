/*
 * Passes engine requests on to the playlist and the equalizer presets and keeps no state, so the
 * current entry is looked up afresh on each call.
 */
#include "engine/playlist_link.h"

#include "eq/eq_presets.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"

namespace plovex {

void EngineRefreshCurrentTitle() {
  PlaylistRefreshTitle(playlist.current);
}

bool EngineCurrentEntry(std::string& file, std::string& title) {
  PlaylistGetCurrent(&file, &title);
  return !file.empty();
}

int EngineEntryCount() {
  return PlaylistCount();
}

void EngineSetCurrentLength(int seconds) {
  PlaylistSetCurrentLength(seconds);
}

bool EngineSetCurrentTitle(const std::string& file, const std::string& title) {
  std::string current;
  // Compared before the replace, so a title meant for an earlier track cannot land on the entry
  // that is current now.
  if (PlaylistGetEntry(playlist.current, &current, nullptr) != 0 || current != file) return false;
  PlaylistReplaceCurrent(file, title);
  return true;
}

void EngineNeighbourFiles(std::string* before, std::string* after) {
  // Cleared first, so a skipped side stays empty: with 3 entries and current 2, only before is
  // looked up.
  before->clear();
  after->clear();
  const int32_t current = playlist.current;
  if (current > 0) PlaylistGetEntry(current - 1, before, nullptr);
  if (current + 1 < PlaylistCount()) PlaylistGetEntry(current + 1, after, nullptr);
}

void EngineAutoLoadEq(const std::string& file) {
  AutoLoadForFile(file);
}

}  // namespace plovex
