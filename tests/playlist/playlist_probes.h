// Playlist operations that only the tests use (defined in playlist/playlist.cpp and
// playlist/playlist_add.cpp).
#pragma once

#include <string_view>

#include "playlist/playlist.h"
#include "playlist/playlist_add.h"

namespace plovex {

// Removes the current entry.
void PlaylistRemoveCurrent();
// The buffer of a multi-selection: a directory, then names, each ended by '\0', ended by an empty
// name. ".m3u", ".m3u8", ".pls" and ".xspf" names are appended as playlists.
void PlaylistAddSelection(std::string_view buffer);

}  // namespace plovex
