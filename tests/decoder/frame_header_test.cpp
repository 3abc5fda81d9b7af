#include <gtest/gtest.h>

#include "decoder/frame_header.h"

namespace plovex {
namespace {

TEST(FrameLength, CommonRates) {
  struct Case {
    int id, layer, bitrateIndex, samplingFrequency, expected;
  } cases[] = {
      {1, 1, 9, 0, 417},    // 128 kbit/s Layer III at 44.1 kHz
      {1, 2, 14, 1, 1152},  // 384 kbit/s Layer II at 48 kHz
      {0, 1, 8, 0, 208},    // 64 kbit/s Layer III at 22.05 kHz: 576 samples a frame
      {0, 2, 14, 1, 960},   // 160 kbit/s Layer II at 24 kHz: 1152 samples a frame
  };
  for (const Case& c : cases) {
    FrameHeader h;
    h.syncLowBit = 1;
    h.id = c.id;
    h.layer = c.layer;
    h.bitrateIndex = c.bitrateIndex;
    h.samplingFrequency = c.samplingFrequency;
    EXPECT_EQ(FrameLength(h), c.expected) << c.id << " " << c.layer << " " << c.bitrateIndex;
  }
}

}  // namespace
}  // namespace plovex
