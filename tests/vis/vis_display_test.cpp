// The built-in visualization as shown: the refresh divider, the nearest-slot fetch and its idle
// animations, snapshots of the wrong kind, the falling bars, the styles, the level meter, and the
// timer that draws while a track plays and not while stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "decoder/decoder_state.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/output_stage.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/vis_snapshot.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/headless_wiring.h"
#include "tests/vis/vis_timer_probes.h"
#include "vis/vis_display.h"

namespace plovex {
namespace {

// A delay line of 80-byte slots: time, 75 bytes, kind.
struct Slots {
  std::vector<uint8_t> bytes;
  void Add(int32_t time, int kind, uint8_t value) {
    uint8_t slot[VIS_SLOT_BYTES];
    std::memcpy(slot, &time, 4);
    std::memset(slot + 4, value, 75);
    slot[79] = static_cast<uint8_t>(kind);
    bytes.insert(bytes.end(), slot, slot + VIS_SLOT_BYTES);
  }
  void AddUnwritten() { bytes.insert(bytes.end(), VIS_SLOT_BYTES, 0xFF); }
  int count() const { return static_cast<int>(bytes.size() / VIS_SLOT_BYTES); }
};

TEST(VisFetch, NearestSlotOfTheRightKindOrTheIdleAnimation) {
  Slots line;
  line.AddUnwritten();
  line.Add(1000, VIS_KIND_ANALYZER, 10);
  line.Add(1300, VIS_KIND_ANALYZER, 20);
  line.Add(2000, VIS_KIND_SCOPE, 30);
  struct Case {
    int32_t time;
    int kind;
    int result;  // 1 a slot, 0 nothing, 2 the idle animation
    uint8_t value;
  };
  const Case cases[] = {
      {1100, VIS_KIND_ANALYZER, 1, 10},  // nearest, within 200 ms
      {1150, VIS_KIND_ANALYZER, 1, 10},  // equal distances: the first wins
      {1499, VIS_KIND_ANALYZER, 1, 20},
      {1650, VIS_KIND_ANALYZER, 0, 0},  // 350 ms from the nearest: the last picture stays
      {1701, VIS_KIND_ANALYZER, 2, 0},  // nearest is now the scope slot: wrong kind
      {1100, VIS_KIND_SCOPE, 2, 0},     // a slot of the wrong kind is never shown
      {2100, VIS_KIND_SCOPE, 1, 30},
      {5000, VIS_KIND_SCOPE, 2, 0},  // after a seek, before new snapshots exist
  };
  for (const Case& c : cases) {
    VisDisplay d;
    d.idleCounter = 5;
    uint8_t out[75] = {};
    const int r = FetchVisSnapshot(d, line.bytes.data(), line.count(), c.time, c.kind, false, out);
    if (c.result == 2) {
      EXPECT_EQ(r, 1) << c.time;
      EXPECT_EQ(d.idleCounter, 6) << c.time << ": the animation advanced";
    } else {
      EXPECT_EQ(r, c.result) << c.time;
      if (c.result == 1) {
        EXPECT_EQ(out[0], c.value) << c.time;
        EXPECT_EQ(d.idleCounter, 0) << c.time << ": real data resets the animation";
      }
    }
  }
  // WAV output: the one slot whatever its time and kind.
  VisDisplay d;
  uint8_t out[75];
  Slots one;
  one.Add(123456, VIS_KIND_SCOPE, 7);
  EXPECT_EQ(FetchVisSnapshot(d, one.bytes.data(), 1, 0, VIS_KIND_ANALYZER, true, out), 1);
  EXPECT_EQ(out[0], 7);
}

TEST(VisFetch, IdleAnimationsOfEachKind) {
  VisDisplay d;
  uint8_t out[75];
  // The analyzer's single bar runs out and back, with one empty call at the turn.
  std::vector<int> bars;
  for (int call = 0; call < 152; ++call) {
    FetchVisSnapshot(d, nullptr, 0, 0, VIS_KIND_ANALYZER, false, out);
    int at = -1;
    for (int i = 0; i < 75; ++i)
      if (out[i]) at = i;
    if (at >= 0) {
      EXPECT_EQ(out[at], 15);
    }
    bars.push_back(at);
  }
  EXPECT_EQ(bars[0], 0);
  EXPECT_EQ(bars[74], 74);
  EXPECT_EQ(bars[75], -1);
  EXPECT_EQ(bars[76], 74);
  EXPECT_EQ(bars[149], 1);
  EXPECT_EQ(bars[150], 0) << "n wraps at 150";
  d = VisDisplay();
  FetchVisSnapshot(d, nullptr, 0, 0, VIS_KIND_SCOPE, false, out);
  EXPECT_EQ(static_cast<int8_t>(out[16]), 6);  // trunc(sin(1.6) x 7)
  EXPECT_EQ(static_cast<int8_t>(out[47]), -6);
  d = VisDisplay();
  std::vector<int> levels;
  for (int call = 0; call < 66; ++call) {
    FetchVisSnapshot(d, nullptr, 0, 0, VIS_KIND_LEVEL, false, out);
    EXPECT_EQ(out[0], out[1]);
    levels.push_back(out[0]);
  }
  EXPECT_EQ(levels[1], 2);
  EXPECT_EQ(levels[63], 126);
  EXPECT_EQ(levels[64], 0) << "a ramp rising by two, wrapping at 128";
}

TEST(VisTick, RefreshDividerRedrawsEvery5MinusRTicksWhileBarsFallEveryTick) {
  Slots line;
  line.Add(0, VIS_KIND_ANALYZER, 15);
  for (int r = 0; r <= 4; ++r) {
    VisSettings s;
    s.visRefresh = r;
    s.analyzerScale = 256;
    VisDisplay d;
    VisTickInput in;
    in.playing = true;
    int redraws = 0;
    for (int tick = 0; tick < 20; ++tick) redraws += VisTick(d, s, in, line.bytes.data(), 1);
    EXPECT_EQ(redraws, 20 / (5 - r)) << r;
  }
  // The bars fall on every tick that has a snapshot, drawn or not.
  VisSettings s;
  s.visRefresh = 0;
  s.analyzerFalloff = 4;  // 24 sixteenths a tick
  VisDisplay d;
  VisTickInput in;
  in.playing = true;
  VisTick(d, s, in, line.bytes.data(), 1);
  EXPECT_EQ(d.barState[0], 15 * 16);
  Slots quiet;
  quiet.Add(0, VIS_KIND_ANALYZER, 0);
  for (int tick = 0; tick < 3; ++tick) VisTick(d, s, in, quiet.bytes.data(), 1);
  EXPECT_EQ(d.barState[0], 15 * 16 - 3 * 24);
}

// A wake of the timer runs the ticks of one shown frame at the output times they would have
// had: the same bars, idle animation and pictures as ticking one by one, for every refresh rate
// and style, through music, a gap that holds the picture, silence and the idle animation.
TEST(VisFrame, OneWakePerShownFrameDrawsWhatTickByTickWould) {
  Slots line;
  const uint8_t levels[] = {200, 40, 255, 0, 0, 90, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 20; ++i) line.Add(i * 26, VIS_KIND_ANALYZER, levels[i]);
  for (int r = 0; r <= 4; ++r) {
    for (int style = 0; style <= 2; ++style) {
      VisSettings s;
      s.visRefresh = r;
      s.analyzerStyle = style;
      s.analyzerFalloff = 1;
      VisDisplay byTick, byFrame;
      VisTickInput in;
      in.playing = true;
      const int ticks = VisTicksPerFrame(r);
      for (int frame = 0; frame * ticks * VIS_TIMER_MS < 1400; ++frame) {
        int tickRedrawn = 0;
        for (int k = 0; k < ticks; ++k) {
          in.outputTime = (frame * ticks + k) * VIS_TIMER_MS;
          tickRedrawn = VisTick(byTick, s, in, line.bytes.data(), line.count());
        }
        const int frameRedrawn = VisFrame(byFrame, s, in, line.bytes.data(), line.count());
        ASSERT_EQ(frameRedrawn, tickRedrawn) << r << " " << style << " " << frame;
        ASSERT_EQ(std::memcmp(byFrame.barState, byTick.barState, sizeof byTick.barState), 0)
            << r << " " << style << " " << frame;
        ASSERT_EQ(byFrame.idleCounter, byTick.idleCounter) << r << " " << frame;
        if (frameRedrawn)
          ASSERT_EQ(std::memcmp(byFrame.picture, byTick.picture, sizeof byTick.picture), 0)
              << r << " " << style << " " << frame;
      }
    }
  }
  EXPECT_EQ(VisTicksPerFrame(3), 2) << "the default: 38 frames a second";
  EXPECT_EQ(VisTicksPerFrame(9), 1);
}

TEST(VisTick, NothingIsShownWhenOffPausedStoppedMinimizedOrHiddenByAPlugin) {
  Slots line;
  line.Add(0, VIS_KIND_ANALYZER, 15);
  struct Case {
    const char* why;
    int visMode, minimized;
    bool playing, paused, plugin;
  };
  const Case cases[] = {{"off", 0, 0, true, false, false},
                        {"paused", 1, 0, true, true, false},
                        {"stopped", 1, 0, false, false, false},
                        {"minimized", 1, 1, true, false, false},
                        {"plugin", 1, 0, true, false, true}};
  for (const Case& c : cases) {
    VisSettings s;
    s.visRefresh = 4;
    s.visMode = c.visMode;
    s.minimized = c.minimized;
    VisTickInput in;
    in.playing = c.playing;
    in.paused = c.paused;
    in.pluginHidesBuiltin = c.plugin;
    VisDisplay d;
    EXPECT_FALSE(VisCanShow(s, in)) << c.why << ": the timer sleeps";
    EXPECT_EQ(VisTick(d, s, in, line.bytes.data(), 1), 0) << c.why;
    EXPECT_EQ(d.barState[0], 0) << c.why;
  }
}

// The column of analyzer bar i as colour indices from the bottom row up.
std::vector<int> Column(const VisDisplay& d, int x) {
  std::vector<int> c;
  for (int y = VIS_HEIGHT - 1; y >= 0; --y) c.push_back(d.picture[y][x]);
  return c;
}

TEST(VisDraw, AnalyzerStylesScopeAndGrid) {
  uint8_t snap[75] = {};
  snap[0] = 3;
  snap[2] = 200;  // above 15: a full bar of 15
  VisSettings s;
  s.visMode = 1;
  // Above the bar the grid shows: dots on every other row from the bottom one.
  const std::vector<int> normal = {17, 16, 15, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  const std::vector<int> fire = {5, 4, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  const std::vector<int> lines = {14, 14, 14, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  const std::vector<int>* want[3] = {&normal, &fire, &lines};
  for (int style = 0; style < 3; ++style) {
    s.analyzerStyle = style;
    VisDisplay d;
    DrawVis(d, s, snap, true);
    EXPECT_EQ(Column(d, 0), *want[style]) << style;
    EXPECT_EQ(Column(d, 2)[14], style == 0 ? 3 : style == 1 ? 3 : 2) << style;
    EXPECT_EQ(Column(d, 2)[15], 0) << "a full bar is 15 high, the top row stays empty";
  }
  // The grid: every other pixel from the left column, every other row from the bottom row.
  VisDisplay empty;
  DrawVis(empty, s, nullptr, true);
  EXPECT_EQ(empty.picture[15][0], 1);
  EXPECT_EQ(empty.picture[15][1], 0);
  EXPECT_EQ(empty.picture[14][0], 0);
  EXPECT_EQ(empty.picture[13][74], 1);
  // Scale: half of 20 is 10.
  s.analyzerScale = 128;
  s.analyzerStyle = 0;
  snap[0] = 20;
  VisDisplay half;
  DrawVis(half, s, snap, true);
  EXPECT_EQ(half.barState[0], 160);
  // Oscilloscope: one pixel per column at 8 + value, coloured by its distance from the middle.
  s.visMode = 2;
  s.scopeScale = 256;
  uint8_t wave[75] = {};
  wave[0] = static_cast<uint8_t>(-8);
  wave[1] = 7;
  wave[2] = 100;  // limited to the top row
  VisDisplay scope;
  DrawVis(scope, s, wave, true);
  EXPECT_EQ(Column(scope, 0)[0], 22);   // height 0: |0 - 4| + 18
  EXPECT_EQ(Column(scope, 1)[15], 21);  // height 15: |7 - 4| + 18
  EXPECT_EQ(Column(scope, 2)[15], 21);
  EXPECT_EQ(Column(scope, 3)[8], 18);  // a silent column sits in the middle
}

TEST(VisDraw, LevelMeterSegmentsAndItsSlowFall) {
  VisSettings s;
  s.windowShade = 1;
  VisDisplay d;
  uint8_t snap[75] = {};
  snap[0] = 128;  // left: all 8 segments
  snap[1] = 50;   // right: 3 segments
  DrawVis(d, s, snap, true);
  auto row = [&](int y) {
    std::vector<int> r;
    for (int x = 0; x < VIS_SHADE_WIDTH; ++x) r.push_back(d.picture[y][x]);
    return r;
  };
  const std::vector<int> full = {17, 17, 17, 0,  0,  17, 17, 17, 0,  0,  17, 17, 17,
                                 0,  0,  13, 13, 13, 0,  0,  13, 13, 13, 0,  0,  13,
                                 13, 13, 0,  0,  2,  2,  2,  0,  0,  2,  2,  2};
  EXPECT_EQ(row(0), full);
  EXPECT_EQ(row(1), full);
  EXPECT_EQ(row(2), std::vector<int>(VIS_SHADE_WIDTH, 0));
  EXPECT_EQ(row(3)[10], 17);
  EXPECT_EQ(row(3)[15], 0);
  EXPECT_EQ(d.barState[0], 127);
  // Silence next: the meter falls by one a tick instead of dropping.
  uint8_t silence[75] = {};
  DrawVis(d, s, silence, true);
  EXPECT_EQ(d.barState[0], 125);
  EXPECT_EQ(row(0)[30], 2);
  EXPECT_EQ(row(0)[35], 0) << "126 lights seven segments";
}

TEST(VisSnapshot, ALoudPassageMakesTheLevelMeterQuieterForTheRestOfTheTrack) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 1;
  float peak = 16;
  uint8_t out[75];
  for (int i = 0; i < 12; ++i) s->spectrum[0][i] = 0.01f;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 1152, peak, out);
  const int before = out[0];
  for (int i = 0; i < 12; ++i) s->spectrum[0][i] = 40.0f;  // a very loud granule
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 1152, peak, out);
  EXPECT_FLOAT_EQ(peak, 40.0f);
  for (int i = 0; i < 12; ++i) s->spectrum[0][i] = 0.01f;
  ComputeVisSnapshot(*s, 3, 0, VIS_KIND_LEVEL, 1152, peak, out);
  EXPECT_LT(out[0], before);
  EXPECT_EQ(out[0], static_cast<int>(98304.0f / 40.0f * 0.01f));
}

std::atomic<int> g_pictures{0};
std::atomic<int> g_barsSeen{0};

TEST(VisTimer, DrawsWhilePlayingAndNotWhileStopped) {
  ResetEngineForTest(false);
  settings.visMode.Set(1);
  settings.visRefresh.Set(4);
  g_pictures = 0;
  g_barsSeen = 0;
  struct Counting : VisPictureSink {
    void Show(const VisDisplay& d, bool) override {
      g_pictures++;
      // Real data (not the idle animation, which counts on) with bars from the music.
      int lit = 0;
      for (int x = 0; x < 75; ++x)
        if (d.picture[VIS_HEIGHT - 1][x] >= 2) ++lit;
      if (d.idleCounter == 0 && lit > 0) g_barsSeen++;
    }
  } counting;
  SetVisPictureSink(&counting);
  // The engine starts and stops the timer through the shell, as the main window does.
  struct VisShell : SilentEngineShell {
    void SetVisTimer(int mode) override { plovex::SetVisTimer(mode); }
  } shell;
  SetEngineShell(&shell);
  std::vector<uint8_t> clip = ClipFrames(300000);
  const std::string file = TestTempDir() + "/vis.mp3";
  WriteWholeFile(file, clip);
  PlayEntry(file);
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_TRUE(VisTimerRunning()) << "Play starts the timer";
  EXPECT_TRUE(WaitFor([] { return g_barsSeen.load() > 5; }, 30000)) << "bars from the music";
  // Paused, the timer sleeps (a tick in flight may still finish); Unpause wakes it.
  Pause();
  SleepMs(60);
  const int paused = g_pictures.load();
  SleepMs(150);
  EXPECT_EQ(g_pictures.load(), paused) << "no drawing while paused";
  Unpause();
  EXPECT_TRUE(WaitFor([&] { return g_pictures.load() > paused + 3; }, 30000))
      << "drawing again after Unpause";
  Stop();
  EXPECT_FALSE(VisTimerRunning());
  const int after = g_pictures.load();
  SleepMs(150);
  EXPECT_EQ(g_pictures.load(), after) << "no drawing while stopped";
  SetVisPictureSink(nullptr);
  EXPECT_FALSE(BuiltinVisShown()) << "with nothing to show it, no snapshots are computed";
  WireHeadlessHost();
}

std::atomic<int> g_lastLit{0};
std::atomic<int> g_shown{0};
std::atomic<bool> g_pluginRuns{false};

// A visualization plug-in started while a track plays, with "disable builtin vis" on: the built-in
// picture is emptied, not left with its last bars (which looked as if the analyzer still ran beside
// the plug-in); with the plug-in stopped the bars come back.
TEST(VisTimer, APlugInStartedWhilePlayingEmptiesTheBuiltInPicture) {
  ResetEngineForTest(false);
  settings.visMode.Set(1);
  settings.visRefresh.Set(4);
  settings.disableBuiltinVis.Set(1);
  g_pluginRuns = false;
  struct Last : VisPictureSink {
    void Show(const VisDisplay& d, bool) override {
      int lit = 0;
      for (int y = 0; y < VIS_HEIGHT; ++y)
        for (int x = 0; x < VIS_WIDTH; ++x)
          if (d.picture[y][x] >= 2) ++lit;
      g_lastLit = lit;
      g_shown++;
    }
  } last;
  SetVisPictureSink(&last);
  struct VisShell : SilentEngineShell {
    void SetVisTimer(int mode) override { plovex::SetVisTimer(mode); }
  } shell;
  SetEngineShell(&shell);
  struct Plugins : SilentPluginHost {
    int VisPluginRunning() override { return g_pluginRuns ? 1 : 0; }
  } plugins;
  SetPluginHost(&plugins);
  const std::string file = TestTempDir() + "/vis-plugin.mp3";
  WriteWholeFile(file, ClipFrames(300000));
  PlayEntry(file);
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_TRUE(WaitFor([] { return g_lastLit.load() > 0; }, 30000)) << "bars from the music";
  g_pluginRuns = true;
  EXPECT_TRUE(WaitFor([] { return g_lastLit.load() == 0; }, 30000)) << "the picture emptied";
  const int shown = g_shown.load();
  SleepMs(700);
  EXPECT_LE(g_shown.load(), shown + 1) << "emptied once, then nothing drawn";
  EXPECT_EQ(g_lastLit.load(), 0);
  g_pluginRuns = false;
  EXPECT_TRUE(WaitFor([] { return g_lastLit.load() > 0; }, 30000)) << "bars again";
  Stop();
  SetPluginHost(nullptr);
  SetVisPictureSink(nullptr);
  WireHeadlessHost();
}

}  // namespace
}  // namespace plovex
