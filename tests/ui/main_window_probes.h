// What only the tests read of the main window (defined in ui/main/main_window.cpp).
#pragma once

#include "ui/main/main_window.h"

namespace plovex {

// The caption the window shows now.
const std::string& CaptionText();
// Whether the main-window timer of this id runs.
bool MainTimerRunning(int id);

}  // namespace plovex
