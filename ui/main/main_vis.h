// The built-in visualization's place in the main window.
#pragma once

namespace plovex {

// Sends the visualization timer's pictures to the main window (the window calls it when it is
// created; its clicks and the engine start and stop the timer through SetVisTimer).
void InstallMainVis();

}  // namespace plovex
