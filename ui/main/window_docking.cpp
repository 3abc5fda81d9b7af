// The first place of the equalizer and the playlist editor.
#include "ui/main/window_docking.h"

#include <QWidget>

#include <algorithm>

#include "settings/settings.h"
#include "ui/main/main_window.h"

namespace plovex {

QPoint PlaceOrDocked(int x, int y, const QWidget* other) {
  // One coordinate that differs from PLACE_UNSET is enough for both to be used as they are.
  if (x != PLACE_UNSET || y != PLACE_UNSET) return QPoint(x, y);
  const QWidget* main = MainWindowWidget();
  if (main == nullptr) return QPoint(settings.mainX, settings.mainY);
  const QRect mainFrame = main->frameGeometry();
  int bottom = mainFrame.bottom();
  if (other != nullptr && other->isVisible())
    bottom = std::max(bottom, other->frameGeometry().bottom());
  // QRect's bottom is the last row inside it: a frame with top 100 and height 116 ends at 215, so
  // the new window starts at 216.
  return QPoint(mainFrame.left(), bottom + 1);
}

}  // namespace plovex
