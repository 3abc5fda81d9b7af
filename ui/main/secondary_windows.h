// The player's secondary windows and dialogs, registered with the window registry
// (commands/window_registry.h).
#pragma once

namespace plovex {

// Registers every secondary window; the start-up calls it once, before the main window exists.
void RegisterSecondaryWindows();

}  // namespace plovex
