// The player in the terminal: the start-up in its order with the terminal front end in place of
// the main window.
#pragma once

#include <string>
#include <vector>

namespace plovex {

// Runs the player in the terminal with these names (start-up steps 5 to 16; the caller has done
// steps 1 to 4). Returns the exit code: 0 at the end, 1 when names were given and none of them
// could be played.
int RunConsolePlayer(const std::vector<std::string>& names);

}  // namespace plovex
