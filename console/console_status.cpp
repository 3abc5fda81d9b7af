// Status line and key decoding of the terminal front end.
#include "console/console_status.h"

#include <algorithm>
#include <cstdio>

namespace plovex {

namespace {

// The keys of the terminal and their commands.
struct KeyCommand {
  int key;
  uint32_t command;
};
constexpr KeyCommand KEY_COMMANDS[] = {
    {'z', 40044},                // previous
    {'x', 40045},                // play
    {'c', 40046},                // pause
    {'v', 40047},                // stop
    {'b', 40048},                // next
    {'r', 40022},                // repeat
    {'s', 40023},                // shuffle
    {CONSOLE_KEY_UP, 40058},     // volume up
    {CONSOLE_KEY_DOWN, 40059},   // volume down
    {CONSOLE_KEY_RIGHT, 40060},  // forward 5 seconds
    {CONSOLE_KEY_LEFT, 40061},   // back 5 seconds
};

// Display width of UTF-8 text, counting each code point as one column.
size_t Columns(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

// The longest prefix of s with at most `columns` columns, never cutting a code point.
std::string_view FitColumns(std::string_view s, size_t columns) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) {
      if (n == columns) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The length of a well-formed sequence starting here, or 0.
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      n = 1;
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      cp = c & (0x3F >> (n - 1));
      if (i + n > text.size()) {
        n = 0;
      } else {
        for (size_t k = 1; k < n && n != 0; ++k) {
          const unsigned char t = static_cast<unsigned char>(text[i + k]);
          if ((t & 0xC0) != 0x80) n = 0;
          cp = (cp << 6) | (t & 0x3F);
        }
      }
      // Overlong forms, surrogates and code points past the last one are not text.
      if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) n = 0;
      if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) n = 0;
    }
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      out += '?';
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string FormatConsoleTime(int32_t seconds) {
  if (seconds < 0) return "--:--";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
  return buf;
}

std::string FormatStatusLine(const ConsoleStatus& status, int width) {
  // Below 40 columns the line is laid out for 40 and cut, keeping the state and the times.
  const int wanted = std::max(width, 0);
  width = std::max(width, 40);
  const char* state = status.state == 0 ? "Stopped" : status.state == 3 ? "Paused " : "Playing";
  std::string times =
      FormatConsoleTime(status.elapsedSeconds) + "/" + FormatConsoleTime(status.totalSeconds);
  char info[64];
  std::snprintf(info, sizeof info, "%3d kbps %2d kHz", status.kbps, status.khz);
  // The bar takes what is left after the fixed parts and a title of at least 12 columns.
  std::string fixed = std::string(state) + "  " + "  " + times + "  " + info + " ";
  int barWidth = std::min(20, width - static_cast<int>(fixed.size()) - 12 - 2);
  std::string bar;
  if (barWidth >= 5) {
    int filled = 0;
    if (status.totalSeconds > 0)
      filled = static_cast<int>(
          static_cast<int64_t>(std::min(status.elapsedSeconds, status.totalSeconds)) * barWidth /
          status.totalSeconds);
    bar = "[" + std::string(filled, '=') + std::string(barWidth - filled, '-') + "]";
  }
  size_t titleColumns = static_cast<size_t>(width) - fixed.size() - bar.size();
  std::string title(FitColumns(TerminalText(status.title), titleColumns));
  title += std::string(titleColumns - Columns(title), ' ');
  std::string line = std::string(state) + "  " + title + "  " + times + "  " + info + " " + bar;
  if (wanted < width) line = std::string(FitColumns(line, static_cast<size_t>(wanted)));
  return line;
}

size_t DecodeConsoleKey(std::string_view input, int* key) {
  *key = CONSOLE_KEY_NONE;
  if (input.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(input[0]);
  if (c != 0x1b) {
    *key = c == '\r' ? '\n' : c;
    return 1;
  }
  if (input.size() == 1) return 0;  // perhaps the start of a sequence
  if (input[1] != '[' && input[1] != 'O') {
    *key = CONSOLE_KEY_ESCAPE;
    return 1;
  }
  // CSI or SS3: parameters, then a final byte.
  for (size_t i = 2; i < input.size(); ++i) {
    unsigned char f = static_cast<unsigned char>(input[i]);
    if (f >= 0x40 && f <= 0x7e) {
      switch (f) {
        case 'A':
          *key = CONSOLE_KEY_UP;
          break;
        case 'B':
          *key = CONSOLE_KEY_DOWN;
          break;
        case 'C':
          *key = CONSOLE_KEY_RIGHT;
          break;
        case 'D':
          *key = CONSOLE_KEY_LEFT;
          break;
        default:
          *key = CONSOLE_KEY_NONE;
          break;
      }
      return i + 1;
    }
  }
  return 0;
}

uint32_t ConsoleKeyCommand(int key) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  for (const KeyCommand& k : KEY_COMMANDS)
    if (k.key == key) return k.command;
  return 0;
}

}  // namespace plovex
