// The terminal front end: the player without a window, for machines without a display or users
// who want one. The same start-up, settings, playlist, engine, command dispatcher and remote
// channel as the window; one status line instead of the skin, keys instead of the mouse.
#pragma once

#include <string>
#include <vector>

namespace plovex {

// The notice of the first run, printed instead of the first-run dialogs.
inline constexpr const char* FIRST_RUN_NOTICE =
    "Since this is the first time running\nPlovex, some dialogs will appear to\nget you started. "
    "Enjoy!\n";

// Runs the player in the terminal with these names (start-up steps 5 to 16; the caller has done
// steps 1 to 4). Returns the exit code: 0 at the end, 1 when names were given and none of them
// could be played.
int RunConsoleFrontend(const std::vector<std::string>& names);

}  // namespace plovex
