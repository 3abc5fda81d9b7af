/*
 * Runs a callback on a dedicated thread that sleeps on a condition variable until a due time, a
 * wake request or a stop. Both flags in the shared state are read and written under its mutex, and
 * the callback's return value picks the next sleep. The fixed-period start wraps the paced one,
 * and starting a timer first stops whatever it was running.
 */
#include "platform/periodic_timer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plovex {

struct PeriodicTimerState {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  bool woken = false;  // WakePeriodicTimer asked for a tick now
  std::thread thread;
};

bool StartPeriodicTimer(PeriodicTimer& timer, int periodMs, std::function<void()> tick) {
  const int period = periodMs > 0 ? periodMs : 1;
  return StartPacedTimer(timer, period, [period, tick = std::move(tick)] {
    tick();
    return period;
  });
}

bool StartPacedTimer(PeriodicTimer& timer, int periodMs, std::function<int()> tick) {
  StopPeriodicTimer(timer);
  auto state = std::make_shared<PeriodicTimerState>();
  const auto first = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
  try {
    // The thread holds a bare pointer to the state, which stays valid because StopPeriodicTimer
    // joins before it drops the state.
    state->thread = std::thread([s = state.get(), first, tick = std::move(tick)]() {
      using Clock = std::chrono::steady_clock;
      auto next = Clock::now() + first;
      bool idle = false;
      std::unique_lock<std::mutex> lock(s->lock);
      while (!s->stop) {
        const auto due = [&] { return s->stop || s->woken; };
        if (idle)
          s->wake.wait(lock, due);
        else
          s->wake.wait_until(lock, next, due);
        if (s->stop) break;
        s->woken = false;
        // Unlocked so that the tick may call WakePeriodicTimer. A wake arriving meanwhile stays in
        // woken, so even an idle wait then returns at once.
        lock.unlock();
        const int period = tick();
        lock.lock();
        idle = period == PERIODIC_TIMER_IDLE;
        if (idle) continue;
        // Ticks missed while the callback ran are dropped rather than run in a burst.
        const auto step = std::chrono::milliseconds(period > 0 ? period : 1);
        const auto now = Clock::now();
        next += step;
        // With a step of 100, a tick due at 1000 that ends at 1250 gives 1100, already past, so
        // 1350 is used. One woken early at 950 gives 1100, too far off, so 1050.
        if (next < now || next > now + step) next = now + step;
      }
    });
  } catch (...) {
    return false;
  }
  timer.state = std::move(state);
  return true;
}

void WakePeriodicTimer(const PeriodicTimer& timer) {
  const std::shared_ptr<PeriodicTimerState> s = timer.state;
  if (!s) return;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    s->woken = true;
  }
  s->wake.notify_all();
}

void StopPeriodicTimer(PeriodicTimer& timer) {
  if (!timer.state) return;
  {
    std::lock_guard<std::mutex> lock(timer.state->lock);
    timer.state->stop = true;
  }
  timer.state->wake.notify_all();
  if (timer.state->thread.joinable()) timer.state->thread.join();
  timer.state.reset();
}

}  // namespace plovex
