#include "vis/vis_display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/audio_output.h"
#include "engine/output_stage.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/vis_snapshot.h"
#include "platform/seam.h"
#include "settings/settings.h"
#include "vis/vis_frame_clock.h"

namespace plovex {

namespace {

constexpr int NEAR_MS = 200;  // a slot this close is shown
constexpr int KEEP_MS = 400;  // a slot of the right kind this close keeps the last picture

int32_t SlotTime(const uint8_t* slot) {
  int32_t t;
  std::memcpy(&t, slot, 4);
  return t;
}

void IdleAnimation(VisDisplay& d, int kind, uint8_t out[75]) {
  std::memset(out, 0, 75);
  int& n = d.idleCounter;
  if (kind == VIS_KIND_ANALYZER) {
    n %= 150;
    // A single bar running back and forth.
    if (n < 75)
      out[n] = 15;
    else if (n > 75)
      out[150 - n] = 15;
    ++n;
  } else if (kind == VIS_KIND_SCOPE) {
    for (int i = 0; i < 75; ++i)
      out[i] = static_cast<uint8_t>(static_cast<int8_t>(std::sin((i + n) * 0.1) * 7));
    ++n;
  } else {
    n %= 128;  // a rising ramp
    out[0] = out[1] = static_cast<uint8_t>(n);
    n += 2;
  }
}

void ClearPicture(VisDisplay& d, bool shade) {
  std::memset(d.picture, 0, sizeof d.picture);
  d.shade = shade;
  if (shade) return;
  // Grid dots at every other pixel of every other row, from the left column and the bottom row.
  for (int y = VIS_HEIGHT - 1; y >= 0; y -= 2)
    for (int x = 0; x < VIS_WIDTH; x += 2) d.picture[y][x] = 1;
}

void Pixel(VisDisplay& d, int x, int height, int colour) {
  if (x < 0 || x >= VIS_WIDTH || height < 0 || height >= VIS_HEIGHT) return;
  d.picture[VIS_HEIGHT - 1 - height][x] = static_cast<uint8_t>(colour);
}

void Analyzer(VisDisplay& d, const VisSettings& s, const uint8_t* snap, bool redraw) {
  const int fall = ANALYZER_FALL_SPEEDS[std::clamp(s.analyzerFalloff, 0, 4)];
  for (int i = 0; i < 75; ++i) {
    const int v = std::min(15, snap[i] * s.analyzerScale / 256);
    int h;
    if (d.barState[i] > 16 * v) {
      d.barState[i] -= fall;
      h = d.barState[i] >> 4;
    } else {
      d.barState[i] = 16 * v;
      h = v;
    }
    h = std::clamp(h, 0, 15);
    if (!redraw) continue;
    for (int j = 0; j < h; ++j) {
      const int colour = s.analyzerStyle == 0 ? 17 - j : s.analyzerStyle == 1 ? h + 2 - j : 17 - h;
      Pixel(d, i, j, colour);
    }
  }
}

void Scope(VisDisplay& d, const VisSettings& s, const uint8_t* snap, bool redraw) {
  if (!redraw) return;
  for (int i = 0; i < 75; ++i) {
    const int v =
        std::clamp(static_cast<int8_t>(snap[i]) * s.scopeScale / 256 + 8, 0, VIS_HEIGHT - 1);
    Pixel(d, i, v, std::abs(v / 2 - 4) + 18);
  }
}

void LevelMeter(VisDisplay& d, const uint8_t* snap, bool redraw) {
  static constexpr int SEGMENT_COLOURS[8] = {17, 17, 17, 13, 13, 13, 2, 2};
  for (int c = 0; c < 2; ++c) {
    const int previous = std::min(d.barState[c], 128);
    const int level = std::max(static_cast<int>(snap[c]), previous - 1);
    if (redraw) {
      const int segments = std::min(8, level / 16);
      const int top = c == 0 ? 0 : 3;  // left on the top two rows, right on the bottom two
      for (int k = 0; k < segments; ++k)
        for (int y = top; y < top + 2; ++y)
          for (int x = 5 * k; x < 5 * k + 3 && x < VIS_SHADE_WIDTH; ++x)
            d.picture[y][x] = static_cast<uint8_t>(SEGMENT_COLOURS[k]);
    }
    d.barState[c] = level > 0 ? level - 1 : 0;
  }
}

Seam<VisPictureSink, SilentVisPictureSink>& TheSink() {
  static Seam<VisPictureSink, SilentVisPictureSink> seam;
  return seam;
}

Seam<VisFrameClock, ThreadVisFrameClock>& TheClock() {
  static Seam<VisFrameClock, ThreadVisFrameClock> seam;
  return seam;
}

struct VisTimerState {
  std::mutex drawing;  // the re-entry guard of DrawVis between the timer and the UI thread
  VisDisplay display;
  bool clearedForPlugin = false;  // the picture was emptied when a plug-in came to hide it
};

VisTimerState& Timer() {
  static VisTimerState t;
  return t;
}

template <class T>
int Load(T& field) {
  return static_cast<int>(std::atomic_ref<T>(field).load(std::memory_order_relaxed));
}
template <class T>
int Load(SharedSetting<T>& field) {
  return static_cast<int>(field.Get());
}

VisSettings CurrentVisSettings() {
  VisSettings s;
  s.visMode = Load(settings.visMode);
  s.visRefresh = Load(settings.visRefresh);
  s.analyzerFalloff = Load(settings.analyzerFalloff);
  s.analyzerStyle = Load(settings.analyzerStyle);
  s.analyzerScale = Load(settings.analyzerScale);
  s.scopeScale = Load(settings.scopeScale);
  s.windowShade = Load(settings.windowShade);
  s.minimized = Load(settings.minimized);
  s.disableBuiltinVis = Load(settings.disableBuiltinVis);
  return s;
}

struct TickCall {
  VisDisplay* d;
  const VisSettings* s;
  const VisTickInput* in;
  int redrawn;
};

void TickWithSlots(void* context, const uint8_t* slots, int count) {
  TickCall& c = *static_cast<TickCall*>(context);
  c.redrawn = VisFrame(*c.d, *c.s, *c.in, slots, count);
}

// How long a timer that shows nothing waits before it looks again when nothing will wake it (a
// visualization plug-in that hides the built-in one may stop at any time).
constexpr int PLUGIN_POLL_MS = 500;

int OnWake() {
  VisTimerState& t = Timer();
  std::unique_lock<std::mutex> guard(t.drawing, std::try_to_lock);
  const VisSettings s = CurrentVisSettings();
  const int period = VIS_TIMER_MS * VisTicksPerFrame(s.visRefresh);
  if (!guard.owns_lock()) return period;
  VisTickInput in;
  in.playing = PlaybackPlaying() != 0;
  in.paused = PlaybackPaused() != 0;
  in.pluginHidesBuiltin = s.disableBuiltinVis && CurrentPluginHost().VisPluginRunning() != 0;
  in.wavMode = OutputIsWavFile() != 0;
  in.outputTime = GetOutputTime();
  // The decode thread computes snapshots only while something can show them.
  SetBuiltinVisShown(s.visMode != 0 && !s.minimized && !in.pluginHidesBuiltin);
  if (!VisCanShow(s, in)) {
    // A plug-in started while a track plays hides the built-in picture: its last frame would stay
    // in the window, looking as if the analyzer still ran beside the plug-in. It is emptied once.
    if (in.pluginHidesBuiltin && !t.clearedForPlugin) {
      DrawVis(t.display, s, nullptr, true);
      TheSink().Get().Show(t.display, t.display.shade);
      t.clearedForPlugin = true;
    }
    // Paused, stopped, minimized: Unpause, Play and the window's restore wake the timer.
    return in.pluginHidesBuiltin ? PLUGIN_POLL_MS : PERIODIC_TIMER_IDLE;
  }
  t.clearedForPlugin = false;
  TickCall call{&t.display, &s, &in, 0};
  // The delay line's lock is held only while the snapshots are taken and drawn: 75 values each.
  ReadVisDelayLine(TickWithSlots, &call);
  if (call.redrawn) {
    TheSink().Get().Show(t.display, t.display.shade);
  }
  return period;
}

}  // namespace

int FetchVisSnapshot(VisDisplay& d, const uint8_t* slots, int count, int32_t time, int kind,
                     bool wavMode, uint8_t out[75]) {
  if (slots && count > 0 && wavMode) {
    std::memcpy(out, slots + 4, 75);
    return 1;
  }
  int best = -1;
  int64_t bestDistance = 0;
  for (int i = 0; slots && i < count; ++i) {
    const int64_t distance =
        std::llabs(static_cast<int64_t>(SlotTime(slots + i * VIS_SLOT_BYTES)) - time);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best >= 0) {
    const uint8_t* slot = slots + best * VIS_SLOT_BYTES;
    const bool rightKind = slot[79] == kind;
    if (bestDistance < NEAR_MS && rightKind) {
      d.idleCounter = 0;
      std::memcpy(out, slot + 4, 75);
      return 1;
    }
    if (rightKind && bestDistance <= KEEP_MS) return 0;
  }
  IdleAnimation(d, kind, out);
  return 1;
}

void DrawVis(VisDisplay& d, const VisSettings& s, const uint8_t* snapshot, bool redraw) {
  const bool shade = s.windowShade != 0;
  if (redraw) ClearPicture(d, shade);
  if (!snapshot) {
    std::memset(d.barState, 0, sizeof d.barState);
    return;
  }
  if (shade)
    LevelMeter(d, snapshot, redraw);
  else if (s.visMode == 1)
    Analyzer(d, s, snapshot, redraw);
  else if (s.visMode == 2)
    Scope(d, s, snapshot, redraw);
}

int VisTick(VisDisplay& d, const VisSettings& s, const VisTickInput& in, const uint8_t* slots,
            int count) {
  bool redraw;
  if (d.refreshCounter < 4 - s.visRefresh) {
    redraw = false;
    ++d.refreshCounter;
  } else {
    d.refreshCounter = 0;
    redraw = true;
  }
  if (s.visMode == 0 || in.paused || !in.playing || s.minimized || in.pluginHidesBuiltin) return 0;
  const int kind = s.windowShade ? VIS_KIND_LEVEL : s.visMode;
  uint8_t snapshot[75];
  if (!FetchVisSnapshot(d, slots, count, in.outputTime, kind, in.wavMode, snapshot)) return 0;
  DrawVis(d, s, snapshot, redraw);
  return redraw ? 1 : 0;
}

int VisTicksPerFrame(int visRefresh) {
  return visRefresh >= 4 ? 1 : 5 - visRefresh;
}

bool VisCanShow(const VisSettings& s, const VisTickInput& in) {
  return s.visMode != 0 && !in.paused && in.playing && !s.minimized && !in.pluginHidesBuiltin;
}

int VisFrame(VisDisplay& d, const VisSettings& s, const VisTickInput& in, const uint8_t* slots,
             int count) {
  const int ticks = VisTicksPerFrame(s.visRefresh);
  // The divider starts the frame, so its last tick is the drawn one.
  d.refreshCounter = 0;
  int redrawn = 0;
  for (int k = ticks - 1; k >= 0; --k) {
    VisTickInput at = in;
    at.outputTime = in.outputTime - k * VIS_TIMER_MS;
    redrawn = VisTick(d, s, at, slots, count);
  }
  return redrawn;
}

void SetVisPictureSink(VisPictureSink* sink) {
  TheSink().Set(sink);
  SetBuiltinVisShown(sink != nullptr);
}

void ThreadVisFrameClock::Start(int periodMs, std::function<int()> frame) {
  StartPacedTimer(timer_, periodMs, std::move(frame));
}

void ThreadVisFrameClock::Wake() {
  WakePeriodicTimer(timer_);
}

void ThreadVisFrameClock::Stop() {
  StopPeriodicTimer(timer_);
}

bool ThreadVisFrameClock::Running() const {
  return PeriodicTimerRunning(timer_);
}

void SetVisFrameClock(VisFrameClock* clock) {
  TheClock().Set(clock);
}

void SetVisTimer(int mode) {
  VisTimerState& t = Timer();
  VisFrameClock& clock = TheClock().Get();
  const bool on = mode != 0;
  if (on == clock.Running()) {
    clock.Wake();
    return;
  }
  if (on) {
    clock.Start(VIS_TIMER_MS * VisTicksPerFrame(Load(settings.visRefresh)), OnWake);
    return;
  }
  clock.Stop();
  std::unique_lock<std::mutex> guard(t.drawing, std::try_to_lock);
  if (!guard.owns_lock()) return;
  const VisSettings s = CurrentVisSettings();
  DrawVis(t.display, s, nullptr, true);
  TheSink().Get().Show(t.display, t.display.shade);
}

bool VisTimerRunning() {
  return TheClock().Get().Running();
}

void WakeVisTimer() {
  TheClock().Get().Wake();
}

}  // namespace plovex
