// The main window's two small dialogs: jump to a time in the playing track, and jump to an entry
// of the list, which a filter narrows down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace plovex {

// Modal "Jump to time": the track's length and the minutes and seconds of outputMs to start
// from. Returns the chosen time in milliseconds, or -1 (cancelled, or a field not a number).
int JumpToTimeDialog(QWidget* owner, int lengthSeconds, int outputMs);
// Modal "Jump to file": every line of the list, the current entry selected. Returns the chosen
// entry's index, or -1 (cancelled, or nothing selected).
int JumpToFileDialog(QWidget* owner);

// "%d:%02d" of a length in seconds.
std::string JumpLengthText(int lengthSeconds);
// The fields as they start: output minutes and the seconds within the minute.
std::string JumpMinutesText(int outputMs);
std::string JumpSecondsText(int outputMs);
// The fields read back: seconds x 1000 + minutes x 60000, or -1 when either is not an unsigned
// number (blanks around the digits are allowed; seconds above 59 count as they are) or the time
// does not fit.
int JumpTimeFromTexts(std::string_view minutes, std::string_view seconds);

}  // namespace plovex
