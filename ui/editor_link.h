// The playlist editor's host on the main window: its menu check and editor button, the window
// modes, the title, playback and the add dialogs. The start-up passes it to SetEditorHost.
#pragma once

namespace plovex {

class EditorHost;
EditorHost& MainWindowEditorHost();

// A long add (a folder tree, a playlist file) began (on) or ended: the wait cursor shows meanwhile.
void LongAddWaitCursor(bool on);
// One more entry was added: about five times a second the editor shows the count so far and every
// window repaints (user input waits until the add is done).
void LongAddProgress();

}  // namespace plovex
