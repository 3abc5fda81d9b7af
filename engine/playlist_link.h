// The engine's few compound calls into the playlist and the equalizer presets, in one place: an
// ordinary helper, not a seam (the engine sits above both and calls them directly).
#pragma once

#include <string>

namespace plovex {

// PlaylistRefreshTitle for the current entry.
void EngineRefreshCurrentTitle();
// The current entry's file name (or location) and display title; false when there is none.
bool EngineCurrentEntry(std::string& file, std::string& title);
// The number of entries in the list.
int EngineEntryCount();
// PlaylistSetCurrentLength.
void EngineSetCurrentLength(int seconds);
// The current entry's display title, when the current entry is still file; false otherwise.
bool EngineSetCurrentTitle(const std::string& file, const std::string& title);
// The files of the entries before and after the current one in the list ("" where there is none).
void EngineNeighbourFiles(std::string* before, std::string* after);
// The equalizer auto-load for a file about to play.
void EngineAutoLoadEq(const std::string& file);

}  // namespace plovex
