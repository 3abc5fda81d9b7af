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

// Starts calling tick every periodMs on the timer's own thread; false when it could not start.
bool StartPeriodicTimer(PeriodicTimer& timer, int periodMs, std::function<void()> tick);
// Stops the timer and waits for a running tick to return. Safe on a stopped timer; must not be
// called from inside the tick.
void StopPeriodicTimer(PeriodicTimer& timer);
inline bool PeriodicTimerRunning(const PeriodicTimer& timer) {
  return timer.state != nullptr;
}

}  // namespace plovex
