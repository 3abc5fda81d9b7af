// The built-in visualization's place in the main window.
#pragma once

namespace plovex {

// Sends the visualization timer's pictures to the main window and lets the window's clicks and
// the engine start and stop the timer.
void InstallMainVis();

}  // namespace plovex
