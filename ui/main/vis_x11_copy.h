// The visualization's pictures copied straight onto the main window on an X display, from the
// thread that draws them, over a small X connection of its own: a frame then wakes no other
// thread of the player. The window's own repaints still paint the same pixels from the skin's
// back buffer. Only where the windows are on X (the xcb platform); elsewhere nothing opens and
// the pictures go through the window's usual repaint.
#pragma once

#include <cstdint>

namespace plovex {

// Opens the connection when the application runs on the xcb platform and the library is built
// in; true when open. UI thread, once the application exists.
bool VisX11Open();

// The rest run with the skin's lock held (ui/skin/skin.h), on any thread.

// Open, and not lost since.
bool VisX11Opened();
// The window the pictures go to (0: none, while the window is hidden or gone) and its scale (1,
// or 2 at double size). The window's depth and pixel layout are checked here: a window whose
// pixels are not 32-bit little-endian RGB gets no copies.
void VisX11SetTarget(uint32_t window, int scale);
// The window painted itself from the back buffer, which a copy already on its way could arrive
// after: the next copies send the whole area, not only the rows that changed.
void VisX11WindowPainted();
// True once for each copy that must send the whole area (see VisX11WindowPainted).
bool VisX11WholeAreaDue();
// Sends the back buffer's rectangle (skin pixels) to the window, awaiting no reply; nothing while
// the window is hidden. False when the connection is not open or the window's pixels are not
// plain (the caller repaints the usual way then).
bool VisX11Copy(int x, int y, int w, int h);
// Closes the connection; before the window is destroyed.
void VisX11Close();

}  // namespace plovex
