// The built-in visualization as it is shown: the snapshot to show at the output time (or an idle
// animation), the falling bars, and the picture of the analyzer, the oscilloscope or, in
// windowshade mode, the level meter, drawn on a periodic timer that runs only while playing.
#pragma once

#include <cstdint>

namespace plovex {

// The picture: 76 x 16 palette indices (the shaded level meter uses the top-left 38 x 5). Index 0
// is the background, 1 the grid dots, 2..17 the analyzer colours (17 at the bottom of a bar),
// 18..22 the oscilloscope colours.
inline constexpr int VIS_WIDTH = 76;
inline constexpr int VIS_HEIGHT = 16;
inline constexpr int VIS_SHADE_WIDTH = 38;
inline constexpr int VIS_SHADE_HEIGHT = 5;
// Where the picture goes in the main window (skin pixels).
inline constexpr int VIS_X = 24, VIS_Y = 43;
inline constexpr int VIS_SHADE_X = 79, VIS_SHADE_Y = 5;
// The tick: about 76 a second; the timer wakes once per shown frame (see VisFrame).
inline constexpr int VIS_TIMER_MS = 1000 / 76;

// Fall speeds of analyzerFalloff 0..4, in sixteenths of a bar step per tick.
inline constexpr int ANALYZER_FALL_SPEEDS[5] = {3, 6, 12, 16, 24};

// The settings a tick reads, taken once per tick.
struct VisSettings {
  int visMode = 1;
  int visRefresh = 3;
  int analyzerFalloff = 2;
  int analyzerStyle = 1;
  int analyzerScale = 256;
  int scopeScale = 256;
  int windowShade = 0;
  int minimized = 0;
  int disableBuiltinVis = 1;
};

struct VisDisplay {
  int barState[75] = {};  // falling bars in sixteenths; [0] and [1] the level meter's last levels
  int idleCounter = 0;
  int refreshCounter = 0;
  uint8_t picture[VIS_HEIGHT][VIS_WIDTH] = {};
  bool shade = false;  // the picture holds the shaded level meter
};

// The snapshot to show at `time` (ms): 1 with `out` filled (a slot of the delay line within
// 200 ms, or an idle animation); 0 for nothing (the last picture stays). In WAV-output mode the
// one slot is returned as it is. `slots`/`count` are the delay line (80-byte slots).
int FetchVisSnapshot(VisDisplay& d, const uint8_t* slots, int count, int32_t time, int kind,
                     bool wavMode, uint8_t out[75]);
// Advances the bars with a snapshot (null clears them) and, with redraw, draws the picture.
void DrawVis(VisDisplay& d, const VisSettings& s, const uint8_t* snapshot, bool redraw);
// One timer tick: the refresh divider, the reasons to show nothing, the fetch and the draw.
// Returns 1 when the picture was redrawn (it should be copied to the window).
struct VisTickInput {
  bool playing = false;
  bool paused = false;
  bool pluginHidesBuiltin = false;  // a visualization plug-in runs and disableBuiltinVis is on
  bool wavMode = false;
  int32_t outputTime = 0;
};
int VisTick(VisDisplay& d, const VisSettings& s, const VisTickInput& in, const uint8_t* slots,
            int count);

// Timer ticks per shown frame for a refresh setting (5 - visRefresh, at least 1).
int VisTicksPerFrame(int visRefresh);
// Whether a tick can show anything: not with the visualization off, paused, stopped, minimized
// or hidden by a plug-in (the picture stays as it is, and the timer sleeps).
bool VisCanShow(const VisSettings& s, const VisTickInput& in);
// One wake of the timer: the VisTicksPerFrame ticks of one shown frame in a row, the divider's
// undrawn ticks first, each VIS_TIMER_MS of output time before the next, so the bars fall as they
// would tick by tick and only the frame that is shown is drawn. Returns 1 when the picture was
// redrawn.
int VisFrame(VisDisplay& d, const VisSettings& s, const VisTickInput& in, const uint8_t* slots,
             int count);

// Where a redrawn picture goes: the main window (ui/main/main_vis.h).
class VisPictureSink {
 public:
  virtual ~VisPictureSink() = default;
  // The frame clock's thread (vis/vis_frame_clock.h), or the thread that stops the timer: the
  // picture was redrawn; shade tells which area (the shaded window's or the full one).
  virtual void Show(const VisDisplay& d, bool shade) = 0;
};

// Without a window the picture goes nowhere.
class SilentVisPictureSink : public VisPictureSink {
 public:
  void Show(const VisDisplay&, bool) override {}
};

// The sink in force, wired by WirePlayer (app/wiring.cpp); null puts the silent one back. With a
// sink wired the decode thread computes the snapshots (see SetBuiltinVisShown), and each tick
// keeps that up to date (nothing is computed while minimized, with the visualization off, or
// hidden by a plug-in).
void SetVisPictureSink(VisPictureSink* sink);

// Starts the timer for a non-zero mode, stops it for 0 (which leaves a cleared picture). The same
// on/off state as now wakes a running timer, so that it looks again at what it can show (after
// a pause, a change of settings). The timer wakes once per shown frame, and sleeps while nothing
// can be shown; its frames run on the frame clock in force (vis/vis_frame_clock.h). UI thread.
void SetVisTimer(int mode);
// Wakes a running timer (the window was restored); nothing when it is stopped. UI thread.
void WakeVisTimer();

}  // namespace plovex
