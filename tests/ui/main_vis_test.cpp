// The built-in visualization in the real main window, fed by the real engine playing a track:
// analyzer bars appear in the window's visualization area while it plays, and after stop the area
// is cleared and the timer is gone; with the frames on the UI thread, what reaches the window is
// the back buffer's picture, at both sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/ui/skin_probes.h"
#include "tests/vis/vis_timer_probes.h"
#include "ui/main/main_vis.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin.h"
#include "vis/vis_display.h"
#include "vis/vis_frame_clock.h"

namespace plovex {
namespace {

// How many pixels of the visualization area have an analyzer colour (indices 2..17).
int BarPixels() {
  const QImage shot = SkinSnapshot();
  int n = 0;
  for (int y = VIS_Y; y < VIS_Y + VIS_HEIGHT; ++y)
    for (int x = VIS_X; x < VIS_X + 75; ++x) {
      const QRgb p = shot.pixel(x, y);
      for (int c = 2; c <= 17; ++c)
        if (p == qRgb(VIS_COLOURS[c][0], VIS_COLOURS[c][1], VIS_COLOURS[c][2])) {
          ++n;
          break;
        }
    }
  return n;
}

// Pixels of the visualization area that differ between the window's backing store (what was sent
// to the screen) and the skin's back buffer, each skin pixel s x s on the window.
int AreaDiffersOnWindow(int s) {
  const QImage shot = SkinSnapshot();
  QBackingStore* store = MainWindowWidget()->backingStore();
  const QImage* window = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
  if (!window) return -1;
  int n = 0;
  for (int y = VIS_Y; y < VIS_Y + VIS_HEIGHT; ++y)
    for (int x = VIS_X; x < VIS_X + VIS_WIDTH; ++x)
      for (int k = 0; k < s * s; ++k)
        if ((window->pixel(x * s + k % s, y * s + k / s) | 0xFF000000u) != shot.pixel(x, y)) ++n;
  return n;
}

TEST(MainWindowVis, BarsShowWhilePlayingAndTheAreaClearsAtStop) {
  struct Case {
    const char* name;
    bool uiThread;  // the frames on the UI thread, as the player wires them
    int doubled;
    int refresh;
  };
  static constexpr Case CASES[] = {
      {"timer thread", false, 0, 4},
      {"UI thread", true, 0, 3},
      {"UI thread, double size", true, 1, 3},
  };
  CreateMainWindow();
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    ResetEngineForTest(false);  // the simulated device plays in real time
    settings.visMode.Set(1);
    settings.visRefresh.Set(c.refresh);
    settings.doubleSize = c.doubled;
    SetEngineShell(&MainWindowShell());  // the engine draws into the real window
    SetVisPictureSink(&MainWindowVisPicture());
    SetVisFrameClock(c.uiThread ? &MainWindowVisClock() : nullptr);
    ApplyWindowModes();
    QApplication::processEvents();
    const std::string file = TestTempDir() + "/window-vis.mp3";
    WriteWholeFile(file, ClipFrames(300000));
    PlayEntry(file);
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_TRUE(VisTimerRunning());
    // On the UI thread the frames run only as its loop turns.
    int most = 0;
    for (int i = 0; i < 300 && most < 40; ++i) {
      QApplication::processEvents();
      WaitFor([] { return false; }, 10);
      most = std::max(most, BarPixels());
    }
    EXPECT_GE(most, 40) << "bars are drawn into the window";
    if (c.uiThread) EXPECT_EQ(AreaDiffersOnWindow(c.doubled + 1), 0) << "the window shows them";
    Stop();
    QApplication::processEvents();
    EXPECT_FALSE(VisTimerRunning());
    EXPECT_EQ(BarPixels(), 0) << "stopping leaves a cleared picture";
    EXPECT_EQ(AreaDiffersOnWindow(c.doubled + 1), 0) << "and the window shows it cleared";
  }
  settings.doubleSize = 0;
  ApplyWindowModes();
  SetVisFrameClock(nullptr);
}

}  // namespace
}  // namespace plovex
