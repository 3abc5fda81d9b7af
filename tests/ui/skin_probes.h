// The back buffer as the tests see it (defined in ui/skin/skin.cpp).
#pragma once

#include "ui/skin/skin.h"

namespace plovex {

// The back buffer as it is now (a copy, taken under the lock), for tests and screenshots.
QImage SkinSnapshot();

}  // namespace plovex
