// A long add in the main window (a folder tree, a big selection or playlist file): the wait cursor,
// the count so far in the editor, the windows kept drawn, and the user's Stop and exit let through
// while every other click, key and drop is ignored until the add is done.
#pragma once

namespace plovex {

// A long add began (on) or ended: the wait cursor shows meanwhile.
void LongAddWaitCursor(bool on);
// One more entry was added: about five times a second the editor shows the count so far, every
// window repaints and the Stop button, the Stop key and the exit routes (the close button, the
// window manager's close) are answered; true when it did so.
bool LongAddProgress();
// True while a long add runs.
bool LongAddRunning();
// The main window is asked to exit: during a long add the add is stopped and the exit waits for it
// to return (true), so the list and settings are saved with what it found; false when no add runs.
bool LongAddDefersExit();

}  // namespace plovex
