// What wakes the built-in visualization for its frames: a timer thread of its own by default, or
// the window player's UI thread, where the picture goes to the window.
#pragma once

#include <functional>

#include "platform/periodic_timer.h"

namespace plovex {

// Calls the visualization's frame function on the schedule that the function itself sets. The
// calls never overlap. Started, woken and stopped from one thread (the one that runs the
// player's commands).
class VisFrameClock {
 public:
  virtual ~VisFrameClock() = default;
  // Starts calling frame, the first time after periodMs. frame returns the milliseconds until its
  // next call, kept in step with a steady clock (calls that fall due while one runs are dropped,
  // not run in a burst), or PERIODIC_TIMER_IDLE to wait for Wake. A running clock stops first.
  virtual void Start(int periodMs, std::function<int()> frame) = 0;
  // Runs the next frame now, also out of an idle wait. Nothing when stopped.
  virtual void Wake() = 0;
  // Stops the calls; a frame in progress has returned when this returns. Nothing when stopped.
  virtual void Stop() = 0;
  // Started and not stopped.
  virtual bool Running() const = 0;
};

// The default: the frames run on a timer thread of their own (platform/periodic_timer.h).
class ThreadVisFrameClock : public VisFrameClock {
 public:
  void Start(int periodMs, std::function<int()> frame) override;
  void Wake() override;
  void Stop() override;
  bool Running() const override;

 private:
  PeriodicTimer timer_;
};

// The clock in force, wired by WirePlayer (app/wiring.cpp); null puts the timer thread back. Only
// while the visualization's timer is stopped.
void SetVisFrameClock(VisFrameClock* clock);

}  // namespace plovex
