// The drawing operations of the main window's face. Each one builds the skin when needed, draws
// into the back buffer under the skin's lock and, unless the copies are held back, asks the window
// to show its rectangle.
#pragma once

#include <string>

namespace plovex {

// active, shaded, alternate choose the row of bitmap 150.
void DrawTitleBar(int active, int shaded, int alternate);
// -1 leaves a button as it is; 0 normal, 1 pressed.
void DrawTitleButtons(int menu, int minimize, int close, int shade);
// 0 idle, 1 shown, 2..6 letter 0..4 pressed.
void DrawClutterbar(int state);
// 0 blank, 1 playing, 2 stopped, 4 paused, 8 playing out of sync.
void DrawPlayIndicator(int state);
void DrawTime(int minutes, int seconds, int blank);
// text null draws nothing; "" shows the product name and version. offset (may be null) is read
// and written back limited. seconds < 0 shows no length. Returns 1 when the offset was limited
// (an end of the line was reached).
int DrawSongTitle(const char* text, int* offset, int seconds);
void DrawStreamInfo(int kbps, int khz);
void DrawIndicators(int channels);
void DrawWindowButtons(int eqShown, int eqPressed, int editorShown, int editorPressed);
void DrawShuffleButton(int on, int pressed);
void DrawRepeatButton(int on, int pressed);
void DrawVolumeSlider(int volume, int pressed);
void DrawBalanceSlider(int balance, int pressed);
void DrawPositionSlider(int position, int pressed);
void DrawTransportButtons(int pressed);
void DrawEjectButton(int pressed);

// The song title's automatic scrolling, one step every 200 ms.
struct TitleScroll {
  int offset = 0;
  int step = 3;
  int pause = 10;
};
extern TitleScroll titleScroll;

// One tick of the scrolling. held: a clutterbar letter is held down; busy: a slider drag or a
// press in the title display is in progress.
void TitleScrollTick(TitleScroll& s, bool held, bool busy, const std::string& title, int length);

}  // namespace plovex
