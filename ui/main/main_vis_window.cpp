// The built-in visualization in the main window: the picture drawn by the visualization timer,
// put into the skin's back buffer in the skin's visualization colours and copied to the window.
#include "ui/main/main_vis.h"

#include "ui/skin/skin.h"
#include "vis/vis_display.h"

#include <QImage>

#include <algorithm>

namespace plovex {

namespace {

// Timer thread (or the UI thread when the timer stops): the back buffer is shared under the
// skin's lock, and the repaint request goes to the UI thread. Only the rows whose pixels changed
// are repainted, and nothing is asked of the UI thread when none did (silence, bars at rest).
class WindowPicture final : public VisPictureSink {
 public:
  void Show(const VisDisplay& d, bool shade) override;
};

void WindowPicture::Show(const VisDisplay& d, bool shade) {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  if (!skin.built || skin.backBuffer.isNull()) return;
  const int w = shade ? VIS_SHADE_WIDTH : VIS_WIDTH;
  const int h = shade ? VIS_SHADE_HEIGHT : VIS_HEIGHT;
  const int x0 = shade ? VIS_SHADE_X : VIS_X;
  const int y0 = shade ? VIS_SHADE_Y : VIS_Y;
  QRgb colours[23];
  for (int i = 0; i < 23; ++i)
    colours[i] = qRgb(VIS_COLOURS[i][0], VIS_COLOURS[i][1], VIS_COLOURS[i][2]);
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(skin.backBuffer.scanLine(y0 + y)) + x0;
    bool changed = false;
    for (int x = 0; x < w; ++x) {
      const QRgb c = colours[d.picture[y][x] < 23 ? d.picture[y][x] : 0];
      if (row[x] != c) {
        row[x] = c;
        changed = true;
      }
    }
    if (changed) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (bottom >= 0 && skin.screenCopyOn) CopyToWindow(x0, y0 + top, w, bottom - top + 1);
}

}  // namespace

VisPictureSink& MainWindowVisPicture() {
  static WindowPicture picture;
  return picture;
}

}  // namespace plovex
