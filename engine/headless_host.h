// A shell without a display: it implements the engine's hooks by recording what the window would
// show, so the engine runs in tests and command-line tools. Message boxes can also be printed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/shell_hooks.h"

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

// Installs the headless hooks with an empty record; printBoxes also writes every message box to
// standard error.
void InstallHeadlessHost(bool printBoxes = false);
// A copy of the record so far.
HeadlessRecord HeadlessSnapshot();
// Takes the posted messages queued so far, oldest first.
std::vector<HeadlessPosted> HeadlessTakePosted();
// Clears the record.
void HeadlessClear();

}  // namespace plovex
