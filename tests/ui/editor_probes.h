// What only the tests ask of the playlist editor (defined in
// ui/editor/playlist_editor_window.cpp).
#pragma once

#include "ui/editor/playlist_editor_window.h"

namespace plovex {

// The lines of entries appended since the last refill or insert, keeping the selection.
void EditorInsertNewLines();
// The time text as the editor shows it; empty while it is closed.
std::string EditorTimeText();
// The playlist file name that Ctrl+S writes, empty until one was loaded or saved in this run.
const std::string& EditorRememberedName();

}  // namespace plovex
