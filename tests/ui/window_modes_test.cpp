// Window modes, the tray icon and the caption: sizes, docking and clamping, always on top without
// a new native window, the tray modes with and without a tray, the tip.
#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"
#include "tests/ui/no_modal_commands.h"
#include "tests/ui/tray_probes.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/main_window.h"
#include "ui/tray/tray_icon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <string>

namespace plovex {
namespace {

// The limit counts characters and not bytes, so the cut must not fall inside a UTF-8 sequence.
TEST(TrayTip, CutAt63Characters) {
  const std::string e = "\xC3\xA9";  // two bytes, one character
  struct Case {
    std::string caption;
    std::string tip;
  };
  // In the mixed case 62 letters and the accented one are 63 characters in 64 bytes: all of them
  // stay and "bc" goes. A cut after 63 bytes would leave half a character. In the last case the
  // accented letter lies past the limit and disappears whole.
  const Case cases[] = {
      {"", ""},
      {"1. Song - Plovex", "1. Song - Plovex"},
      {std::string(63, 'a'), std::string(63, 'a')},
      {std::string(64, 'a'), std::string(63, 'a')},
      {std::string(62, 'a') + e + "bc", std::string(62, 'a') + e},
      {std::string(70, 'a') + e, std::string(63, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayTip(c.caption), c.tip) << c.caption;
}

// Works on the real main window and the global settings, so SetUp starts from the defaults and
// TearDown has to undo whatever mode a test left behind.
class WindowModes : public ::testing::Test {
 protected:
  // Registered by address in SetUp. TearDown must unregister it before the fixture, and this
  // object with it, is destroyed.
  NoModalCommands commands;
  void SetUp() override {
    settings = DefaultSettings();
    UnwirePlayerControlForTest();
    SetCommandWindow(&commands);
    CreateMainWindow();
    settings.mainX = 100;
    settings.mainY = 100;
    ApplyWindowModes();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The call toggles, so without the check it would open an editor that was closed.
    if (EditorIsOpen()) ToggleEditor();
    SetCommandWindow(nullptr);
    // Mode 0 is applied while the test's tray override still holds, and the override is dropped
    // only afterwards.
    settings.trayMode = 0;
    ApplyTrayMode();
    trayAvailableOverride = -1;
    settings = DefaultSettings();
    ApplyWindowModes();
    // A test that failed halfway may have left the window minimized.
    MainWindowWidget()->showNormal();
    QApplication::processEvents();
  }
  QWidget* Window() { return MainWindowWidget(); }
  void Minimize() {
    // Sets the state the way a window manager's change arrives. The events must be processed
    // before the player has reacted to it.
    Window()->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
  }
};

TEST_F(WindowModes, TrayModesWithAndWithoutATray) {
  struct Case {
    int available, mode;
    bool icon, taskbarButton, hiddenWhenMinimized;
  };
  // Mode 1 means tray only and mode 2 tray and taskbar; both hide the window when it is minimized.
  // An icon needs a tray as well as a mode other than 0.
  const Case cases[] = {
      {1, 0, false, true, false},
      {1, 1, true, false, true},
      {1, 2, true, true, true},
      // No tray on the desktop: the window behaves as with trayMode 0, never hidden for good.
      {0, 0, false, true, false},
      {0, 1, false, true, false},
      {0, 2, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tray " << c.available << " mode " << c.mode);
    trayAvailableOverride = c.available;
    settings.trayMode = c.mode;
    ApplyTrayMode();
    SetCaption("1. Song - Plovex");
    EXPECT_EQ(TrayIconShown(), c.icon);
    EXPECT_EQ(TrayIconTip(), c.icon ? "1. Song - Plovex" : "");
    // Qt gives tool windows no taskbar button, so the window type stands for the button here.
    EXPECT_EQ(Window()->windowType() != Qt::Tool, c.taskbarButton);
    EXPECT_TRUE(Window()->isVisible());
    Minimize();
    EXPECT_EQ(settings.minimized, 1);
    EXPECT_EQ(!Window()->isVisible(), c.hiddenWhenMinimized);
    // A click on the icon (or the restore of a minimized window) brings it back.
    if (c.icon) {
      // The release of the left button over the icon, passed in directly because the offscreen
      // platform has no icon to click.
      HandleTrayNotify(0, TRAY_LEFT_BUTTON_UP);
    } else {
      Window()->showNormal();
    }
    QApplication::processEvents();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(Window()->isMinimized());
    EXPECT_EQ(settings.minimized, 0);
  }
}

TEST_F(WindowModes, CaptionsReachTheTipCutShort) {
  trayAvailableOverride = 1;
  settings.trayMode = 2;
  ApplyTrayMode();
  // 3 + 80 + 9 = 92 characters. The tip keeps the first 63 while the window title keeps all of
  // them.
  std::string caption = "1. " + std::string(80, 'x') + " - Plovex";
  SetCaption(caption);
  EXPECT_EQ(TrayIconTip(), caption.substr(0, 63));
  EXPECT_EQ(Window()->windowTitle().toStdString(), caption);
  // Back to the taskbar only: no icon, and captions leave the tray alone.
  settings.trayMode = 0;
  ApplyTrayMode();
  SetCaption("2. Other - Plovex");
  EXPECT_FALSE(TrayIconShown());
  EXPECT_EQ(TrayIconTip(), "");
}

TEST_F(WindowModes, DockedWindowStaysDockedAndFarPlacesAreClamped) {
  int l, t, r, b;
  WorkArea(&l, &t, &r, &b);
  // Docked at the bottom right; windowshade and double size keep it there.
  settings.mainX = r - 275;
  // 275 x 116 is the normal size, so the window's lower right corner touches that of the work
  // area.
  settings.mainY = b - 116;
  ApplyWindowModes();
  QApplication::processEvents();
  struct Step {
    int shade, doubled, w, h;
  };
  // The steps build on each other. Double size doubles both sides, so the 14-pixel shade becomes
  // 550 x 28.
  const Step steps[] = {{1, 0, 275, 14}, {1, 1, 550, 28}, {0, 1, 550, 232}, {0, 0, 275, 116}};
  for (const Step& s : steps) {
    settings.windowShade.Set(s.shade);
    settings.doubleSize = s.doubled;
    ApplyWindowModes();
    QApplication::processEvents();
    EXPECT_EQ(Window()->size(), QSize(s.w, s.h));
    // QRect::bottom() is the last row inside the rectangle, while the work area's b is one past
    // it; the same goes for right().
    EXPECT_EQ(Window()->geometry().bottom() + 1, b) << s.shade << s.doubled;
    EXPECT_EQ(Window()->geometry().right() + 1, r) << s.shade << s.doubled;
  }
  // With snapping off a docked window keeps its top-left corner.
  settings.snapToViewport = 0;
  settings.windowShade.Set(1);
  // Taken before the change: the height shrinks from 116 to 14, and the top edge must not move
  // down to follow the bottom.
  const int y = settings.mainY;
  ApplyWindowModes();
  EXPECT_EQ(settings.mainY, y);
  // A saved place beyond the right and bottom of the screen: 5 pixels inside.
  QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
  settings.mainX = desk.right() + 500;
  settings.mainY = desk.bottom() + 500;
  ApplyWindowModes();
  // On a desktop 800 wide that begins at 0, right() is 799, the saved place 1299 and the result
  // 795, which leaves a strip to grab.
  EXPECT_EQ(settings.mainX, desk.right() + 1 - 5);
  EXPECT_EQ(settings.mainY, desk.bottom() + 1 - 5);
  EXPECT_EQ(Window()->pos(), QPoint(settings.mainX, settings.mainY));
}

TEST_F(WindowModes, AlwaysOnTopKeepsTheNativeWindows) {
  ToggleEditor();
  ASSERT_TRUE(EditorIsOpen());
  QApplication::processEvents();
  // winId() creates the native window if needed. Changing flags through QWidget would normally
  // make a new one, so equal ids prove that the change was made on the existing window.
  const WId mainId = Window()->winId(), editorId = EditorWindow()->winId();
  QWindow* handle = Window()->windowHandle();
  for (int on : {1, 0, 1}) {
    settings.alwaysOnTop = on;
    ApplyWindowModes();
    QApplication::processEvents();
    EXPECT_EQ(Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on != 0);
    // The widget and its QWindow each keep flags of their own, and both have to agree.
    EXPECT_EQ(handle->flags().testFlag(Qt::WindowStaysOnTopHint), on != 0);
    EXPECT_EQ(EditorWindow()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on != 0);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(EditorWindow()->isVisible());
    EXPECT_EQ(Window()->winId(), mainId);
    EXPECT_EQ(Window()->windowHandle(), handle);
    EXPECT_EQ(EditorWindow()->winId(), editorId);
  }
}

// A window that opens while always on top is on joins it at once.
TEST_F(WindowModes, ASecondaryWindowOpenedLaterIsOnTopToo) {
  // A minimal secondary window that owns its widget. The pointer tells the test whether it is
  // open.
  struct Plain : SecondaryWindow {
    QWidget* w = nullptr;
    int Open() override {
      w = new QWidget(nullptr, Qt::Window);
      w->show();
      return 0;
    }
    void Close() override {
      delete w;
      w = nullptr;
    }
  } plain;
  // The registry gets the address of a local object, so it must be emptied before this test
  // returns.
  RegisterSecondaryWindow({CMD_EQ_WINDOW, &plain, &Settings::eqShown, true, MAIN_BUTTON_EQ});
  settings.alwaysOnTop = 1;
  ApplyWindowModes();
  RunSecondaryWindow(CMD_EQ_WINDOW);
  ASSERT_NE(plain.w, nullptr);
  EXPECT_TRUE(plain.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The same command closes a window that is open.
  RunSecondaryWindow(CMD_EQ_WINDOW);
  EXPECT_EQ(plain.w, nullptr);
  ClearSecondaryWindows();
}

TEST_F(WindowModes, CaptionTooltipShowsWithoutTheFocus) {
  // Without this attribute Qt shows tooltips only for widgets in the active window.
  EXPECT_TRUE(Window()->testAttribute(Qt::WA_AlwaysShowToolTips));
  SetCaption("3. Tune - Plovex");
  QHelpEvent over(QEvent::ToolTip, QPoint(100, 5), Window()->mapToGlobal(QPoint(100, 5)));
  QApplication::sendEvent(Window(), &over);
  EXPECT_EQ(QToolTip::text(), "3. Tune - Plovex");
  QToolTip::hideText();
}

}  // namespace
}  // namespace plovex
