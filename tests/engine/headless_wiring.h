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

// The base of tests' shells that follow a few operations: every other one does nothing, as the
// silent shell's.
class QuietEngineShell : public EngineShell {
 public:
  void DrawPlayIndicator(int) override {}
  void DrawStreamInfo(int, int) override {}
  void DrawIndicators(int) override {}
  void DrawSongTitle(int) override {}
  void ResetPositionSlider() override {}
  void ShowStopped() override {}
  void SetCaption(const std::string&) override {}
  void WaitCursor(int) override {}
  void MessageBox(const std::string&, const char*, int, int) override {}
  void PostMessage(int, intptr_t, intptr_t) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void SetVisTimer(int) override {}
  void RefreshPlaylistEditor() override {}
  int PollEscape() override { return 0; }
};

}  // namespace plovex
