// The playlist editor's "Load Playlist" and "Save playlist" dialogs.
#pragma once

#include <string>

class QWidget;

namespace plovex {

// Asks for a ".pls" or ".m3u" file and loads it, replacing the list without playing (mode -1).
// Returns the file's name when it was loaded; empty when cancelled, when the load failed, when the
// name has another extension, or while the dialog is already showing.
std::string LoadPlaylistDialog(QWidget* owner);

// Asks for a name (".m3u" unless the name or the chosen type says ".pls") and writes the list to
// it, a PLS file from scratch. Returns the name; empty when cancelled or already showing, and
// when the file could not be written (then a message says so).
std::string SavePlaylistDialog(QWidget* owner);

}  // namespace plovex
