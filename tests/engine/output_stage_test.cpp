// The output stage: the plug-in snapshot's layout and the built-in visualization delay line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "decoder/decoder_state.h"
#include "engine/output_stage.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

// Checks the bytes that the output stage hands to visualizations. The snapshot tests fill a
// heap-allocated DecoderState by hand, call BuildPluginSnapshot and compare the bytes in 576-byte
// channel blocks, spectrum first and waveform after it. The delay line test works on engine-wide
// state instead, so it resets the engine, then allocates, fills, reads and frees the line in that
// order.
TEST(PluginSnapshot, MonoWithTwoSpectrumChannelsRepeatsTheBytes) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 1;
  // Scaled by 768, bin i gives i % 300, so bins 256 to 299 pass the byte range and test the clamp.
  for (int i = 0; i < 576; ++i) s->spectrum[0][i] = static_cast<float>(i % 300) / 768.0f;
  uint8_t out[2304];
  ASSERT_EQ(BuildPluginSnapshot(*s, 3, 0, 2, 0, 0, 0, out), 1152);
  EXPECT_EQ(std::memcmp(out, out + 576, 576), 0);
  EXPECT_EQ(out[100], 100);
  EXPECT_EQ(out[299], 255 - 0) << "values above 255 give 255";
}

TEST(PluginSnapshot, HalfRateWaveformDoublesEachValue) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 2;
  for (int f = 0; f < 288; ++f) {
    s->pcmGranule[2 * f] = static_cast<int16_t>(f * 100);
    s->pcmGranule[2 * f + 1] = static_cast<int16_t>(-f * 100);
  }
  uint8_t out[2304];
  ASSERT_EQ(BuildPluginSnapshot(*s, 3, 0, 0, 2, 1, 1, out), 1152);
  for (int f = 0; f < 288; ++f) {
    // Each byte is the sample's signed high byte: frame 3 holds 300 and -300, giving 1 on the left
    // and -2, stored as 254, on the right.
    ASSERT_EQ(out[2 * f], static_cast<uint8_t>(static_cast<int8_t>((f * 100) >> 8)));
    ASSERT_EQ(out[2 * f + 1], out[2 * f]);
    ASSERT_EQ(out[576 + 2 * f], static_cast<uint8_t>(static_cast<int8_t>((-f * 100) >> 8)))
        << "waveform channels are never exchanged";
  }
}

TEST(PluginSnapshot, ReverseStereoExchangesTheSpectrumChannels) {
  auto s = std::make_unique<DecoderState>();
  s->channelCount = 2;
  s->spectrum[0][0] = 0.1f;  // 76.8
  s->spectrum[1][0] = 0.2f;  // 153.6
  uint8_t out[2304];
  BuildPluginSnapshot(*s, 3, 0, 2, 0, 0, 0, out);
  EXPECT_EQ(out[0], 76);
  EXPECT_EQ(out[576], 153);
  BuildPluginSnapshot(*s, 3, 0, 2, 0, 1, 0, out);
  EXPECT_EQ(out[0], 153);
  EXPECT_EQ(out[576], 76);
  // One spectrum channel from two: the sum times 384, then the waveform part at offset 576.
  EXPECT_EQ(BuildPluginSnapshot(*s, 3, 0, 1, 1, 0, 0, out), 1152);
  // (0.1 + 0.2) * 384 = 115.2, cut to 115.
  EXPECT_EQ(out[0], 115);
}

TEST(VisDelayLine, PushWithoutALineIsIgnoredAndSlotsStartAtMinusOne) {
  ResetEngineForTest();
  FreeVisDelayLine();
  const uint8_t snap[75] = {7};
  EXPECT_EQ(PushVisSnapshot(snap, 10, 1), 1);
  AllocateVisDelayLine(3);
  struct Seen {
    int count = 0;
    int32_t times[4] = {};
    uint8_t kinds[4] = {};
  } seen;
  auto read = [](void* c, const uint8_t* slots, int count) {
    auto* s = static_cast<Seen*>(c);
    s->count = count;
    // The arrays hold four entries, so copying is bounded while count keeps the real number.
    for (int i = 0; i < count && i < 4; ++i) {
      std::memcpy(&s->times[i], slots + i * VIS_SLOT_BYTES, 4);
      // A slot holds a 4-byte time, the 75 snapshot bytes, then the kind at offset 79.
      s->kinds[i] = slots[i * VIS_SLOT_BYTES + 79];
    }
  };
  ReadVisDelayLine(read, &seen);
  ASSERT_EQ(seen.count, 3);
  EXPECT_EQ(seen.times[0], -1);
  // Four pushes into three slots: 400 overwrites 100 in slot 0, while 200 stays in slot 1.
  for (int t : {100, 200, 300, 400}) EXPECT_EQ(PushVisSnapshot(snap, t, 2), 0);
  ReadVisDelayLine(read, &seen);
  EXPECT_EQ(seen.times[0], 400) << "the index wraps at N";
  EXPECT_EQ(seen.times[1], 200);
  EXPECT_EQ(seen.kinds[1], 2);
  FreeVisDelayLine();
}

}  // namespace
}  // namespace plovex
