// How the preferences pages show settings fields in their controls and store them back: the
// buffer lengths in seconds, the three priority sliders in one byte, the block-size slider, the
// volume-control box and the icon choice table. Plain functions, no window code, so the pages'
// rules are tested on their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

// The pages of the preferences sheet, in sheet order.
enum PreferencesPage : int {
  PREFS_PAGE_PROGRAM = 0,
  PREFS_PAGE_DISPLAY = 1,
  PREFS_PAGE_VISUALIZATION = 2,
  PREFS_PAGE_OUTPUT = 3,
  PREFS_PAGE_BUFFERING = 4,
  PREFS_PAGE_STREAMING = 5,
  PREFS_PAGE_SETUP = 6,
  PREFS_PAGE_PLUGINS = 7,
  PREFS_PAGE_COUNT = 8,
};
inline constexpr const char* PREFERENCES_PAGE_TITLES[PREFS_PAGE_COUNT] = {
    "Program",   "Display",   "Visualization", "Output",
    "Buffering", "Streaming", "Initial Setup", "Plug-ins"};

// A buffer of `blocks` blocks of 9216 samples at 44.1 kHz, in seconds with one decimal ("1.9").
std::string BufferSecondsText(int blocks);
// The blocks for a typed number of seconds: at most the first 8 characters are read as a number
// (a text that is no number reads as 0), rounded to the nearest block, and at least 3 blocks.
int BufferBlocksFromText(std::string_view text);

// The priority sliders. The class slider runs Low, Normal, High, Realtime (0..3) over the class
// bits 3, 0, 1, 2; the output and decode sliders (0..2) are their bits as they are.
struct PrioritySliders {
  int processClass = 1;
  int output = 0;
  int decode = 0;
};
PrioritySliders PrioritySlidersFor(int priorities);
// The settings byte for the sliders; bits 6-7 of `previous` are kept.
int PrioritiesFor(const PrioritySliders& sliders, int previous);

// The block-size slider runs 2 ("Smaller") to 4 ("Larger") over the divisors 4, 3, 2.
inline constexpr int BLOCK_SIZE_SLIDER_MIN = 2;
inline constexpr int BLOCK_SIZE_SLIDER_MAX = 4;
// The slider position showing a divisor, within the slider's range.
int BlockSizeSliderPosition(int blockSize);
// The divisor to store for a slider position. The default divisor 1 lies beyond the slider's
// range; a slider the user left where it was shown keeps the stored divisor as it is, so
// confirming the sheet never changes the output buffers by itself.
int BlockSizeFromSlider(int position, int shownPosition, int previousBlockSize);

// The volume field after the "Enable Volume Control" box: unticked is 255 (no volume control);
// ticked keeps a volume in use and gives 45 where the control was off.
inline constexpr int VOLUME_CONTROL_OFF = 255;
inline constexpr int VOLUME_RESTORED = 45;
int VolumeForControlBox(int volume, bool ticked);

// The icon choice table shared by the tray icon and the file-type icons: index 0..12 to the
// number of the icon; any other index gives the first.
inline constexpr int ICON_CHOICE_COUNT = 13;
inline constexpr std::array<int, ICON_CHOICE_COUNT> ICON_CHOICES = {
    102, 131, 162, 163, 164, 167, 169, 178, 179, 180, 181, 182, 183};
int IconResourceForIndex(int index);

// The longest title format the Program page takes (the field holds 128 bytes; the edit box takes
// 128 characters and the first 127 bytes are stored, cut at a whole UTF-8 character).
inline constexpr int TITLE_FORMAT_EDIT_LIMIT = 128;
std::string TitleFormatToStore(std::string_view typed);

// The "Buffer entire file from disk if <" box: at most 5 characters, read as a decimal number
// (leading digits; none reads as 0).
inline constexpr int WHOLE_FILE_LIMIT_EDIT_LIMIT = 5;
int WholeFileLimitFromText(std::string_view text);

}  // namespace plovex
