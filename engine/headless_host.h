// A shell without a display: it implements the engine's view of the shell by recording what the
// window would show, so the engine runs in tests, benchmarks and command-line tools. Message boxes
// can also be printed. It is wired like any front end's shell (tests: WireHeadlessHost,
// tests/engine/headless_wiring.h).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_shell.h"

namespace plovex {

struct HeadlessMessageBox {
  std::string text;
  std::string caption;
  int icon = 0;
  int ownedByMain = 0;
};

struct HeadlessPosted {
  int message = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct HeadlessRecord {
  std::vector<int> indicators;  // every play-indicator state drawn, in order
  int lastIndicator = -1;
  int kbps = -1;
  int khz = -1;
  std::vector<int> kbpsShown;  // every kbps value drawn, in order
  int channels = -1;
  int songTitleSeconds = -1;
  int positionResets = 0;
  int stoppedShown = 0;
  std::vector<std::string> captions;
  std::vector<HeadlessMessageBox> boxes;
  std::vector<HeadlessPosted> posted;  // not yet taken by HeadlessTakePosted
  int endOfTrackPosts = 0;             // every 1026 ever posted
  std::vector<int> timers;             // running window timers
  int visTimerMode = 0;
  int waitCursor = 0;
  int editorRefreshes = 0;
};

// The headless shell with an empty record, to be wired as the engine's view of the shell;
// printBoxes also writes every message box to standard error.
EngineShell& ResetHeadlessHost(bool printBoxes = false);
// A copy of the record so far.
HeadlessRecord HeadlessSnapshot();
// Takes the posted messages queued so far, oldest first.
std::vector<HeadlessPosted> HeadlessTakePosted();
// Clears the record.
void HeadlessClear();
// What PollEscape answers (a stream's start waiting on the UI thread); null: 0, as the default.
void HeadlessSetPollEscape(std::function<int()> poll);
// What SetVisTimer also does besides recording the mode (a benchmark runs the real timer); null:
// nothing.
void HeadlessSetVisTimerHandler(std::function<void(int mode)> handler);

}  // namespace plovex
