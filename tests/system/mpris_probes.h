// What only the tests read of the media controls (defined in mpris/mpris_qt.cpp).
#pragma once

#include "mpris/mpris_qt.h"

namespace plovex {

// The bus name taken, or "" when not on the bus.
const char* MprisBusName();

}  // namespace plovex
