// The multimedia timer: a thread that wakes every period on a steady clock and calls the
// callback. A tick that falls due while the previous one still runs is skipped, not queued.
#pragma once

#include <functional>
#include <memory>

namespace plovex {

struct PeriodicTimerState;

struct PeriodicTimer {
  std::shared_ptr<PeriodicTimerState> state;
};

// Starts calling tick on the timer's own thread, the first time after periodMs; tick returns the
// milliseconds until the next tick, or PERIODIC_TIMER_IDLE to sleep until WakePeriodicTimer (or
// the timer's stop). False when it could not start.
inline constexpr int PERIODIC_TIMER_IDLE = -1;
bool StartPacedTimer(PeriodicTimer& timer, int periodMs, std::function<int()> tick);
// Runs the next tick now, on the timer's thread (also out of an idle sleep). Safe on a stopped
// timer; called from the thread that starts and stops the timer, or from the tick.
void WakePeriodicTimer(const PeriodicTimer& timer);
// Stops the timer and waits for a running tick to return. Safe on a stopped timer; must not be
// called from inside the tick.
void StopPeriodicTimer(PeriodicTimer& timer);
inline bool PeriodicTimerRunning(const PeriodicTimer& timer) {
  return timer.state != nullptr;
}

}  // namespace plovex
