// The program entry: the start-up in its order, choosing the window front end or, with
// "--console" or without a display, the terminal one.
#pragma once

#include <string>

namespace plovex {

// Opens the remote channel, then creates and shows the main window, then lets the loop answer the
// channel: a request sent the moment the window appears is answered. 0, or -1 when the window
// could not be made. *remoteFailure is empty, or says why no channel could be opened (the player
// then runs without one; the caller shows it once the window is there).
int StartupShowMainWindow(std::string* remoteFailure);

// Whether a display can be reached (a Qt platform, a Wayland or an X display is named).
bool DisplayAvailable();

// The whole program: returns its exit code (1 after handing the names to a running player).
int PlovexMain(int argc, char** argv);

}  // namespace plovex
