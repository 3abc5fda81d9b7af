// The right-button menus of the main window's areas and the left double-click actions.
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_settings.h"
#include "engine/plugin_host.h"
#include "settings/settings.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_window.h"
#include "vis/vis_display.h"

#include <QCursor>
#include <QThread>

namespace plovex {

namespace {

// Lower bounds included, upper bounds excluded.
bool In(int x, int y, int x0, int x1, int y0, int y1) {
  // Touching areas can therefore share a number: x 37 belongs to play, not to previous.
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

}  // namespace

// Takes skin pixels. The order decides overlaps: in the shade x 215 lies in both next and open,
// and next is asked first.
int RightButtonArea(int x, int y) {
  bool shade = settings.windowShade != 0;
  auto area = [&](int x0, int x1, int y0, int y1) { return In(x, y, x0, x1, y0, y1); };
  if (area(106, 266, 25, 35)) return AREA_MENU_TITLE;
  if (area(36, 96, 26, 39) || (shade && area(129, 157, 3, 9))) return AREA_MENU_TIME;
  if (area(27, 99, 40, 61) || (shade && area(78, 116, 4, 11))) return AREA_MENU_VIS;
  if (area(16, 37, 88, 106) || (shade && area(167, 176, 3, 12))) return AREA_MENU_PREVIOUS;
  if (area(37, 62, 88, 106) || (shade && area(176, 186, 3, 12))) return AREA_MENU_PLAY;
  if (area(62, 89, 88, 106) || (shade && area(186, 196, 3, 12))) return AREA_MENU_PAUSE;
  if (area(89, 107, 88, 106) || (shade && area(196, 206, 3, 12))) return AREA_MENU_STOP;
  if (area(107, 130, 88, 106) || (shade && area(206, 216, 3, 12))) return AREA_MENU_NEXT;
  if (area(136, 158, 89, 105) || (shade && area(215, 225, 3, 12))) return AREA_MENU_OPEN;
  // Without a track that can be sought, the slider's place falls through to the general menu.
  if (Transport().Playing() && !Transport().IsStream() && area(18, 263, 73, 81))
    return AREA_MENU_POSITION;
  if (area(164, 211, 89, 104)) return AREA_MENU_SHUFFLE;
  if (area(211, 239, 89, 104)) return AREA_MENU_REPEAT;
  if (area(219, 242, 58, 70)) return AREA_MENU_EQ;
  if (area(242, 265, 58, 70)) return AREA_MENU_EDITOR;
  if (area(199, 212, 43, 50)) return AREA_MENU_QUALITY;
  return AREA_MENU_NONE;
}

void RightButtonMenu(int windowX, int windowY, int keys) {
  // No menu opens in the middle of a left-button drag.
  if (keys & MK_LBUTTON) return;
  QPoint cursor = QCursor::pos();
  int x = windowX, y = windowY;
  if (settings.doubleSize) {
    x /= 2;
    y /= 2;
  }
  int area = RightButtonArea(x, y);
  if (area == AREA_MENU_NONE) {
    ShowMainPopupAt(cursor.x(), cursor.y());
    return;
  }
  int id = ShowAreaMenu(area, cursor.x(), cursor.y());
  // 0 means the menu was closed without a choice.
  if (id) SendMainCommand(id);
}

void DoubleClickAction(int windowX, int windowY, int keys) {
  int x = windowX, y = windowY;
  if (settings.doubleSize) {
    x /= 2;
    y /= 2;
  }
  auto in = [&](int x0, int x1, int y0, int y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
  };
  bool shade = settings.windowShade != 0;
  if (in(6, 16, 4, 12)) {
    // The first click started this timer; left running, it could still open the menu during the
    // exit.
    KillMainTimer(TIMER_MENU);
    MainWindowProc(WM_DESTROY, 0, 0);
    return;
  }
  if (shade && (in(129, 158, 5, 10) || in(168, 213, 2, 11))) {
    // A quick second click arrives as a double click; it is replayed as a press so that it counts.
    // WindowMove needs the unscaled coordinates.
    mainMouse.windowX = windowX;
    mainMouse.windowY = windowY;
    HandleMainMouse(x, y, 1, keys | MK_LBUTTON);
    return;
  }
  if (in(118, 265, 25, 34)) {
    SendMainCommand(CMD_FILE_INFO);
    return;
  }
  // While a track plays, the first click has already stepped the mode in TimeVisShade, and this
  // undoes it: 0 became 1, and (1 + 2) % 3 is 0. The double click then only toggles the plug-in.
  if (in(24, 99, 43, 58) || (shade && in(79, 116, 5, 9))) {
    // The decode and timer threads read the mode: one whole store.
    StoreSetting(settings.visMode,
                 shade ? (settings.visMode == 0 ? 1 : 0) : (settings.visMode + 2) % 3);
    SetVisTimer(settings.visMode);
    CurrentPluginHost().ToggleVisPlugin();
    return;
  }
  // Stops short of the minimize button, which starts at x 244.
  if (y < 15 && x < 244) {
    SendMainCommand(CMD_WINDOWSHADE);
    // Show the new size at once, then drop the mouse events that arrived meanwhile, so the
    // second click's release does not act on the resized window.
    RepaintMainWindow();
    QThread::msleep(200);
    // The release that would end a window move may be among the events dropped next.
    mainMouse.windowDragging = 0;
    DropPendingMouseEvents();
    return;
  }
  mainMouse.windowX = windowX;
  mainMouse.windowY = windowY;
  HandleMainMouse(x, y, 1, keys | MK_LBUTTON);
}

}  // namespace plovex
