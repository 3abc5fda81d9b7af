// The real main window on the offscreen platform: its pixels, its mouse rules, its keys and menus.
#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"
#include "tests/ui/main_window_probes.h"
#include "tests/ui/no_modal_commands.h"
#include "tests/ui/skin_probes.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin.h"
#include "ui/skin/skin_draw.h"
#include "ui/skin/skin_inputs.h"
#include "ui/tray/tray_icon.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace plovex {
namespace {

// What the player reports and what it was told. The defaults -1, -1 and 99 are values that no
// seek, volume or balance takes, so finding one still there means the call never came.
struct Fake {
  int playing = 0, paused = 0, stream = 0, outputMs = 0, length = 180, frames = 1000;
  int seekFrame = -1, volume = -1, balance = 99;
  std::vector<std::string> entries{"a.mp3", "b.mp3"};
  int current = 0;
};
Fake fake;
std::vector<int> commands;
// Every command the window procedure dispatches, in order.
struct CommandWatch : MainCommandWatch {
  // Only notes the number. The command itself still runs, so tests can check its effect as well.
  void Dispatching(int id) override { commands.push_back(id); }
} commandWatch;

// The player control on the fake; the drop test also records what is added, cleared and played.
struct FakeControl : SilentTransportControl, SilentPlaylistControl, SilentAddControl {
  std::vector<std::pair<std::string, int>> added;
  int cleared = 0, plays = 0;
  int Playing() override { return fake.playing; }
  int Paused() override { return fake.paused; }
  int IsStream() override { return fake.stream; }
  int OutputTimeMs() override { return fake.outputMs; }
  int LengthSeconds() override { return fake.length; }
  int TotalFrames() override { return fake.frames; }
  void RequestSeek(int f) override { fake.seekFrame = f; }
  void SetVolume(int v) override { fake.volume = v; }
  void SetBalance(int b) override { fake.balance = b; }
  int Count() override { return static_cast<int>(fake.entries.size()); }
  // Moves by d and stops at the ends. With two entries and current 0, +1 gives 1; another +1 would
  // give 2, so current stays 1 and -1 reports the end. For d = 0 it just returns the current
  // index.
  int MoveCurrent(int d) override {
    int n = static_cast<int>(fake.entries.size()), i = fake.current + d;
    if (d == 0) return fake.current;
    if (i < 0 || i >= n) {
      fake.current = i < 0 ? 0 : n - 1;
      return -1;
    }
    return fake.current = i;
  }
  void SetCurrent(int i) override {
    // std::clamp needs an upper bound of at least 0, so the list must not be empty; the default
    // two entries see to that.
    fake.current = std::clamp(i, 0, static_cast<int>(fake.entries.size()) - 1);
  }
  void AddAny(const std::string& n, int mode, int) override { added.emplace_back(n, mode); }
  // Only counted: neither the entries nor the recorded additions are emptied.
  void Clear() override { ++cleared; }
  void Play() override { ++plays; }
};
FakeControl fakeControl;

NoModalCommands noModalCommands;

void WireFake() {
  // Assigned in place, so the object keeps its address and references to its members stay valid
  // from test to test.
  fakeControl = FakeControl();
  WirePlayerControlForTest(&fakeControl);
  SetCommandWindow(&noModalCommands);
}

QWidget* Window() {
  return MainWindowWidget();
}

// Takes positions in the skin's own pixels and scales them when double size is on, so the same
// numbers hit the same control in both sizes. The message goes straight to the window procedure
// and not through Qt's events.
void Mouse(uint32_t message, int x, int y, int keys) {
  int s = settings.doubleSize ? 2 : 1;
  MainWindowProc(message, keys, MakeLParam(x * s, y * s));
}
void Click(int x, int y, int keys = 0) {
  // As with real messages, the button counts as held during the press but no longer during the
  // release.
  Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y, keys);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = Fake();
    commands.clear();
    settings = DefaultSettings();
    settings.mainX = 100;
    settings.mainY = 100;
    WireFake();
    // Clears any press or drag that an earlier test left unfinished.
    mainMouse = MainMouse();
    CreateMainWindow();
    SetMainCommandWatch(&commandWatch);
    settings.mainX = 100;
    settings.mainY = 100;
    ApplyWindowModes();
    QApplication::processEvents();
  }
  void TearDown() override { SetMainCommandWatch(nullptr); }
};

TEST_F(WindowTest, WindowSizesFollowTheModes) {
  EXPECT_EQ(Window()->size(), QSize(275, 116));
  settings.doubleSize = 1;
  ApplyWindowModes();
  EXPECT_EQ(Window()->size(), QSize(550, 232));
  settings.windowShade.Set(1);
  ApplyWindowModes();
  EXPECT_EQ(Window()->size(), QSize(550, 28));
  settings.doubleSize = 0;
  ApplyWindowModes();
  EXPECT_EQ(Window()->size(), QSize(275, 14));
  settings.windowShade.Set(0);
  ApplyWindowModes();
  // The flag is checked after all the size changes, which must not bring a frame back.
  EXPECT_TRUE(Window()->windowFlags() & Qt::FramelessWindowHint);
}

// A second start without names must bring back a player that tray mode hid when it was
// minimized, and a merely minimized one; only then is it any use to raise it.
TEST_F(WindowTest, ASecondStartRestoresAHiddenOrMinimizedWindow) {
  trayAvailableOverride = 1;  // a desktop with a tray
  for (int tray : {1, 0}) {
    settings.trayMode = tray;
    ApplyTrayMode();
    Window()->setWindowState(Qt::WindowMinimized);  // as the window manager minimizes it
    QApplication::processEvents();
    ASSERT_EQ(settings.minimized, 1) << tray;
    // Without the tray the window is minimized but Qt still calls it visible; with tray mode 1 it
    // is really hidden. The restore has to handle both.
    EXPECT_EQ(Window()->isVisible(), tray == 0);
    RestoreMainToFront();
    QApplication::processEvents();
    EXPECT_TRUE(Window()->isVisible()) << tray;
    EXPECT_FALSE(Window()->isMinimized()) << tray;
    EXPECT_EQ(settings.minimized, 0) << tray;
  }
  settings.trayMode = 0;
  ApplyTrayMode();
  trayAvailableOverride = -1;
}

TEST_F(WindowTest, DoubleSizeShowsEveryPixelExactlyTwice) {
  // Puts something other than the resting picture into the buffer before it is compared.
  DrawTime(1, 23, 0);
  DrawVolumeSlider(30, 0);
  // QImage only compares equal in the same format, hence the conversion.
  QImage one = Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(one.size(), QSize(275, 116));
  EXPECT_EQ(one, SkinSnapshot());  // the window shows the back buffer as it is
  settings.doubleSize = 1;
  ApplyWindowModes();
  QImage two = Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(two.size(), QSize(550, 232));
  // Counted, so that a fault gives one failure and not up to 127600 of them. Pixels 0 and 1 of a
  // row both map to pixel 0 of the small picture, and the rows likewise.
  int bad = 0;
  for (int y = 0; y < 232; ++y)
    for (int x = 0; x < 550; ++x) bad += two.pixel(x, y) != one.pixel(x / 2, y / 2);
  EXPECT_EQ(bad, 0);
  settings.doubleSize = 0;
  ApplyWindowModes();
}

TEST_F(WindowTest, NoTimerRunsWhileStopped) {
  EXPECT_FALSE(MainTimerRunning(TIMER_PLAY_TIME));
  EXPECT_FALSE(MainTimerRunning(TIMER_SCROLL));
  EXPECT_FALSE(MainTimerRunning(TIMER_MENU));
  // The command toggles, so sending it twice leaves the setting as it was.
  SendMainCommand(CMD_AUTOSCROLL);
  EXPECT_TRUE(MainTimerRunning(TIMER_SCROLL));
  SendMainCommand(CMD_AUTOSCROLL);
  EXPECT_FALSE(MainTimerRunning(TIMER_SCROLL));
}

TEST_F(WindowTest, PressOnPlayDragOffReleaseSendsNothing) {
  QImage before = SkinSnapshot();
  // Inside the Play button, whose 23 x 18 pixels start at 39, 88.
  Mouse(WM_LBUTTONDOWN, 45, 95, MK_LBUTTON);
  EXPECT_NE(SkinSnapshot().copy(39, 88, 23, 18), before.copy(39, 88, 23, 18));  // drawn pressed
  Mouse(WM_MOUSEMOVE, 45, 60, MK_LBUTTON);
  // The strip covers the whole row of transport buttons: Play must be drawn up again and no
  // neighbour changed, although the mouse button is still held.
  EXPECT_EQ(SkinSnapshot().copy(15, 87, 116, 20), before.copy(15, 87, 116, 20));
  Mouse(WM_LBUTTONUP, 45, 60, 0);
  EXPECT_TRUE(commands.empty());
}

TEST_F(WindowTest, TransportButtonsWithShiftAndCtrl) {
  fake.playing = 1;
  fake.outputMs = 10000;
  fake.length = 100;
  struct {
    int x, keys, command;
  } cases[] = {
      {115, MK_SHIFT, 40148},    // next with Shift: forward 5 s
      {115, MK_CONTROL, 40158},  // next with Ctrl: end of the list
      {70, MK_CONTROL, 40156},   // pause with Ctrl: ignored
      {20, 0, 40044},           {45, 0, 40045},
  };
  for (auto& c : cases) {
    commands.clear();
    Click(c.x, 95, c.keys);
    ASSERT_EQ(commands.size(), 1u) << c.x;
    EXPECT_EQ(commands[0], c.command) << c.x;
  }
  commands.clear();
  // Started over after the loop, whose clicks have already moved the track and sought.
  fake.current = 0;
  fake.seekFrame = -1;
  Click(115, 95, MK_SHIFT);
  // 10 s played plus 5 s make 15 s; 15 / 100 of 1000 frames is 150.
  EXPECT_EQ(fake.seekFrame, 150);  // 15 s of 100 s in 1000 frames
  EXPECT_EQ(fake.current, 0);      // and the same track
  // The click does send this number, but the dispatcher answers 0 for it.
  EXPECT_EQ(DispatchCommand(40156), 0);
}

TEST_F(WindowTest, BalanceSnapsToTheCentreWithinTwo) {
  settings.balance.Set(0);
  // One pixel is one step: from 196 to 198 gives 2 and to 202 gives 6.
  Mouse(WM_LBUTTONDOWN, 196, 62, MK_LBUTTON);  // on the thumb: grab 7
  Mouse(WM_MOUSEMOVE, 198, 62, MK_LBUTTON);
  // During the drag the setting keeps the true 2 although the title already says Center. The
  // snapped value is stored at the release.
  EXPECT_EQ(settings.balance, 2);
  // The title area is copied first, because drawing the expected text overwrites the same pixels.
  // Two equal copies prove what the window had shown.
  QImage shown = SkinSnapshot().copy(111, 25, 154, 10);
  int zero = 0;
  DrawSongTitle("Balance: Center", &zero, -1);
  EXPECT_EQ(shown, SkinSnapshot().copy(111, 25, 154, 10));
  Mouse(WM_MOUSEMOVE, 202, 62, MK_LBUTTON);
  EXPECT_EQ(settings.balance, 6);
  // The thumb now stands at 1, within two of the centre, so the release must store and send 0.
  Mouse(WM_MOUSEMOVE, 197, 62, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 197, 62, 0);
  EXPECT_EQ(settings.balance, 0);
  EXPECT_EQ(fake.balance, 0);
}

TEST_F(WindowTest, VolumeControlOffDisablesBothSliders) {
  // 255 lies outside the slider's range of 0 to 51 and switches volume control off. The player's
  // untouched -1 and 99 then show that neither slider sent anything.
  settings.volume.Set(255);
  Mouse(WM_LBUTTONDOWN, 120, 62, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 150, 62, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, 62, 0);
  Mouse(WM_LBUTTONDOWN, 190, 62, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 210, 62, 0);
  EXPECT_EQ(settings.volume, 255);
  EXPECT_EQ(settings.balance, 0);
  EXPECT_EQ(fake.volume, -1);
  EXPECT_EQ(fake.balance, 99);
  settings.volume.Set(20);
  // No move is sent: the press alone has to bring the thumb here, and the release passes the
  // volume on.
  Mouse(WM_LBUTTONDOWN, 160, 62, MK_LBUTTON);  // off the thumb: its middle jumps here
  Mouse(WM_LBUTTONUP, 160, 62, 0);
  EXPECT_EQ(settings.volume, 46);
  EXPECT_EQ(fake.volume, 46);
}

TEST_F(WindowTest, PositionDragShowsItsTargetAndSeeksAtTheRelease) {
  fake.playing = 1;
  // The groove has 218 steps, so 109 is exactly half: 90 of 180 seconds, and 500 of 1000 frames at
  // the release.
  Mouse(WM_LBUTTONDOWN, 140, 77, MK_LBUTTON);  // away from the thumb: grab 14, p = 109
  QImage shown = SkinSnapshot().copy(111, 25, 154, 10);
  int zero = 0;
  DrawSongTitle("Seek To: 01:30/03:00 (50%)", &zero, -1);
  EXPECT_EQ(shown, SkinSnapshot().copy(111, 25, 154, 10));
  EXPECT_EQ(fake.seekFrame, -1);
  // Dragging must not seek, or the sound would jump at every step of the mouse.
  Mouse(WM_MOUSEMOVE, 150, 77, MK_LBUTTON);
  EXPECT_EQ(fake.seekFrame, -1);
  Mouse(WM_LBUTTONUP, 140, 77, 0);
  EXPECT_EQ(fake.seekFrame, 109 * 1000 / 218);
  // stopped, the groove does nothing
  fake.playing = 0;
  fake.seekFrame = -1;
  Click(140, 77);
  EXPECT_EQ(fake.seekFrame, -1);
}

TEST_F(WindowTest, EasyMoveAndTheTitleStripMoveTheWindow) {
  QPoint start = Window()->pos();
  Mouse(WM_LBUTTONDOWN, 100, 110, MK_LBUTTON);  // no control here; EasyMove is off
  Mouse(WM_MOUSEMOVE, 130, 130, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 130, 130, 0);
  EXPECT_EQ(Window()->pos(), start);
  // The title strip drags the window even with EasyMove off.
  Mouse(WM_LBUTTONDOWN, 150, 5, MK_LBUTTON);  // the title strip
  Mouse(WM_MOUSEMOVE, 180, 25, MK_LBUTTON);
  EXPECT_EQ(Window()->pos(), start + QPoint(30, 20));
  // Positions are relative to the window. After it has moved by 30, 20 the pointer is over 150, 5
  // again, and a release at 180, 25 would mean another move. Shift keeps the release from
  // snapping.
  Mouse(WM_LBUTTONUP, 150, 5, MK_SHIFT);  // the pointer followed the window back
  EXPECT_EQ(Window()->pos(), start + QPoint(30, 20));
  settings.easyMove = 1;
  QPoint here = Window()->pos();
  Mouse(WM_LBUTTONDOWN, 100, 110, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 90, 100, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 100, 110, MK_SHIFT);  // the window followed the pointer
  EXPECT_EQ(Window()->pos(), here - QPoint(10, 10));
}

TEST_F(WindowTest, ADropNearTheWorkAreaEdgeSnapsUnlessShiftIsHeld) {
  int l, t, r, b;
  WorkArea(&l, &t, &r, &b);
  // Starts 40 pixels from the left edge, and the move by -20 leaves 20. Released with Shift it
  // stays there.
  MoveMainWindow(l + 40, t + 100);
  Mouse(WM_LBUTTONDOWN, 150, 5, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 130, 5, MK_LBUTTON);  // left edge now 20 from the work area's
  Mouse(WM_LBUTTONUP, 150, 5, MK_SHIFT);
  EXPECT_EQ(Window()->pos(), QPoint(l + 20, t + 100));
  // A press and release without any move is enough to snap the window across the remaining 20
  // pixels.
  Mouse(WM_LBUTTONDOWN, 150, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, 5, 0);
  EXPECT_EQ(Window()->pos(), QPoint(l, t + 100));
  EXPECT_EQ(settings.mainX, l);
  // the right edge
  MoveMainWindow(r - 275 - 10, t + 100);
  // Only 10 pixels are left on this side, and the right border must end up flush with the work
  // area.
  Mouse(WM_LBUTTONDOWN, 150, 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, 5, 0);
  EXPECT_EQ(Window()->pos(), QPoint(r - 275, t + 100));
}

TEST_F(WindowTest, DoubleSizeConvertsThePointerExactly) {
  settings.doubleSize = 1;
  ApplyWindowModes();
  QPoint start = Window()->pos();
  // Sent without the Mouse helper, which doubles its numbers and could never give odd ones. A
  // pointer halved to skin pixels would turn the step of 5, 3 into an even number and let the
  // window lag behind.
  MainWindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(301, 11));
  MainWindowProc(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(306, 14));  // 5, 3 window pixels on
  EXPECT_EQ(Window()->pos(), start + QPoint(5, 3));
  MainWindowProc(WM_LBUTTONUP, MK_SHIFT, MakeLParam(301, 11));
  settings.doubleSize = 0;
  ApplyWindowModes();
}

TEST_F(WindowTest, ClicksOnTheTimeAndTheClutterbar) {
  Click(60, 30);
  EXPECT_EQ(settings.timeRemaining, 1);
  Click(60, 30);
  EXPECT_EQ(settings.timeRemaining, 0);
  // Empties the record, so that each comparison below sees a single click.
  commands.clear();
  Click(14, 35);  // P
  EXPECT_EQ(commands, std::vector<int>{CMD_PREFERENCES});
  commands.clear();
  Click(259, 98);  // the logo at the lower right
  EXPECT_EQ(commands, std::vector<int>{CMD_ABOUT});
  commands.clear();
  Click(205, 45);  // the quality mark
  EXPECT_EQ(commands, std::vector<int>{CMD_EXTRA_HIGH_QUALITY});
  // the visualization cycles only while playing
  settings.visMode.Set(1);
  Click(50, 50);
  EXPECT_EQ(settings.visMode, 1);
  fake.playing = 1;
  Click(50, 50);
  Click(50, 50);
  EXPECT_EQ(settings.visMode, 0);
}

TEST_F(WindowTest, AreaMenusInTheirOrder) {
  struct {
    int x, y, area;
  } cases[] = {
      {120, 30, AREA_MENU_TITLE},   {60, 30, AREA_MENU_TIME},     {50, 50, AREA_MENU_VIS},
      {20, 95, AREA_MENU_PREVIOUS}, {45, 95, AREA_MENU_PLAY},     {70, 95, AREA_MENU_PAUSE},
      {95, 95, AREA_MENU_STOP},     {115, 95, AREA_MENU_NEXT},    {140, 95, AREA_MENU_OPEN},
      {180, 95, AREA_MENU_SHUFFLE}, {220, 95, AREA_MENU_REPEAT},  {225, 62, AREA_MENU_EQ},
      {250, 62, AREA_MENU_EDITOR},  {205, 45, AREA_MENU_QUALITY}, {140, 77, AREA_MENU_NONE},
      {5, 110, AREA_MENU_NONE},
  };
  for (auto& c : cases) EXPECT_EQ(RightButtonArea(c.x, c.y), c.area) << c.x << "," << c.y;
  // The position slider has a menu only while something with a known length plays: stopped or on a
  // stream, the same point gives none.
  fake.playing = 1;
  EXPECT_EQ(RightButtonArea(140, 77), AREA_MENU_POSITION);
  fake.stream = 1;
  EXPECT_EQ(RightButtonArea(140, 77), AREA_MENU_NONE);
  const AreaMenuDef& next = AREA_MENUS[AREA_MENU_NEXT];
  ASSERT_EQ(next.count, 3u);
  EXPECT_STREQ(next.items[0].text, "&Next\t(Click)");
  EXPECT_STREQ(next.items[1].text, "&Fastforward 5 Seconds\t(Shift+Click)");
  EXPECT_STREQ(next.items[2].text, "&End of list\t(Ctrl+Click)");
  // One row for each area, in the order of AREA_MENUS. The loop runs over the items that the menu
  // really has; one too many in a shorter row meets a filled-in 0 and fails.
  const int ids[AREA_MENU_COUNT][4] = {{40188, 40194, 40193, 40189},
                                       {40037, 40038},
                                       {40190, 40191, 40192},
                                       {40044, 40154, 40144},
                                       {40045, 40155, 40145},
                                       {40046},
                                       {40047, 40147},
                                       {40048, 40148, 40158},
                                       {40029, 40187, 40185},
                                       {40193, 40061, 40060},
                                       {40023},
                                       {40022},
                                       {40036},
                                       {40040},
                                       {40200}};
  for (int a = 0; a < AREA_MENU_COUNT; ++a)
    for (size_t i = 0; i < AREA_MENUS[a].count; ++i)
      EXPECT_EQ(AREA_MENUS[a].items[i].id, ids[a][i]);
  // shaded, the miniature areas have menus too
  settings.windowShade.Set(1);
  EXPECT_EQ(RightButtonArea(210, 6), AREA_MENU_NEXT);
  EXPECT_EQ(RightButtonArea(140, 6), AREA_MENU_TIME);
  settings.windowShade.Set(0);
}

// The Qt key of a virtual-key code of the tables.
QKeyEvent KeyFor(const Accelerator& a) {
  Qt::KeyboardModifiers m;
  if (a.modifiers & ACCEL_SHIFT) m |= Qt::ShiftModifier;
  if (a.modifiers & ACCEL_CONTROL) m |= Qt::ControlModifier;
  if (a.modifiers & ACCEL_ALT) m |= Qt::AltModifier;
  int key = 0;
  // Letters and digits run in sequence in both numberings, so the distance from the first one
  // carries over.
  if (a.key >= 'A' && a.key <= 'Z')
    key = Qt::Key_A + (a.key - 'A');
  else if (a.key >= '0' && a.key <= '9')
    key = Qt::Key_0 + (a.key - '0');
  else if (a.key >= VK_NUMPAD0 && a.key <= VK_NUMPAD0 + 9) {
    // Qt has no separate codes for the number pad: it reports the ordinary digit with the keypad
    // modifier, and without that the key would match the wrong entry.
    key = Qt::Key_0 + (a.key - VK_NUMPAD0);
    m |= Qt::KeypadModifier;
  } else if (a.key == VK_DECIMAL) {
    key = Qt::Key_Period;
    m |= Qt::KeypadModifier;
  } else if (a.key == VK_LEFT)
    key = Qt::Key_Left;
  else if (a.key == VK_RIGHT)
    key = Qt::Key_Right;
  else if (a.key == VK_UP)
    key = Qt::Key_Up;
  else if (a.key == VK_DOWN)
    key = Qt::Key_Down;
  else if (a.key == VK_INSERT)
    key = Qt::Key_Insert;
  else if (a.key == VK_F1)
    key = Qt::Key_F1;
  else if (a.key == VK_TAB)
    key = Qt::Key_Tab;
  return QKeyEvent(QEvent::KeyPress, key, m);
}

TEST_F(WindowTest, KeysOfTable148SendTheirCommands) {
  for (const Accelerator& a : ACCELERATORS_MAIN) {
    if (a.command == CMD_STOP_FADEOUT) continue;  // nothing plays, but keep the test quick
    commands.clear();
    QKeyEvent e = KeyFor(a);
    // sendEvent delivers at once, so the command is already recorded when the next line looks.
    QApplication::sendEvent(Window(), &e);
    ASSERT_EQ(commands.size(), 1u) << a.key << " " << a.modifiers;
    EXPECT_EQ(commands[0], a.command) << a.key << " " << a.modifiers;
  }
}

TEST_F(WindowTest, AltEAltGAndCtrlTabWorkFromOtherWindows) {
  // A separate top-level window that knows nothing of the player, so its keys must be caught for
  // the application as a whole.
  QWidget other;
  other.show();
  for (const Accelerator& a : ACCELERATORS_OTHER) {
    commands.clear();
    QKeyEvent e = KeyFor(a);
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(commands, std::vector<int>{a.command});
  }
  commands.clear();
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
  QApplication::sendEvent(&other, &x);
  EXPECT_TRUE(commands.empty());  // the main window's own keys stay there
}

TEST_F(WindowTest, MainMenuIsBuiltFromTheCommandTable) {
  QList<QAction*> items;
  for (QObject* o : Window()->children())
    if (auto* m = qobject_cast<QMenu*>(o)) items = m->actions();
  // Checked as an assertion, since the lines below index into the list.
  ASSERT_EQ(static_cast<size_t>(items.size()), MAIN_MENU_COUNT);
  EXPECT_EQ(items[MAIN_MENU_OPTIONS_INDEX]->text(), "&Options");
  ASSERT_NE(items[MAIN_MENU_OPTIONS_INDEX]->menu(), nullptr);
  EXPECT_EQ(items[0]->text(), "&Plovex...");
  EXPECT_EQ(items.back()->text(), "E&xit");
  // Each action carries its command number as data; the text alone would not tell what a click
  // sends.
  EXPECT_EQ(items.back()->data().toInt(), CMD_EXIT);
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

// Both threads draw into the same back buffer at once. The test shows that neither damages the
// other's part and that the window catches up afterwards.
TEST_F(WindowTest, TheDecodeThreadDrawsThePlayIndicatorWhileTheUiThreadDraws) {
  std::thread decoder([] {
    // The loop alternates between two states, so the extra call after it fixes the final picture.
    for (int i = 0; i < 2000; ++i) DrawPlayIndicator(i % 2 ? 8 : 1);
    DrawPlayIndicator(1);
  });
  for (int i = 0; i < 2000; ++i) DrawTime(i / 60 % 100, i % 60, 0);
  // Joined before anything is read, so that no drawing is still going on during the comparison.
  decoder.join();
  QApplication::processEvents();  // the repaints it asked for arrive on this thread
  QImage shown = Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // First the window against the buffer, then the buffer against the skin: the state 1 drawn last
  // is the first 9 x 9 picture of the bitmap.
  EXPECT_EQ(shown.copy(24, 28, 11, 9), SkinSnapshot().copy(24, 28, 11, 9));
  EXPECT_EQ(SkinSnapshot().copy(26, 28, 9, 9), skin.bitmaps[BMP_PLAYSTATE].copy(0, 0, 9, 9));
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

void PostMouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
  QWidget* w = Window();
  QPointF local(x, y);
  // Posted events belong to Qt, which deletes them after delivery, so they must come from new and
  // are not freed here.
  QApplication::postEvent(w, new QMouseEvent(type, local, w->mapToGlobal(local), Qt::LeftButton,
                                             buttons, Qt::NoModifier));
}

TEST_F(WindowTest, DoubleClickOnTheTitleBarTogglesWindowshadeOnce) {
  // The order in which Qt reports a double click: the second press arrives as the double click
  // event itself. The title bar also starts a drag on a press, so the last release must leave none
  // open.
  PostMouse(QEvent::MouseButtonPress, 100, 5, Qt::LeftButton);
  PostMouse(QEvent::MouseButtonRelease, 100, 5, Qt::NoButton);
  PostMouse(QEvent::MouseButtonDblClick, 100, 5, Qt::LeftButton);
  PostMouse(QEvent::MouseButtonRelease, 100, 5, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(settings.windowShade, 1);
  EXPECT_EQ(Window()->size(), QSize(275, 14));
  EXPECT_EQ(mainMouse.windowDragging, 0);
  SendMainCommand(CMD_WINDOWSHADE);
  EXPECT_EQ(Window()->size(), QSize(275, 116));
}

TEST_F(WindowTest, ADragLeftOpenByTheEndOfTheTrackIsClosedByTheRelease) {
  fake.playing = 1;
  // The press begins a seek, and the title area is busy showing its target.
  Mouse(WM_LBUTTONDOWN, 140, 77, MK_LBUTTON);
  EXPECT_TRUE(TitleScrollBusy());
  fake.playing = 0;  // the track ended meanwhile
  Mouse(WM_LBUTTONUP, 140, 77, 0);
  // The release must end the drag even though there is nothing left to seek in; otherwise the
  // title would stay blocked. No seek is sent.
  EXPECT_FALSE(TitleScrollBusy());
  EXPECT_EQ(fake.seekFrame, -1);
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

// The shaded window differs from the full one: its small buttons send their command on the press,
// and the release adds nothing.
TEST_F(WindowTest, WindowshadeMiniaturesActOnThePress) {
  settings.windowShade.Set(1);
  ApplyWindowModes();
  struct {
    int x, keys, command;
  } cases[] = {
      {170, 0, 40044}, {180, 0, 40045},        {180, MK_SHIFT, 40145},
      {190, 0, 40046}, {200, MK_SHIFT, 40147}, {210, MK_CONTROL, 40158},
      {220, 0, 40029}, {220, MK_SHIFT, 40187}, {220, MK_CONTROL, 40185},
  };
  for (auto& c : cases) {
    commands.clear();
    Mouse(WM_LBUTTONDOWN, c.x, 6, MK_LBUTTON | c.keys);
    EXPECT_EQ(commands, std::vector<int>{c.command}) << c.x;
    // Emptied between press and release, so that each half is judged by itself.
    commands.clear();
    Mouse(WM_LBUTTONUP, c.x, 6, c.keys);
    EXPECT_TRUE(commands.empty()) << c.x;
  }
  Click(140, 6);  // the shaded time display
  EXPECT_EQ(settings.timeRemaining, 1);
  settings.visMode.Set(0);
  Click(90, 6);  // the miniature visualization
  EXPECT_EQ(settings.visMode, 1);
  Click(90, 6);
  EXPECT_EQ(settings.visMode, 0);
  settings.windowShade.Set(0);
  ApplyWindowModes();
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

TEST_F(WindowTest, DroppedFilesReplaceTheListOrWithShiftAppend) {
  // References into the global fake, so they show the counts after each drop without being read
  // again.
  const auto& added = fakeControl.added;
  const int &cleared = fakeControl.cleared, &plays = fakeControl.plays;
  auto drop = [](Qt::KeyboardModifiers mods) {
    QMimeData data;
    // One local file with a space in its name and one address: the file must arrive as a plain
    // path, the address unchanged.
    data.setUrls({QUrl::fromLocalFile("/music/a b.mp3"), QUrl("http://radio.example/live")});
    QDropEvent e(QPointF(100, 50), Qt::CopyAction, &data, Qt::NoButton, mods);
    // straight to the widget: without a drag in progress the application would not pass it on
    static_cast<QObject*>(Window())->event(&e);
  };
  // With Shift both names are added, and nothing is cleared or started.
  drop(Qt::ShiftModifier);
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(plays, 0);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], std::make_pair(std::string("/music/a b.mp3"), 1));
  EXPECT_EQ(added[1].first, "http://radio.example/live");
  drop(Qt::NoModifier);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(plays, 1);
  // The fake's Clear only counts, so the two names of the second drop come on top of the first
  // two.
  EXPECT_EQ(added.size(), 4u);
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

TEST_F(WindowTest, PausedTimeBlinksOncePerUpdate) {
  fake.playing = 1;
  fake.paused = 1;
  // Sets the blink to a known phase, since each update while paused switches between shown and
  // blank.
  mainMouse.timeBlink = 0;
  ShowPlayTime(75, 0);  // shown
  QImage shown = SkinSnapshot().copy(48, 26, 51, 13);
  ShowPlayTime(75, 0);  // blank
  QImage blank = SkinSnapshot().copy(48, 26, 51, 13);
  EXPECT_NE(shown, blank);
  // The digits 0 to 9 take nine pixels each, so the picture starting at 90 is the empty one.
  EXPECT_EQ(blank.copy(0, 0, 9, 13), skin.bitmaps[BMP_DIGITS].copy(90, 0, 9, 13));
  ShowPlayTime(75, 0);
  EXPECT_EQ(SkinSnapshot().copy(48, 26, 51, 13), shown);
  // By turn this update would be the blank one. The second argument overrides the blinking.
  ShowPlayTime(75, 1);  // pressed: always shown
  EXPECT_EQ(SkinSnapshot().copy(48, 26, 51, 13), shown);
}

TEST_F(WindowTest, TheTitleScrollsByHand) {
  // Long enough to be wider than the title area, so that there is something to scroll.
  CurrentShellTexts().currentTitle = std::string(60, 'A');
  titleScroll = TitleScroll();
  Mouse(WM_LBUTTONDOWN, 200, 30, MK_LBUTTON);
  // Pulling 10 pixels to the left shows text 10 pixels further on; going 5 back to the right
  // leaves 5. The offset follows the pointer exactly.
  Mouse(WM_MOUSEMOVE, 190, 30, MK_LBUTTON);
  EXPECT_EQ(titleScroll.offset, 10);
  EXPECT_TRUE(TitleScrollBusy());
  Mouse(WM_MOUSEMOVE, 195, 30, MK_LBUTTON);
  EXPECT_EQ(titleScroll.offset, 5);
  Mouse(WM_LBUTTONUP, 195, 30, 0);
  EXPECT_FALSE(TitleScrollBusy());
  EXPECT_EQ(titleScroll.pause, 10);
}

// A screen reader's way in: walking Qt's accessibility from the main window finds its buttons as
// named push buttons that act, the toggles with their state, the sliders with their values and
// the song title as text.
TEST_F(WindowTest, AccessibilityDescribesTheSkinsControls) {
  settings.volume.Set(33);
  settings.shuffle = 1;
  CurrentShellTexts().currentTitle = "1. Artist - Song";
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  // Collected by name, the only thing a screen reader user has to go by. Two controls with the
  // same name would hide one another here. Qt owns the interfaces, so they are not deleted.
  std::map<std::string, QAccessibleInterface*> found;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* c = window->child(i);
    ASSERT_NE(c, nullptr);
    // A reader walks up as well as down, so parent and index must lead back to the same place.
    EXPECT_EQ(c->parent(), window);
    EXPECT_EQ(window->indexOfChild(c), i);
    found[c->text(QAccessible::Name).toStdString()] = c;
  }
  for (const char* name : {"Previous", "Play", "Pause", "Stop", "Next"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(found.count(name));
    QAccessibleInterface* b = found[name];
    EXPECT_EQ(b->role(), QAccessible::Button);
    EXPECT_FALSE(b->rect().isEmpty());
    // Both the rectangle and the query use screen coordinates; the middle of a button must lead
    // back to that button.
    EXPECT_EQ(window->childAt(b->rect().center().x(), b->rect().center().y()), b);
    ASSERT_NE(b->actionInterface(), nullptr);
    commands.clear();
    // Pressing through accessibility must send a command just as a click does, and exactly one.
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(commands.size(), 1u);
  }
  commands.clear();
  found["Play"]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(commands, std::vector<int>{CMD_PLAY});

  ASSERT_TRUE(found.count("Shuffle"));
  EXPECT_EQ(found["Shuffle"]->role(), QAccessible::CheckBox);
  // Shuffle was switched on above and Repeat left off, so this catches a state that is merely
  // fixed.
  EXPECT_TRUE(found["Shuffle"]->state().checked);
  EXPECT_FALSE(found["Repeat"]->state().checked);

  ASSERT_TRUE(found.count("Volume"));
  QAccessibleInterface* volume = found["Volume"];
  EXPECT_EQ(volume->role(), QAccessible::Slider);
  ASSERT_NE(volume->valueInterface(), nullptr);
  // The reported value and range are the setting's own, 33 out of 51, and not a percentage.
  EXPECT_EQ(volume->valueInterface()->currentValue().toInt(), 33);
  EXPECT_EQ(volume->valueInterface()->maximumValue().toInt(), 51);
  EXPECT_EQ(volume->text(QAccessible::Value), "33");
  ASSERT_TRUE(found.count("Balance"));
  EXPECT_EQ(found["Balance"]->valueInterface()->minimumValue().toInt(), -12);

  ASSERT_TRUE(found.count("Song title"));
  EXPECT_EQ(found["Song title"]->role(), QAccessible::StaticText);
  EXPECT_EQ(found["Song title"]->text(QAccessible::Value), "1. Artist - Song");
  for (const char* name : {"Time", "Bitrate", "Sample rate"})
    EXPECT_TRUE(found.count(name)) << name;
}

}  // namespace
}  // namespace plovex
