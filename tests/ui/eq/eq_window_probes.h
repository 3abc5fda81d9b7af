// What only the tests ask of the equalizer window (defined in ui/eq/eq_window.cpp).
#pragma once

#include "ui/eq/eq_window.h"

namespace plovex {

// Closes an open window, else opens it.
void ToggleEqWindow();
bool EqWindowOpen();
// The name last loaded, saved or deleted in the preset library; "Default" at start-up.
std::string& LastPresetName();

}  // namespace plovex
