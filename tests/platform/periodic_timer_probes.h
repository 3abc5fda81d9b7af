// The periodic timer at a fixed pace, which only the tests use (defined in
// platform/periodic_timer.cpp).
#pragma once

#include "platform/periodic_timer.h"

namespace plovex {

// Starts calling tick every periodMs on the timer's own thread; false when it could not start.
bool StartPeriodicTimer(PeriodicTimer& timer, int periodMs, std::function<void()> tick);

}  // namespace plovex
