// The wiring of tests and benchmarks that run the engine without a front end: the headless shell
// (engine/headless_host.h) as the engine's view of the shell, with an empty record. The other
// seams stay as they are.
#pragma once

#include "engine/engine_shell.h"
#include "engine/headless_host.h"

namespace plovex {

inline void WireHeadlessHost(bool printBoxes = false) {
  SetEngineShell(&ResetHeadlessHost(printBoxes));
}

}  // namespace plovex
