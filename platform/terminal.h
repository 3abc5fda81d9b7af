// The terminal the player runs in: key-by-key input without echo, whether this process has the
// terminal (not running in the background), and its width.
#pragma once

#include <termios.h>

namespace plovex {

// The modes a terminal had before key-by-key input, to give it back.
struct TerminalModes {
  termios saved{};
  bool haveSaved = false;
  bool raw = false;  // key-by-key input is on
};

// fd is a terminal.
bool IsTerminal(int fd);
// Key-by-key input without echo on fd; the first call keeps the modes it found. false when fd's
// modes cannot be read or set.
bool TerminalEnterRaw(TerminalModes* modes, int fd);
// The modes kept by TerminalEnterRaw again (when key-by-key input is on).
void TerminalLeaveRaw(TerminalModes* modes, int fd);
// This process is the terminal's foreground: a player continued in the background ("bg")
// neither reads keys (that would stop it again) nor draws over the shell's lines.
bool TerminalOwned(int fd);
// The terminal's width in columns, or 0 when it cannot be told.
int TerminalColumns(int fd);

}  // namespace plovex
