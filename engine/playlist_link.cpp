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
  if (PlaylistGetEntry(playlist.current, &current, nullptr) != 0 || current != file) return false;
  PlaylistReplaceCurrent(file, title);
  return true;
}

void EngineAutoLoadEq(const std::string& file) {
  AutoLoadForFile(file);
}

}  // namespace plovex
