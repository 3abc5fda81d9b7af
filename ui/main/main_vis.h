// The built-in visualization's place in the main window.
#pragma once

namespace plovex {

// Where the visualization's pictures go: into the main window's back buffer and onto the window
// (nothing while the skin is not built). The start-up hands it to WirePlayer; the window's clicks
// and the engine start and stop the timer through SetVisTimer.
class VisPictureSink;
VisPictureSink& MainWindowVisPicture();

// The visualization's frames on the UI thread (a Qt timer), handed to WirePlayer with the
// picture, so that the frames and their copies to the window wake one thread.
class VisFrameClock;
VisFrameClock& MainWindowVisClock();

}  // namespace plovex
