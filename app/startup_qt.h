// The program entry: the start-up in its order, choosing the window front end or, with
// "--console" or without a display, the terminal one.
#pragma once

namespace plovex {

// Whether a display can be reached (a Qt platform, a Wayland or an X display is named).
bool DisplayAvailable();

// The whole program: returns its exit code (1 after handing the names to a running player).
int PlovexMain(int argc, char** argv);

}  // namespace plovex
