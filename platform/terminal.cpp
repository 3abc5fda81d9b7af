/*
 * Switches a terminal to key-by-key input and back, and answers questions about it; the saved
 * modes live in the caller's TerminalModes.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace plovex {

bool IsTerminal(int fd) {
  return isatty(fd) != 0;
}

bool TerminalEnterRaw(TerminalModes* modes, int fd) {
  // Saving again on a later call could record the raw modes as the ones to restore.
  if (!modes->haveSaved) {
    if (tcgetattr(fd, &modes->saved) != 0) return false;
    modes->haveSaved = true;
  }
  termios raw = modes->saved;
  raw.c_lflag &= ~(ICANON | ECHO);
  // A read waits for one byte, without a timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  modes->raw = true;
  return true;
}

void TerminalLeaveRaw(TerminalModes* modes, int fd) {
  if (modes->raw) tcsetattr(fd, TCSANOW, &modes->saved);
  modes->raw = false;
}

bool TerminalOwned(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

int TerminalColumns(int fd) {
  winsize ws{};
  return ioctl(fd, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

}  // namespace plovex
