/*
 * Converts between stored settings values and what the preferences controls show. The functions
 * keep no state, so whatever a control cannot show, such as the upper priority bits or a divisor
 * off the slider, comes in as an argument and is carried through.
 */
#include "settings/preferences_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace plovex {

namespace {

constexpr double BLOCK_SAMPLES = 9216.0;
constexpr double BUFFER_RATE = 44100.0;
constexpr int MIN_BUFFER_BLOCKS = 3;
constexpr std::size_t SECONDS_TEXT_LIMIT = 8;

}  // namespace

std::string BufferSecondsText(int blocks) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", blocks * BLOCK_SAMPLES / BUFFER_RATE);
  return text;
}

int BufferBlocksFromText(std::string_view text) {
  // Read like "%f": leading blanks, then as long a number as there is; nothing gives 0. Numbers
  // are always written with a point, whatever the locale.
  std::string head(text.substr(0, SECONDS_TEXT_LIMIT));
  std::size_t start = head.find_first_not_of(" \t");
  double seconds = 0;
  if (start != std::string::npos) {
    std::string number = head.substr(start);
    std::replace(number.begin(), number.end(), ',', '.');
    char* end = nullptr;
    seconds = std::strtod(number.c_str(), &end);
    if (end == number.c_str()) seconds = 0;
  }
  // One block lasts about 0.21 s, so one decimal is enough for the round trip: 9 blocks show as
  // "1.9", which gives 9.59 here and is cut to 9.
  const double blocks = seconds * BUFFER_RATE / BLOCK_SAMPLES + 0.5;
  if (!(blocks >= MIN_BUFFER_BLOCKS)) return MIN_BUFFER_BLOCKS;  // also a NaN
  if (blocks > 1e6) return 1000000;  // far beyond any memory; keeps the integer in range
  return static_cast<int>(blocks);
}

PrioritySliders PrioritySlidersFor(int priorities) {
  PrioritySliders s;
  // Byte 20 (binary 010100) has class bits 0 and so gives class slider 1, with output 1 and decode
  // 1.
  s.processClass = ((priorities & 3) + 1) & 3;
  s.output = std::min((priorities >> 2) & 3, 2);
  s.decode = std::min((priorities >> 4) & 3, 2);
  return s;
}

int PrioritiesFor(const PrioritySliders& sliders, int previous) {
  // Undoes the rotation of PrioritySlidersFor: slider 0 becomes -1, whose low two bits are 3.
  return (previous & 0xC0) | ((sliders.processClass - 1) & 3) | ((sliders.output & 3) << 2) |
         ((sliders.decode & 3) << 4);
}

int BlockSizeSliderPosition(int blockSize) {
  // Divisor 1 gives 5 and is clamped to 4, the position of divisor 2 as well.
  return std::clamp(6 - blockSize, BLOCK_SIZE_SLIDER_MIN, BLOCK_SIZE_SLIDER_MAX);
}

int BlockSizeFromSlider(int position, int shownPosition, int previousBlockSize) {
  // With divisor 1 shown at 4, an untouched slider would otherwise store 2.
  if (position == shownPosition) return previousBlockSize;
  return 6 - position;
}

int VolumeForControlBox(int volume, bool ticked) {
  if (!ticked) return VOLUME_CONTROL_OFF;
  return volume == VOLUME_CONTROL_OFF ? VOLUME_RESTORED : volume;
}

int IconResourceForIndex(int index) {
  if (index < 0 || index >= ICON_CHOICE_COUNT) return ICON_CHOICES[0];
  return ICON_CHOICES[static_cast<std::size_t>(index)];
}

std::string TitleFormatToStore(std::string_view typed) {
  // The byte left free is for the terminator; without it SetSettingsText would refuse a
  // full-length title and store it empty.
  return std::string(CutUtf8(typed, TITLE_FORMAT_EDIT_LIMIT - 1));
}

int WholeFileLimitFromText(std::string_view text) {
  std::string head(text.substr(0, WHOLE_FILE_LIMIT_EDIT_LIMIT));
  return std::atoi(head.c_str());
}

}  // namespace plovex
