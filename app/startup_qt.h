// The program entry: the start-up in its order, choosing the window front end or, with
// "--console" or without a display, the terminal one.
#pragma once

#include <string>
#include <string_view>

namespace plovex {

// Opens the remote channel, then creates and shows the main window, then lets the loop answer the
// channel: a request sent the moment the window appears is answered. 0, or -1 when the window
// could not be made. *remoteFailure is empty, or says why no channel could be opened (the player
// then runs without one; the caller shows it once the window is there).
int StartupShowMainWindow(std::string* remoteFailure);

// Whether a display can be reached (a Qt platform, a Wayland or an X display is named).
bool DisplayAvailable();

// The Qt platform the windows ask for: "xcb" on a Wayland session (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland") when an X display is reachable (XWayland), since a Wayland window
// cannot place itself; empty leaves Qt's own choice (a platform chosen in QT_QPA_PLATFORM, an X
// session, or Wayland without X, where the compositor places the windows).
std::string WindowPlatformFor(std::string_view chosen, std::string_view waylandDisplay,
                              std::string_view sessionType, bool xReachable);

// The whole program: returns its exit code (1 after handing the names to a running player).
int PlovexMain(int argc, char** argv);

}  // namespace plovex
