// Where the equalizer and the playlist editor open when they have no saved place: docked below the
// main window, as this kind of player starts, instead of on top of it.
#pragma once

#include <QPoint>

class QWidget;

namespace plovex {

// The saved place (x, y), or, when it was never set (PLACE_UNSET), the point at the main window's
// left edge just below the lowest of the main window and the other open windows given (their
// frames), so the window opening hides none of them.
QPoint PlaceOrDocked(int x, int y, const QWidget* other);

}  // namespace plovex
