// SIGTERM, SIGHUP and SIGINT (a session ending, a closed terminal, Ctrl+C in the terminal it was
// started from) end the window player as its Exit command does, from its event loop: the settings
// and the playlist are saved. Without this their default action ended the process on the spot.
#pragma once

#include <functional>

namespace plovex {

// From here on the three signals run `quit` with the signal's number on the user-interface thread
// (once per signal that arrives; the loop takes it as soon as it runs). Called once, after the
// QApplication exists.
void QuitOnSignals(std::function<void(int)> quit);

// Ends the process by `sig`'s default action, as if no handler had been set.
[[noreturn]] void EndBySignal(int sig);

}  // namespace plovex
