// What only the tests read of the visualization timer (defined in vis/vis_display.cpp).
#pragma once

#include "vis/vis_display.h"

namespace plovex {

bool VisTimerRunning();

}  // namespace plovex
