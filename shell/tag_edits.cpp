/*
 * Brings the titles shown for a file up to date once its tag has changed.
 */
#include "shell/tag_edits.h"

#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"

namespace plovex {

void TitlesFollowTag(const std::string& file) {
  if (PlaylistRefreshTitlesOf(file) > 0) Shell().RefreshPlaylistEditor();
  if (CurrentShellTexts().currentFile != file) return;
  std::string entryFile, title;
  PlaylistGetCurrent(&entryFile, &title);
  // The current entry can name another file; the title then comes from TitleForName.
  PlaybackShowTitle(entryFile == file ? title : TitleForName(file, true));
}

}  // namespace plovex
