#include "settings/preferences_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace plovex {
namespace {

TEST(PreferencesFields, BufferLengthsInSecondsAndBlocks) {
  struct Case {
    int blocks;
    const char* shown;
  };
  for (const Case& c : {Case{9, "1.9"}, Case{42, "8.8"}, Case{3, "0.6"}, Case{100, "20.9"}})
    EXPECT_EQ(BufferSecondsText(c.blocks), c.shown) << c.blocks;

  struct Typed {
    const char* text;
    int blocks;
  };
  for (const Typed& t : {
           Typed{"1.9", 9},  // the default shown comes back as it was
           Typed{"8.8", 42},
           Typed{"0.1", 3},  // raised to the least
           Typed{"", 3},     // no number reads as 0
           Typed{"abc", 3},
           Typed{"-5", 3},
           Typed{"  2", 10},             // leading blanks as "%f" reads them; 9.57 + 0.5
           Typed{"2.5s", 12},            // the number ends where the digits end
           Typed{"1,9", 9},              // a comma from a decimal-comma keyboard
           Typed{"123456789", 1000000},  // only 8 characters are read, and kept in range
           Typed{"1e400", 1000000},
           Typed{"nan", 3},
       }) {
    EXPECT_EQ(BufferBlocksFromText(t.text), t.blocks) << t.text;
  }
}

TEST(PreferencesFields, PrioritySlidersRoundTripTheSettingsByte) {
  // 20 shows Normal, Higher, Higher.
  PrioritySliders s = PrioritySlidersFor(20);
  EXPECT_EQ(s.processClass, 1);
  EXPECT_EQ(s.output, 1);
  EXPECT_EQ(s.decode, 1);
  struct Case {
    int classBits, sliderPosition;
  };
  // Class bits 0 normal, 1 high, 2 real-time, 3 idle on the slider Low, Normal, High, Realtime.
  for (const Case& c : {Case{3, 0}, Case{0, 1}, Case{1, 2}, Case{2, 3}}) {
    EXPECT_EQ(PrioritySlidersFor(c.classBits).processClass, c.sliderPosition);
    EXPECT_EQ(PrioritiesFor({c.sliderPosition, 0, 0}, 0), c.classBits);
  }
  EXPECT_EQ(PrioritiesFor({2, 2, 1}, 0), 1 | (2 << 2) | (1 << 4));
  EXPECT_EQ(PrioritiesFor(PrioritySlidersFor(20), 20), 20);
  EXPECT_EQ(PrioritiesFor({1, 0, 0}, 0xC0 | 20), 0xC0);  // bits the pages do not own stay
  // A level 3 from a file lies beyond the two thread sliders: shown at their top.
  EXPECT_EQ(PrioritySlidersFor(0x3C).output, 2);
}

TEST(PreferencesFields, BlockSizeSliderKeepsAnUntouchedDivisor) {
  EXPECT_EQ(BlockSizeSliderPosition(2), 4);
  EXPECT_EQ(BlockSizeSliderPosition(4), 2);
  EXPECT_EQ(BlockSizeSliderPosition(1), 4);  // the default shows as "Larger"
  struct Case {
    int position, shown, previous, stored;
  };
  for (const Case& c : {Case{4, 4, 1, 1},  // untouched: the default divisor stays 1
                        Case{3, 4, 1, 3}, Case{2, 3, 3, 4}, Case{4, 2, 4, 2}, Case{3, 3, 3, 3}}) {
    EXPECT_EQ(BlockSizeFromSlider(c.position, c.shown, c.previous), c.stored)
        << c.position << " " << c.previous;
  }
}

TEST(PreferencesFields, VolumeControlBoxRestores45) {
  EXPECT_EQ(VolumeForControlBox(30, false), 255);
  EXPECT_EQ(VolumeForControlBox(255, true), 45);  // not the level before it was switched off
  EXPECT_EQ(VolumeForControlBox(30, true), 30);
  EXPECT_EQ(VolumeForControlBox(255, false), 255);
}

TEST(PreferencesFields, Icons) {
  EXPECT_EQ(IconResourceForIndex(0), 102);
  EXPECT_EQ(IconResourceForIndex(5), 167);
  EXPECT_EQ(IconResourceForIndex(12), 183);
  EXPECT_EQ(IconResourceForIndex(13), 102);
  EXPECT_EQ(IconResourceForIndex(-1), 102);
}

TEST(PreferencesFields, TextLimits) {
  EXPECT_EQ(TitleFormatToStore("%1 - %2"), "%1 - %2");
  EXPECT_EQ(TitleFormatToStore(std::string(128, 'a')).size(), 127u);
  // A two-byte character across the cut is left out whole.
  std::string typed = std::string(126, 'a') + "\xC3\xA9";
  EXPECT_EQ(TitleFormatToStore(typed), std::string(126, 'a'));
  EXPECT_EQ(WholeFileLimitFromText("128"), 128);
  EXPECT_EQ(WholeFileLimitFromText("99999"), 99999);
  EXPECT_EQ(WholeFileLimitFromText("1234567"), 12345);  // the box holds 5 characters
  EXPECT_EQ(WholeFileLimitFromText("x"), 0);
}

}  // namespace
}  // namespace plovex
