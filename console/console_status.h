// The terminal front end's pieces that need no terminal: the status line and the key decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

struct ConsoleStatus {
  int state = 0;      // 0 stopped, 1 playing, 3 paused
  std::string title;  // the current entry's "%d. %s" line
  int32_t elapsedSeconds = 0;
  int32_t totalSeconds = -1;  // -1 unknown (streams)
  int kbps = 0;
  int khz = 0;
};

// Text from files (tags, names) as the terminal may show it: control characters (C0, DEL, C1)
// and bytes that are not UTF-8 become '?', so that no tag can move the cursor, clear the screen
// or send the terminal a command, and the status line stays one line.
std::string TerminalText(std::string_view text);

// One line of exactly `width` columns, the title passed through TerminalText (a narrower
// terminal gets the first `width` columns of the 40-column line):
// "Playing  3. Artist - Title  01:23/03:45  128 kbps 44 kHz [=======---------]".
std::string FormatStatusLine(const ConsoleStatus& status, int width);

// "m:ss" or "mm:ss"; hours count as minutes (60:00), "--:--" for unknown.
std::string FormatConsoleTime(int32_t seconds);

// Keys of the terminal front end.
enum ConsoleKey : int {
  CONSOLE_KEY_NONE = 0,
  CONSOLE_KEY_UP = 0x1001,
  CONSOLE_KEY_DOWN,
  CONSOLE_KEY_RIGHT,
  CONSOLE_KEY_LEFT,
  CONSOLE_KEY_ESCAPE,
};

// Decodes one key from the front of `input` (letters, Enter, Backspace, the arrows as the common
// escape sequences). Returns the number of bytes used: 0 when more bytes are needed.
size_t DecodeConsoleKey(std::string_view input, int* key);

// The command id a key sends (the main window's accelerator keys as the terminal has them), 0 for
// none.
uint32_t ConsoleKeyCommand(int key);

// What h or ? shows: every key of the terminal front end.
inline constexpr const char* CONSOLE_KEYS_HELP =
    "Keys:\n"
    "  z x c v b    previous, play, pause, stop, next\n"
    "  Left Right   back, forward 5 seconds\n"
    "  Up Down      volume up, down\n"
    "  r s          repeat, shuffle on or off\n"
    "  j            the numbered list: type a number and Enter to play it (Escape cancels)\n"
    "  h ?          these keys\n"
    "  q Ctrl+C     exit (settings and playlist saved)\n"
    "  Ctrl+Z       back to the shell (fg to come back)\n";

}  // namespace plovex
