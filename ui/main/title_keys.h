// The title key sequence: eight keys typed into the main window switch the title bar to its
// alternate rows and back.
#pragma once

namespace plovex {

// "MIDNIGHT": letters that no accelerator of the main window uses, so typing it runs no command.
inline constexpr char TITLE_KEY_SEQUENCE[9] = "MIDNIGHT";

struct TitleKeys {
  int titleKeyIndex = 0;
  int altTitleBar = 0;
};

extern TitleKeys titleKeys;

// One key press in the main window (its key code; a-z count as A-Z). Returns true when the
// sequence completed and altTitleBar was inverted (the caller redraws the title bar). A wrong key
// restarts the match and is not tried as the start of a new one.
bool TitleKeyPressed(int keyCode);

}  // namespace plovex
