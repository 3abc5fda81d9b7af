// The end of the window player when its display goes away (the X server ends or its connection
// breaks): Qt's X11 platform (or Xlib under it) then calls exit() from wherever it noticed, which
// would lose the settings and the playlist and, with the threads still running, abort and dump
// core. Caught at Qt's last message, on the user-interface thread, the player instead saves
// what a normal exit saves, stops playback (a WAV file being written gets its header), says so
// on stderr and ends with EXIT_DISPLAY_LOST.
#pragma once

#include <functional>
#include <string>

namespace plovex {

// Watches Qt's messages from here on (once, after the QApplication exists). `save` is the exit's
// save (0, or nonzero with *failure saying why) and `stop` stops playback; both run on the
// user-interface thread, and only while DisplayLossSaves is on.
void WatchForDisplayLoss(std::function<int(std::string*)> save, std::function<void()> stop);

// On once the settings and the saved playlist are loaded; off again when the normal exit has
// saved them itself (the list is emptied after that save, and must not be written again).
void DisplayLossSaves(bool on);

// What the player does when Qt reports the lost display: with DisplayLossSaves on and on the
// user-interface thread, the save; the line on stderr; then the stop. The caller ends the process.
void EndForLostDisplay(const std::string& qtMessage);

// Whether a message of Qt reports that the display's connection is gone.
bool IsDisplayLossMessage(const std::string& message);

}  // namespace plovex
