/*
 * Converts between times as numbers and the text of the jump-to-time dialog. Three functions make
 * the texts the dialog starts with, and JumpTimeFromTexts reads the two edited fields back through
 * UnsignedNumber, passing -1 on as the sign of failure.
 */
#include "ui/dialogs/jump_dialogs.h"

#include <cstdio>
#include <limits>

namespace plovex {

namespace {

// An unsigned decimal number with optional blanks around it; -1 when it is not one.
int64_t UnsignedNumber(std::string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (i == end) return -1;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so value never grows past 42949672959 and the 64-bit arithmetic
    // cannot overflow, however many digits are typed.
    if (value > std::numeric_limits<uint32_t>::max()) return -1;
  }
  return value;
}

}  // namespace

std::string JumpLengthText(int lengthSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", lengthSeconds / 60, lengthSeconds % 60);
  return text;
}

std::string JumpMinutesText(int outputMs) {
  return std::to_string(static_cast<uint32_t>(outputMs) / 60000);
}

std::string JumpSecondsText(int outputMs) {
  return std::to_string(static_cast<uint32_t>(outputMs) / 1000 % 60);
}

int JumpTimeFromTexts(std::string_view minutes, std::string_view seconds) {
  const int64_t s = UnsignedNumber(seconds);
  if (s < 0) return -1;
  const int64_t m = UnsignedNumber(minutes);
  if (m < 0) return -1;
  // Seconds may run past a minute: "1" and "75" give 75000 + 60000 = 135000.
  const int64_t ms = s * 1000 + m * 60000;
  return ms > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int>(ms);
}

}  // namespace plovex
