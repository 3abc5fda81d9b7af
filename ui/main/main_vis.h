// The built-in visualization's place in the main window.
#pragma once

namespace plovex {

// Where the visualization's pictures go: into the main window's back buffer and onto the window
// (nothing while the skin is not built). The start-up hands it to WirePlayer; the window's clicks
// and the engine start and stop the timer through SetVisTimer.
class VisPictureSink;
VisPictureSink& MainWindowVisPicture();

// What runs the visualization's frames, handed to WirePlayer with the picture so that a frame
// wakes one thread: on an X display a timer thread of its own, which copies the picture to the
// window itself; elsewhere the UI thread (a Qt timer), which paints it.
class VisFrameClock;
VisFrameClock& MainWindowVisClock();

}  // namespace plovex
