/*
 * Playlist entries are refreshed before the main window, which then shows the current entry's new
 * title, or TitleForName's when that entry is another file.
 */
#include "ui/tags/tag_edits.h"

#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"

namespace plovex {

int TitlesFollowTag(const std::string& file) {
  const int entries = PlaylistRefreshTitlesOf(file);
  if (CurrentShellTexts().currentFile == file) {
    std::string entryFile, title;
    PlaylistGetCurrent(&entryFile, &title);
    PlaybackShowTitle(entryFile == file ? title : TitleForName(file, true));
  }
  return entries;
}

}  // namespace plovex
