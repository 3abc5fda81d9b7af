// The built-in visualization in the real main window, fed by the real engine playing a track:
// analyzer bars appear in the window's visualization area while it plays, and after stop the area
// is cleared and the timer is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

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

TEST(MainWindowVis, BarsShowWhilePlayingAndTheAreaClearsAtStop) {
  ResetEngineForTest(false);  // the simulated device plays in real time
  settings.visMode.Set(1);
  settings.visRefresh.Set(4);
  SetEngineShell(&MainWindowShell());  // the engine draws into the real window
  SetVisPictureSink(&MainWindowVisPicture());
  CreateMainWindow();
  QApplication::processEvents();
  const std::string file = TestTempDir() + "/window-vis.mp3";
  WriteWholeFile(file, ClipFrames(300000));
  PlayEntry(file);
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_TRUE(VisTimerRunning());
  int most = 0;
  for (int i = 0; i < 300 && most < 40; ++i) {
    QApplication::processEvents();
    WaitFor([] { return false; }, 10);
    most = std::max(most, BarPixels());
  }
  EXPECT_GE(most, 40) << "bars are drawn into the window";
  Stop();
  QApplication::processEvents();
  EXPECT_FALSE(VisTimerRunning());
  EXPECT_EQ(BarPixels(), 0) << "stopping leaves a cleared picture";
}

}  // namespace
}  // namespace plovex
