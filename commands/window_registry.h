// The secondary windows and dialogs of the player (the playlist editor, the equalizer, the tag
// editor, the preferences, the About box, the jump dialogs, ...), registered once at start-up.
// Each entry names the command that toggles or opens it, its "shown" setting, whether the
// command's menu items carry a check mark and which main-window button it lights. The dispatcher
// runs the commands through here and the main window restores the windows that were open.
//
// Adding a window: write its files (e.g. ui/eq/eq_window.cpp), give it a SecondaryWindow, and add
// one RegisterSecondaryWindow line to RegisterSecondaryWindows (ui/main/secondary_windows.cpp).
#pragma once

#include <cstdint>

#include "settings/settings.h"

namespace plovex {

// The main window's buttons that show a secondary window's state.
enum MainWindowButton : int { MAIN_BUTTON_NONE = 0, MAIN_BUTTON_EQ = 1, MAIN_BUTTON_EDITOR = 2 };

class SecondaryWindow {
 public:
  virtual ~SecondaryWindow() = default;
  // UI thread. Creates and shows the window. A modal dialog runs here and returns its result
  // (the jump dialogs: milliseconds or an index; negative when cancelled); a window that stays
  // open returns 0.
  virtual int Open() = 0;
  // UI thread. Closes a window that stays open (one with a "shown" setting); the registry never
  // calls it for a modal dialog, which has ended when Open returns.
  virtual void Close() = 0;
};

struct SecondaryWindowEntry {
  int command = 0;                             // the command that toggles or opens it
  SecondaryWindow* window = nullptr;           // required
  int32_t Settings::*shown = nullptr;          // its "shown" setting, or null for a modal dialog
  bool checkMark = false;                      // the command's menu items carry a check while shown
  MainWindowButton button = MAIN_BUTTON_NONE;  // the main-window button lit while it is shown
};

// Adds (or, for a command already registered, replaces) an entry. An entry without a window is
// a wiring mistake: the program ends at once with a message naming the command.
void RegisterSecondaryWindow(const SecondaryWindowEntry& entry);
// Forgets every entry (tests).
void ClearSecondaryWindows();
// The entry of a command, or null.
const SecondaryWindowEntry* FindSecondaryWindow(int command);

// Runs a command's window: a window with a "shown" setting is closed when shown and opened
// otherwise; a dialog is opened. Returns Open's result (0 after a close), or -1 when no window is
// registered for the command.
int RunSecondaryWindow(int command);
// The window tells the registry that it opened or closed (also when the user closed it itself):
// its setting, its check mark and its main-window button follow.
void SecondaryWindowShown(int command, bool shown);
// Start-up: every registered window whose setting says it was open is opened again.
void RestoreSecondaryWindows();

// 1 when the window of this button is shown (0 without one).
int WindowButtonLit(MainWindowButton button);
// The check mark of a command's menu items: 0 or 1, or -1 when its window carries none.
int SecondaryWindowCheck(int command);

}  // namespace plovex
