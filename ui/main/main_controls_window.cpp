// HandleMainMouse and ShowPlayTime: the hit rectangles, the order they are tried in, the drags and
// their texts.
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "settings/settings.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin_draw.h"
#include "ui/skin/skin_inputs.h"
#include "vis/vis_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace plovex {

// Turns each left-button press, move and release over the main window into a slider drag, a button
// press, a command or a window move, and draws the running play time. HandleMainMouse stores the
// event in the shared mainMouse, and the helpers read it from there through M instead of taking
// arguments. Open drags and pressed buttons also live there between events, so what a helper does
// depends on the events before. The sliders are tried first, so an open drag keeps the mouse after
// it leaves its rectangle; once a window move is open, the other helpers are skipped until its
// release.
MainMouse mainMouse;

namespace {

MainMouse& M = mainMouse;

// Both bounds count as inside, so neighbouring rectangles must not share a pixel: shuffle ends at
// x 209 and repeat starts at 210.
bool In(int x0, int x1, int y0, int y1) {
  return M.x >= x0 && M.x <= x1 && M.y >= y0 && M.y <= y1;
}
// True on a move with the button down as well as on the press. The key flags of a left release no
// longer contain the button.
bool Held() {
  return (M.keys & MK_LBUTTON) != 0;
}
bool Press() {
  return M.action == 1;
}
bool Release() {
  return M.action == -1;
}
bool Shade() {
  return settings.windowShade != 0;
}

void ShowText(const char* text) {
  // A local offset is passed, so a message leaves titleScroll.offset alone and RedrawSongTitle can
  // bring the title back where it had scrolled to.
  int zero = 0;
  DrawSongTitle(text, &zero, -1);
}

// The button rule: inside, a release draws it normal and sends its command; a press or a move
// with the button held draws it pressed. Outside, a pressed button is drawn normal again.
template <typename Draw, typename Act>
bool ButtonRule(bool inside, int& pressed, Draw draw, Act act) {
  if (inside) {
    if (Release()) {
      // The button is reset and drawn before the action, because CloseWindow, for one, releases
      // the skin.
      pressed = 0;
      draw(0);
      act();
    } else if (Press() || Held()) {
      draw(1);
      pressed = 1;
    }
  } else if (pressed) {
    pressed = 0;
    draw(0);
  }
  // Tells where the mouse is, not whether a command was sent: a plain move over a button also ends
  // the caller's search.
  return inside;
}

// The transport buttons (previous, play, pause, stop, next) by the right edge of each; in the
// shade's strip the eject button follows them.
constexpr int TRANSPORT_EDGES[5] = {37, 59, 83, 106, 130};
// The last edge equals the right bound of InShadeTransport, which is what ends the loop in
// ShadeTransportIndex.
constexpr int SHADE_TRANSPORT_EDGES[6] = {175, 185, 194, 203, 214, 224};
constexpr int STOP_INDEX = CMD_STOP - CMD_PREVIOUS;
bool InTransport() {
  return In(15, 130, 87, 106);
}
// Accepts any x, since the index stops at 4. For x = 60, 37 and 59 are passed and 83 is not, which
// gives 2, pause.
int TransportIndex() {
  int index = 0;
  while (index < 4 && M.x > TRANSPORT_EDGES[index]) ++index;
  return index;
}
bool InShadeTransport() {
  return In(168, 224, 2, 11);
}
// Call only when InShadeTransport holds: beyond x 224 the loop would run off the table. Index 5 is
// the eject button.
int ShadeTransportIndex() {
  int index = 0;
  while (M.x > SHADE_TRANSPORT_EDGES[index]) ++index;
  return index;
}
bool InCloseButton() {
  return In(264, 272, 3, 12);
}
void DrawCloseButton(int pressed) {
  DrawTitleButtons(-1, -1, pressed, -1);
}
// Goes through the window procedure, so that OnDestroy can put the exit off while a long add runs.
void CloseWindow() {
  MainWindowProc(WM_DESTROY, 0, 0);
}

// The command table must keep the variants at these distances from the base. With both keys down
// Shift wins, whereas EjectCommand asks for Control first.
int ShiftCtrlCommand(int base) {
  if (M.keys & MK_SHIFT) return base + 100;
  if (M.keys & MK_CONTROL) return base + 110;
  return base;
}

int EjectCommand() {
  if (M.keys & MK_CONTROL) return CMD_PLAY_LOCATION;
  if (M.keys & MK_SHIFT) return CMD_PLAY_DIRECTORY;
  return CMD_PLAY_FILE;
}

// The slider position from 0 to 218. In the shade x = 235 gives 7 * 218 / 13 = 117; in the full
// window with a grab of 14, x = 140 gives 109, the middle.
int SeekPosition() {
  int p = Shade() ? (M.x - 228) * 218 / 13 : M.x - M.seekGrab - 17;
  return std::clamp(p, 0, 218);
}

bool PositionSlider() {
  if (!Transport().Playing() || Transport().IsStream()) {
    // A track that ended during a drag must not leave the drag open.
    if (Release()) M.seekDragging = 0;
    return false;
  }
  int length = Transport().LengthSeconds();
  if (Release() && M.seekDragging) {
    M.seekDragging = 0;
    // Read before seekGrab is put back to 14, because SeekPosition subtracts the grab.
    int p = SeekPosition();
    if (!Shade()) M.seekGrab = 14;
    // The product needs 64 bits: 218 times 10 million frames is already more than an int holds.
    Transport().RequestSeek(
        static_cast<int>(static_cast<long long>(p) * Transport().TotalFrames() / 218));
    RedrawSongTitle();
    return true;
  }
  if (Press() && ((!Shade() && In(18, 263, 73, 81)) || (Shade() && In(228, 242, 3, 12)))) {
    M.seekDragging = 1;
    if (Shade()) {
      M.seekGrab = 0;
    } else {
      // The knob's left edge: 60000 ms of a 240-second track give 54 + 18 = 72. A press on the
      // knob keeps its distance from that edge; a press elsewhere uses 14.
      int t = Transport().TotalFrames() == 0 || length <= 0
                  ? 0
                  : static_cast<int>(static_cast<long long>(Transport().OutputTimeMs()) * 218 /
                                     length / 1000) +
                        18;
      M.seekGrab = (M.x >= t - 1 && M.x <= t + 29) ? M.x - t : 14;
    }
  }
  if (!M.seekDragging) return false;
  int p = SeekPosition();
  int s = static_cast<int>(static_cast<long long>(p) * length / 218);
  DrawPositionSlider(length ? s * 256 / length : 0, 1);
  char text[96];
  // Keeps the percentage from dividing by zero when the length is unknown.
  int div = length ? length : 1;
  std::snprintf(text, sizeof text, "Seek To: %02d:%02d/%02d:%02d (%d%%)", s / 60, s % 60,
                length / 60, length % 60, s * 100 / div);
  ShowText(text);
  // ShowPlayTime holds back its own time during this drag, so the two do not overwrite each other.
  if (Shade()) DrawTime(s / 60, s % 60, 0);
  return true;
}

bool VolumeSlider() {
  // 255 lies outside the 0 to 51 this slider can set; with it neither volume nor balance takes an
  // event.
  if (settings.volume == 255) return false;
  // The release position is not read: the value set by the last press or move stands.
  if (Release() && M.volumeDragging) {
    M.volumeDragging = 0;
    M.volumeGrab = 7;
    DrawVolumeSlider(settings.volume, 0);
    Transport().SetVolume(settings.volume);
    RedrawSongTitle();
    return true;
  }
  if (Press() && In(107, 175, 58, 66)) {
    M.volumeDragging = 1;
    int v = settings.volume;
    // The knob covers 15 pixels from v + 107. With v = 30 a press at x = 140 gives a grab of 3,
    // and 140 - 3 - 107 is 30 again, so the volume does not jump.
    M.volumeGrab = (M.x >= v + 107 && M.x < v + 122) ? M.x - v - 107 : 7;
  }
  if (!M.volumeDragging) return false;
  int v = std::clamp(M.x - M.volumeGrab - 107, 0, 51);
  settings.volume.Set(v);
  DrawVolumeSlider(v, 1);
  Transport().SetVolume(v);
  char text[40];
  std::snprintf(text, sizeof text, "Volume: %d%%", v * 100 / 51);
  ShowText(text);
  return true;
}

bool BalanceSlider() {
  if (settings.volume == 255) return false;
  auto& b = settings.balance;
  if (Release() && M.balanceDragging) {
    M.balanceDragging = 0;
    M.balanceGrab = 7;
    // Values within 2 of the middle snap to it only on release; during the drag the exact value is
    // stored and heard.
    if (b >= -2 && b <= 2) b.Set(0);
    DrawBalanceSlider(b, 0);
    Transport().SetBalance(b);
    RedrawSongTitle();
    return true;
  }
  if (Press() && In(177, 215, 58, 66)) {
    M.balanceDragging = 1;
    M.balanceGrab = (M.x >= b + 189 && M.x < b + 204) ? M.x - b - 189 : 7;
  }
  if (!M.balanceDragging) return false;
  // 25 steps, stored as -12 to 12: with a grab of 7, x = 196 gives 12 and so a balance of 0.
  int p = std::clamp(M.x - M.balanceGrab - 177, 0, 24);
  b.Set(p - 12);
  DrawBalanceSlider(b, 1);
  Transport().SetBalance(b);
  // The text already says centre for the values the release will snap.
  int q = (b >= -2 && b <= 2) ? 0 : b.Get();
  int pct = q * 100 / 12;
  char text[48];
  if (pct == 0)
    std::snprintf(text, sizeof text, "Balance: Center");
  else
    std::snprintf(text, sizeof text, "Balance: %d%% %s", std::abs(pct), pct < 0 ? "left" : "right");
  ShowText(text);
  return true;
}

bool SongTitle() {
  if (!((Held() || Release()) && (M.titleDragging || (Press() && In(117, 266, 24, 35)))))
    return false;
  if (Release()) {
    M.lastX = -1;
    M.titleDragging = 0;
    titleScroll.pause = 10;
    return true;
  }
  if (M.titleDragging) {
    // The offset moves against the mouse: dragging from x 150 to 140 adds 10. The press itself
    // only records lastX.
    titleScroll.offset += M.lastX - M.x;
    DrawSongTitle(CurrentShellTexts().currentTitle.c_str(), &titleScroll.offset, TitleLength());
  }
  M.lastX = M.x;
  M.titleDragging = 1;
  return true;
}

// One row of the clutterbar, both y bounds included. Its index in LETTERS selects the case in
// LetterAction and the picture in Clutterbar, so the three must keep the same order.
struct Letter {
  int y0, y1;
  const char* text;
};
constexpr Letter LETTERS[5] = {{24, 31, "Options Menu"},
                               {32, 39, "Preferences Box"},
                               {40, 47, "ID3 Editor/MPEG Info Box"},
                               {48, 55, "Toggle Doublesize Mode"},
                               {56, 62, "Execute Visualization Plug-in"}};

void LetterAction(int letter) {
  switch (letter) {
    case 0:
      ShowOptionsMenu(12, 25);
      break;
    case 1:
      SendMainCommand(CMD_PREFERENCES);
      break;
    case 2:
      if (!CurrentShellTexts().currentFile.empty()) SendMainCommand(CMD_FILE_INFO);
      break;
    case 3:
      // Posted, so the window changes size only after this mouse event has been handled.
      PostMainMessage(WM_COMMAND, CMD_DOUBLE_SIZE, 0);
      break;
    case 4:
      PostMainMessage(WM_COMMAND, CMD_VIS_PLUGIN, 0);
      break;
    default:
      break;
  }
}

bool Clutterbar() {
  int letter = -1;
  if (M.x >= 11 && M.x <= 17)
    for (int i = 0; i < 5; ++i)
      if (M.y >= LETTERS[i].y0 && M.y <= LETTERS[i].y1) letter = i;
  if (Shade()) letter = -1;
  if (Held() && letter >= 0) ShowText(LETTERS[letter].text);
  if (Held() && !Shade() && In(9, 18, 20, 65)) {
    // 1 is the bar with no letter lit and 2 to 6 are the letters from the top.
    DrawClutterbar(letter >= 0 ? 2 + letter : 1);
    M.clutterbarHeld = 1;
    return true;
  }
  if (M.clutterbarHeld || Release()) {
    // Copied before the flag is cleared. The bar is reset before LetterAction, whose options menu
    // blocks until it closes.
    bool wasHeld = M.clutterbarHeld;
    RedrawSongTitle();
    M.clutterbarHeld = 0;
    DrawClutterbar(0);
    if (Release() && wasHeld && letter >= 0) LetterAction(letter);
  }
  // A release goes on to the later tests even after a letter has acted.
  return false;
}

void SetVis(int mode) {
  StoreSetting(settings.visMode, mode);  // the decode and timer threads read it
  SetVisTimer(mode);
}

bool TimeVisShade() {
  if (!Press()) return false;
  if ((!Shade() && In(36, 96, 26, 39)) || (Shade() && In(129, 157, 3, 9))) {
    SendMainCommand(settings.timeRemaining ? CMD_TIME_ELAPSED : CMD_TIME_REMAINING);
    return true;
  }
  if (!Shade() && Transport().Playing() && In(27, 99, 40, 61)) {
    // Steps 0, 1, 2 and back to 0; the shade below only switches between off and 1.
    SetVis(settings.visMode >= 2 ? 0 : settings.visMode + 1);
    return true;
  }
  if (!Shade()) return false;
  if (In(78, 116, 4, 11)) {
    SetVis(settings.visMode == 0 ? 1 : 0);
    return true;
  }
  if (InShadeTransport()) {
    const int index = ShadeTransportIndex();
    SendMainCommand(index == 5 ? EjectCommand() : ShiftCtrlCommand(CMD_PREVIOUS + index));
    return true;
  }
  return false;
}

// Title-bar buttons; returns true when the event was handled.
bool TitleButtons() {
  // Unlike in ButtonRule, a plain move inside a button does not count as handled, so it can still
  // reach WindowMove.
  bool handled = false;
  auto simple = [&](bool inside, int& pressed, auto draw, auto act) {
    if (inside) {
      if (Release()) {
        pressed = 0;
        draw(0);
        act();
        handled = true;
      } else if (Press() || Held()) {
        draw(1);
        pressed = 1;
        if (Press()) handled = true;
      }
    } else if (pressed) {
      pressed = 0;
      draw(0);
    }
  };
  simple(
      In(254, 262, 3, 12), M.shadePressed, [](int p) { DrawTitleButtons(-1, -1, -1, p); },
      [] { PostMainMessage(WM_COMMAND, CMD_WINDOWSHADE, 0); });
  if (handled) return true;
  simple(
      In(244, 253, 3, 12), M.minimizePressed, [](int p) { DrawTitleButtons(-1, p, -1, -1); },
      [] { MinimizeMainWindow(); });
  if (handled) return true;
  simple(InCloseButton(), M.closePressed, DrawCloseButton, CloseWindow);
  if (handled) return true;
  if (In(5, 17, 3, 13)) {
    // The flag keeps further moves from restarting the timer. A release inside leaves it running,
    // so a click opens the menu when it fires; leaving the button stops it.
    if (Held() && !M.menuPressed) {
      SetMainTimer(TIMER_MENU, TIMER_MENU_MS);
      DrawTitleButtons(1, -1, -1, -1);
      M.menuPressed = 1;
    }
    if (Release() && M.menuPressed) {
      M.menuPressed = 0;
      DrawTitleButtons(0, -1, -1, -1);
    }
    if (Press() || Release()) return true;
  } else if (M.menuPressed) {
    KillMainTimer(TIMER_MENU);
    M.menuPressed = 0;
    DrawTitleButtons(0, -1, -1, -1);
  }
  return false;
}

// The settings follow the window because ApplyWindowModes moves it back to the stored place.
void PlaceWindow(int x, int y) {
  settings.mainX = x;
  settings.mainY = y;
  MoveMainWindow(x, y);
}

bool WindowMove() {
  if (!M.windowDragging && !settings.easyMove && M.y > 13) return false;
  int wx, wy;
  MainWindowPosition(&wx, &wy);
  // The mouse on the screen. With the window at 100, grabbed at 30 and the mouse now at 45 inside
  // it, px is 145 and the new x is 115. Window pixels are used, so double size needs no scaling.
  int px = wx + M.windowX, py = wy + M.windowY;
  if (Press() && !M.windowDragging) {
    M.grabX = M.windowX;
    M.grabY = M.windowY;
    M.windowDragging = 1;
    return true;
  }
  if (!M.windowDragging) return false;
  int x = px - M.grabX, y = py - M.grabY;
  if (Release()) {
    M.windowDragging = 0;
    int sx = x, sy = y;
    // Edges attract only on release, within 24 pixels, and not with Shift down. With r = 1920 and
    // w = 300, x = 1610 becomes 1620.
    if (settings.snapToViewport && !(M.keys & MK_SHIFT)) {
      int l, t, r, b, w, h;
      WorkArea(&l, &t, &r, &b);
      MainWindowSize(&w, &h);
      if (std::abs(sx - l) < 24) sx = l;
      if (std::abs(sy - t) < 24) sy = t;
      if (std::abs(sx + w - r) < 24) sx = r - w;
      if (std::abs(sy + h - b) < 24) sy = b - h;
    }
    PlaceWindow(sx, sy);
    return true;
  }
  PlaceWindow(x, y);
  return true;
}

}  // namespace

int TitleLength() {
  return Transport().Playing() ? Transport().LengthSeconds() : ListControl().CurrentLength();
}

void RedrawSongTitle() {
  DrawSongTitle(CurrentShellTexts().currentTitle.c_str(), &titleScroll.offset, TitleLength());
  CaptionFollowsTitle();
}

bool TitleScrollBusy() {
  return M.seekDragging || M.volumeDragging || M.balanceDragging || M.titleDragging;
}

// Takes skin pixels. The caller must also have set windowX and windowY, which WindowMove reads.
void HandleMainMouse(int x, int y, int action, int keys) {
  M.x = x;
  M.y = y;
  M.action = action;
  M.keys = keys;
  if (!M.windowDragging) {
    if (PositionSlider() || VolumeSlider() || BalanceSlider()) return;
    if (SongTitle()) return;
    bool inArea = false;
    bool logo = In(253, 265, 91, 105);
    if (logo && Release()) SendMainCommand(CMD_ABOUT);
    inArea |= logo;
    inArea |= ButtonRule(
        In(165, 209, 90, 102), M.shufflePressed,
        [](int p) { DrawShuffleButton(settings.shuffle, p); },
        [] { SendMainCommand(CMD_SHUFFLE); });
    inArea |= ButtonRule(
        In(210, 239, 90, 102), M.repeatPressed, [](int p) { DrawRepeatButton(settings.repeat, p); },
        [] { SendMainCommand(CMD_REPEAT); });
    const int index = TransportIndex();
    inArea |= ButtonRule(
        InTransport(), M.transportPressed, [index](int p) { DrawTransportButtons(p ? index : -1); },
        [index] { SendMainCommand(ShiftCtrlCommand(CMD_PREVIOUS + index)); });
    inArea |= ButtonRule(
        In(136, 158, 89, 105), M.ejectPressed, [](int p) { DrawEjectButton(p); },
        [] { SendMainCommand(EjectCommand()); });
    bool handled = false;
    // x 242 is in both rectangles; the equalizer is asked first and gets it.
    bool eq = !Shade() && In(219, 242, 58, 70);
    bool editor = !Shade() && !eq && In(242, 265, 58, 70);
    ButtonRule(
        eq, M.eqPressed,
        [](int p) {
          DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), p, WindowButtonLit(MAIN_BUTTON_EDITOR),
                            0);
        },
        [] {
          SendMainCommand(CMD_EQ_WINDOW);
          BringMainToFront();
        });
    ButtonRule(
        editor, M.editorPressed,
        [](int p) {
          DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), 0, WindowButtonLit(MAIN_BUTTON_EDITOR),
                            p);
        },
        [] {
          SendMainCommand(CMD_EDITOR_WINDOW);
          BringMainToFront();
        });
    inArea |= eq || editor;
    // A hit on the equalizer or editor button ends the tests of this step.
    if (!eq && !editor) {
      handled |= Clutterbar();
      if (!handled) handled |= TimeVisShade();
    }
    // The return waits until each button rule has run, so a button the mouse has just left is
    // drawn normal even when the mouse is now over another.
    if (inArea || handled) return;
    if (!TitleButtons()) WindowMove();
  } else {
    WindowMove();
  }
  if (Press() && In(199, 211, 43, 49)) SendMainCommand(CMD_EXTRA_HIGH_QUALITY);
}

void HandleMainMouseDuringAdd(int x, int y, int action, int keys) {
  M.x = x;
  M.y = y;
  M.action = action;
  M.keys = keys;
  auto stop = [] { SendMainCommand(CMD_STOP); };
  if (Shade()) {
    // The shade's strip acts on the press, as it does otherwise.
    if (Press() && InShadeTransport() && ShadeTransportIndex() == STOP_INDEX) stop();
  } else {
    // Only the stop button's part counts as inside, so sliding to a neighbour releases it without
    // a command.
    ButtonRule(
        InTransport() && TransportIndex() == STOP_INDEX, M.transportPressed,
        [](int p) { DrawTransportButtons(p ? STOP_INDEX : -1); }, stop);
  }
  ButtonRule(InCloseButton(), M.closePressed, DrawCloseButton, CloseWindow);
}

void ShowPlayTime(int s, int pressed) {
  if (s < 0) s = 0;
  if (pressed || !Transport().Paused()) {
    if (!(M.seekDragging && Shade())) DrawTime(s / 60, s % 60, 0);
  } else {
    // Each call while paused flips timeBlink, so the time blinks at the pace of the calls.
    DrawTime(s / 60, s % 60, M.timeBlink);
    M.timeBlink = !M.timeBlink;
  }
  // During a drag or while a seek is waiting, the slider would jump back to the old position.
  if (Transport().Playing() && !M.seekDragging && !Transport().IsStream() &&
      Transport().SeekRequest() < 0) {
    int length = Transport().LengthSeconds();
    DrawPositionSlider(length ? s * 256 / length : 0, pressed);
  }
}

}  // namespace plovex
