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
  std::thread thread;
};

bool StartPeriodicTimer(PeriodicTimer& timer, int periodMs, std::function<void()> tick) {
  StopPeriodicTimer(timer);
  auto state = std::make_shared<PeriodicTimerState>();
  const auto period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
  try {
    state->thread = std::thread([s = state.get(), period, tick = std::move(tick)]() {
      auto next = std::chrono::steady_clock::now() + period;
      std::unique_lock<std::mutex> lock(s->lock);
      while (!s->stop) {
        if (s->wake.wait_until(lock, next, [&] { return s->stop; })) break;
        lock.unlock();
        tick();
        lock.lock();
        // Ticks missed while the callback ran are dropped rather than run in a burst.
        const auto now = std::chrono::steady_clock::now();
        next += period;
        if (next < now) next = now + period;
      }
    });
  } catch (...) {
    return false;
  }
  timer.state = std::move(state);
  return true;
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
