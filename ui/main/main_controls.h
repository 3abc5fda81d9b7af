// The main window's buttons and sliders: one handler for every left-button event (skin
// coordinates), the right-button area menus, the double-click actions, and the play time.
#pragma once

#include <string>

namespace plovex {

struct MainMouse {
  // the current event
  int x = 0, y = 0, action = 0, keys = 0;
  int windowX = 0, windowY = 0;  // the same event in window pixels (exact in double size)
  int windowDragging = 0, grabX = 0, grabY = 0;  // grab in window pixels
  int seekDragging = 0, seekGrab = 14;
  int volumeDragging = 0, volumeGrab = 7;
  int balanceDragging = 0, balanceGrab = 7;
  int titleDragging = 0, lastX = -1;
  int clutterbarHeld = 0;
  int shufflePressed = 0, repeatPressed = 0, transportPressed = 0, ejectPressed = 0;
  int eqPressed = 0, editorPressed = 0;
  int shadePressed = 0, minimizePressed = 0, closePressed = 0, menuPressed = 0;
  int timeBlink = 0;
};
extern MainMouse mainMouse;

// action: 0 move, 1 press, -1 release; keys: MK_ flags.
void HandleMainMouse(int x, int y, int action, int keys);
// The same while a long add runs: only the Stop button (Stop, whatever keys are held) and the close
// button answer; the rest of the window ignores the mouse until the add is done.
void HandleMainMouseDuringAdd(int x, int y, int action, int keys);
void ShowPlayTime(int seconds, int pressed);
// The title with its length (lengthSeconds while playing, else the entry's).
void RedrawSongTitle();
int TitleLength();
// A slider drag or a hand scroll is in progress (the automatic scrolling waits).
bool TitleScrollBusy();

// Right button released at a window position (unhalved); key flags.
void RightButtonMenu(int windowX, int windowY, int keys);
// The area whose menu a right click at skin (x, y) shows, or AREA_MENU_NONE (the main popup).
int RightButtonArea(int x, int y);
// Left double-click at a window position (unhalved).
void DoubleClickAction(int windowX, int windowY, int keys);

}  // namespace plovex
