#include "decoder/reservoir.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "decoder/decoder_reset.h"

namespace plovex {
namespace {

struct Fixture {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8192);
  InputWindow window;
  DecoderState state;
  Fixture() {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    window.start = window.readPos = bytes.data();
    window.length = static_cast<int32_t>(bytes.size());
    state.input = &window;
  }
  const uint8_t* ring() const { return state.mainDataReservoir; }
  void ExpectMirror() const {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ring()[RESERVOIR_RING + i], ring()[i]) << i;
  }
};

TEST(AppendMainData, WrapCases) {
  struct Case {
    int fill, count, expectedFill;
  } cases[] = {
      {4000, 96, 0},                     // ends exactly at the end of the ring
      {4094, 3, 1},                      // two bytes at the end, one at the start
      {4095, 2, 1},      {4090, 10, 4},  // the mirror's last bytes from the lap before
      {4090, 14, 8},                     // the mirror already agrees
      {3000, 2048, 952},                 // the largest append
      {0, 10, 10},       {2, 100, 102},  // rewrites mirrored bytes without wrapping
      {6, 20, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fill << "+" << c.count);
    Fixture f;
    // A previous lap filled the ring.
    for (int i = 0; i < RESERVOIR_RING + 8; ++i) f.state.mainDataReservoir[i] = 0xEE;
    f.state.reservoirFill = c.fill;
    const uint8_t* src = f.window.readPos;
    ASSERT_EQ(AppendMainData(f.state, c.count), 0);
    EXPECT_EQ(f.window.readPos, src + c.count);
    EXPECT_EQ(f.state.reservoirFill, c.expectedFill);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(f.ring()[(c.fill + i) % RESERVOIR_RING], src[i]) << i;
    }
    f.ExpectMirror();
  }
}

TEST(AppendMainData, ShortInputCopiesNothing) {
  Fixture f;
  f.window.readPos = f.window.start + f.window.length - 10;
  EXPECT_EQ(AppendMainData(f.state, 11), HEADER_NEED_DATA);
  EXPECT_EQ(f.window.readPos, f.window.start + f.window.length - 10);
  EXPECT_EQ(f.state.reservoirFill, 0);
  EXPECT_EQ(AppendMainData(f.state, 10), 0);
  EXPECT_EQ(AppendMainData(f.state, -1), HEADER_NEED_DATA);
}

TEST(MainBits, WrapsAtTheEndOfTheRing) {
  Fixture f;
  f.state.reservoirFill = 4095;
  f.bytes[0] = 0xA5;  // the ring's last byte
  f.bytes[1] = 0x3C;  // byte 0
  f.bytes[2] = 0xF0;  // byte 1
  ASSERT_EQ(AppendMainData(f.state, 3), 0);
  MainBits r{f.state.mainDataReservoir, 32760};
  EXPECT_EQ(r.Read(20), 0xA53CFu);
  EXPECT_EQ(r.Wrapped(), 12);
  EXPECT_EQ(r.Read(0), 0u);
  EXPECT_EQ(r.Wrapped(), 12);
  EXPECT_EQ(r.Read(4), 0x0u);
}

TEST(ResetDecoder, KeepsReservoirBytesAndPrimes) {
  Fixture f;
  ASSERT_EQ(AppendMainData(f.state, 500), 0);
  f.state.mainBitPos = 77;
  f.state.spectrum[1][3] = 1.0f;
  f.state.historyIndex[1] = 5;
  f.state.layer2Samples[0][0][0] = 2.0f;
  ResetDecoder(f.state, false);
  EXPECT_EQ(f.state.reservoirFill, 500);
  EXPECT_EQ(f.state.mainDataReservoir[10], f.bytes[10]);
  EXPECT_EQ(f.state.mainBitPos, 0);
  EXPECT_EQ(f.state.priming, 1);
  EXPECT_EQ(f.state.primedBytes, 0);
  EXPECT_EQ(f.state.spectrum[1][3], 0.0f);
  EXPECT_EQ(f.state.historyIndex[1], 0);
  EXPECT_EQ(f.state.layer2Samples[0][0][0], 2.0f);
  ResetDecoder(f.state, true);
  EXPECT_EQ(f.state.reservoirFill, 0);
}

}  // namespace
}  // namespace plovex
