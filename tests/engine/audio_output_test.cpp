// AudioOutput against the simulated device: the buffer cycle, the mode choice, 8-bit splitting,
// prebuffering, the clock after a seek reset, volume and balance.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/audio_output.h"
#include "platform/audio_device_sim.h"
#include "settings/settings.h"
#include "tests/engine/audio_output_probes.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

struct Lists {
  int free = 0, ready = 0, playing = 0;
};
Lists Counts() {
  Lists l;
  OutputListCounts(&l.free, &l.ready, &l.playing);
  return l;
}

// TearDown also runs after a failed ASSERT, so no test leaves the output open for the next. If a
// test has closed it already, the second close just returns an error, which is ignored here.
class Output : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineForTest(true); }
  void TearDown() override { OutputClose(); }
};

TEST_F(Output, BufferGoesFreeReadyPlayingFree) {
  // 800 samples of two bytes fill one 1600-byte block exactly, which plays for 100 ms at 16000
  // bytes a second.
  ASSERT_EQ(OutputOpen(8000, 1, 16, 1600, 4, 0, 0), 0);
  std::vector<int16_t> pcm(800, 100);
  ASSERT_EQ(OutputWrite(pcm.data(), 1600, 0), 0);
  Lists l = Counts();
  EXPECT_EQ(l.free, 3);
  EXPECT_EQ(l.ready + l.playing, 1);  // the writer, woken by the full buffer, may have it already
  // The device must hold the buffer before time is advanced; otherwise the 100 ms could pass with
  // nothing queued.
  ASSERT_TRUE(WaitFor([] { return Counts().playing == 1; }, 30000));
  EXPECT_EQ(Counts().ready, 0);
  EXPECT_TRUE(OutputIsPlaying());
  SimAudioAdvance(100);  // exactly the buffer's 1600 bytes
  ASSERT_TRUE(WaitFor([] { return Counts().free == 4; }, 30000));
  EXPECT_FALSE(OutputIsPlaying());
}

// A full output: the decode thread's wait ends when the device gives a buffer back (or on a
// wake), not after its time limit; with nothing coming back it waits the limit out.
TEST_F(Output, WaitForAFreeBufferEndsWhenTheDeviceGivesOneBack) {
  ASSERT_EQ(OutputOpen(8000, 1, 16, 1600, 4, 0, 0), 0);
  std::vector<int16_t> pcm(800, 100);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(OutputWrite(pcm.data(), 1600, 0), 0);
  ASSERT_FALSE(OutputCanWrite());
  // All four must have reached the device, so that the advance below finishes one of them.
  ASSERT_TRUE(WaitFor([] { return Counts().playing == 4; }, 30000));
  auto timed = [](auto&& during) {
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([] { OutputWaitWritable(10000); });
    // Gives the thread time to enter its wait before the event happens. Its limit is 10 s, so
    // returning within 5 s means that it was woken.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    during();
    waiter.join();
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(timed([] { SimAudioAdvance(100); }), std::chrono::seconds(5));
  EXPECT_TRUE(OutputCanWrite());
  EXPECT_LT(timed([] { OutputWakeWaiters(); }), std::chrono::seconds(5));
  const auto start = std::chrono::steady_clock::now();
  // A buffer is already free here, yet the wait is expected to run to its limit: it ends on a new
  // event, not because there is room. The bound of 250 ms leaves some tolerance for timing.
  OutputWaitWritable(300);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(Output, CountBelowFourBecomesFourAndZeroSelectsLooping) {
  ASSERT_EQ(OutputOpen(44100, 2, 16, 4608, 1, 0, 0), 0);
  EXPECT_EQ(OutputBufferCount(), 4);
  EXPECT_FALSE(OutputIsLooping());
  // The refused second open must leave the first one intact, which the successful close after it
  // confirms.
  EXPECT_EQ(OutputOpen(44100, 2, 16, 4608, 1, 0, 0), -3) << "already open";
  EXPECT_EQ(OutputClose(), 0);
  EXPECT_EQ(OutputClose(), -2);
  ASSERT_EQ(OutputOpen(44100, 2, 16, 4608, 0, 0, 0), 0);
  EXPECT_TRUE(OutputIsLooping());
}

TEST_F(Output, EightBitWriteThatDoesNotFitIsSplitWithoutLossOrRepeat) {
  SimAudioCapture(1 << 20);
  ASSERT_EQ(OutputOpen(8000, 1, 8, 1000, 4, 0, 0), 0);
  std::vector<int16_t> pcm(1700);
  // The high byte of this ramp changes about every seven samples, so a lost or repeated sample
  // shows up as a mismatch further on.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 37 - 30000);
  // 1700 samples into 1000-byte blocks: one block full, 700 samples carried to the next.
  ASSERT_EQ(OutputWrite(pcm.data(), 1700 * 2, 1), 0);
  EXPECT_EQ(Counts().ready + Counts().playing, 1);
  ASSERT_EQ(OutputWrite(nullptr, 0, 0), 0);  // the partial block goes too
  ASSERT_TRUE(WaitFor([] { return !OutputIsPlaying(); }, 30000, 20));
  const std::vector<uint8_t> played = SimAudioPlayed();
  ASSERT_EQ(played.size(), pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    // Taking the high byte and flipping its top bit turns signed 16-bit into unsigned 8-bit:
    // -30000 is 0x8AD0, which gives 0x0A, or 10.
    ASSERT_EQ(played[i], static_cast<uint8_t>((static_cast<uint16_t>(pcm[i]) >> 8) ^ 0x80)) << i;
  }
}

TEST_F(Output, LoopingEightBitWritesOneBytePerSample) {
  SimAudioCapture(1 << 20);
  ASSERT_EQ(OutputOpen(8000, 1, 8, 36864, 0, 0, 0), 0);
  std::vector<int16_t> pcm(2000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 29 - 25000);
  ASSERT_EQ(OutputWrite(pcm.data(), 2000 * 2, 1), 0);
  EXPECT_TRUE(OutputIsPlaying());
  SimAudioAdvance(250);  // 2000 bytes at 8000 bytes a second
  EXPECT_FALSE(OutputIsPlaying());
  const std::vector<uint8_t> played = SimAudioPlayed();
  ASSERT_GE(played.size(), 2000u);
  for (size_t i = 0; i < pcm.size(); ++i) {
    ASSERT_EQ(played[i], static_cast<uint8_t>((static_cast<uint16_t>(pcm[i]) >> 8) ^ 0x80)) << i;
  }
  // The 4000 input bytes at 16000 a second make 250 ms; counting the 2000 bytes sent to the device
  // at that rate would give 125.
  EXPECT_EQ(GetWrittenTime(), 250);  // written time counts 16-bit input in every mode
}

TEST_F(Output, LoopingEndOfDataPlaysSilenceNotTheLastLapAgain) {
  SimAudioCapture(1 << 20);
  ASSERT_EQ(OutputOpen(8000, 1, 16, 36864, 0, 0, 0), 0);
  std::vector<int16_t> pcm(4000, 1234);
  ASSERT_EQ(OutputWrite(pcm.data(), 8000, 1), 0);
  // Leaves 1600 bytes, or 100 ms, unplayed, so the output still has to report that it is playing
  // after the end of data is signalled.
  SimAudioAdvance(400);  // 6400 of the 8000 bytes
  OutputWrite(nullptr, 0, 0);
  EXPECT_TRUE(OutputIsPlaying());
  SimAudioAdvance(200);  // past the end of the data
  EXPECT_FALSE(OutputIsPlaying());
  // 3000 ms is 48000 bytes, more than the 36864 asked for at open, so the device passes the place
  // of the old data again. Any sample not overwritten with silence would be heard as 1234.
  SimAudioAdvance(3000);  // on round the loop
  const auto played = SimAudioPlayed();
  ASSERT_GT(played.size(), 40000u);
  const int16_t* s = reinterpret_cast<const int16_t*>(played.data());
  for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(s[i], 1234) << i;
  for (size_t i = 4000; i < played.size() / 2; ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST_F(Output, PrebufferingHoldsBackToItsPercentage) {
  // Five buffers at 50%: two ready nodes (2 * 100 / 4 = 50) release the device.
  ASSERT_EQ(OutputOpen(8000, 1, 16, 1600, 5, 50, 0), 0);
  std::vector<int16_t> pcm(800, 1);
  OutputWrite(pcm.data(), 1600, 0);
  // The condition never holds, so this is a plain 150 ms pause in which the writer could wrongly
  // send the first buffer. One ready node gives only 1 * 100 / 4 = 25 percent.
  WaitFor([] { return false; }, 150);
  EXPECT_EQ(SimAudioGetStats().writes, 0u);
  EXPECT_TRUE(OutputIsPlaying()) << "held back counts as playing";
  OutputWrite(pcm.data(), 1600, 0);
  EXPECT_TRUE(WaitFor([] { return SimAudioGetStats().writes > 0; }, 30000));
}

// The writes and the 40 ms of playing move both clocks first, so the reset has to discard that
// progress. Written time then equals the target, while output time reads 200 ms more, in buffered
// and looping mode alike.
TEST_F(Output, ClockReadsTargetPlus200RightAfterReset) {
  for (int looping = 0; looping < 2; ++looping) {
    ASSERT_EQ(OutputOpen(44100, 2, 16, 4608, looping ? 0 : 8, 0, 1), 0);
    std::vector<int16_t> pcm(2304, 5);
    for (int i = 0; i < 4; ++i) OutputWrite(pcm.data(), 4608, 1);
    SimAudioAdvance(40);
    OutputReset(61234);
    EXPECT_EQ(GetOutputTime(), 61234 + 200) << looping;
    EXPECT_EQ(GetWrittenTime(), 61234) << looping;
    OutputClose();
  }
}

TEST_F(Output, WavClockIsTheWrittenTime) {
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
  ASSERT_EQ(OutputOpen(8000, 2, 16, 4608, 9, 0, 0), 0);
  std::vector<int16_t> pcm(1600, 3);
  OutputWrite(pcm.data(), 3200, 1);
  // 3200 bytes at 32000 a second are 100 ms. No simulated time passes, so the clock can only come
  // from what was written, and after the reset it reads the target without the extra 200 ms.
  EXPECT_EQ(GetOutputTime(), 100);
  OutputPause(1);
  EXPECT_EQ(GetOutputTime(), 100);
  OutputReset(5000);
  EXPECT_EQ(GetOutputTime(), 5000);
  EXPECT_TRUE(OutputCanWrite());
  EXPECT_FALSE(OutputIsPlaying());
}

TEST_F(Output, VolumeAndBalanceWords) {
  struct Case {
    int volume, balance, reverse;
    uint32_t word;  // left in the low half
  } cases[] = {
      {51, 0, 0, 0xFFFFFFFFu},
      {51, 12, 0, 0xFFFF0000u},   // +12 silences the left channel
      {51, -12, 0, 0x0000FFFFu},  // -12 the right
      {51, 12, 1, 0x0000FFFFu},   // reversed balance
      {45, 6, 0, (57825u << 16) | (6u * 57825u / 12u)},
      {60, 20, 0, 0xFFFF0000u},  // both clamped
  };
  for (const Case& c : cases) {
    settings.reverseBalance.Set(static_cast<uint8_t>(c.reverse));
    ASSERT_EQ(OutputOpen(44100, 2, 16, 4608, 9, 0, 0), 0);
    OutputSetVolume(c.volume);
    OutputSetBalance(c.balance);
    EXPECT_EQ(SimAudioGetStats().volume, c.word) << c.volume << " " << c.balance;
    OutputClose();
  }
}

TEST_F(Output, Volume255NeverTouchesTheDevice) {
  ASSERT_EQ(OutputOpen(44100, 2, 16, 4608, 9, 0, 0), 0);
  OutputSetVolume(255);
  OutputSetBalance(7);
  // The reset could apply the volume from the settings, so that is set to 255 as well as the
  // output's own.
  settings.volume.Set(255);
  OutputReset(0);
  EXPECT_EQ(SimAudioGetStats().volumeCalls, 0);
}

TEST_F(Output, BalanceSilencesTheLeftSamples) {
  SimAudioCapture(1 << 16);
  ASSERT_EQ(OutputOpen(8000, 2, 16, 400, 4, 0, 0), 0);
  OutputSetVolume(51);
  OutputSetBalance(12);
  // 200 values are 100 interleaved stereo pairs, left first, so the even indexes must be silent
  // and the odd ones unchanged at full gain.
  std::vector<int16_t> pcm(200, 1000);
  OutputWrite(pcm.data(), 400, 1);
  ASSERT_TRUE(WaitFor([] { return SimAudioPlayed().size() >= 400; }, 30000, 10));
  const auto played = SimAudioPlayed();
  const int16_t* s = reinterpret_cast<const int16_t*>(played.data());
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(s[2 * i], 0);
    ASSERT_EQ(s[2 * i + 1], 1000);
  }
}

TEST_F(Output, WriteWithoutFreeBufferAndNoWaitReturnsMinus2) {
  // Four full blocks use up every node, and with simulated time standing still none comes back.
  ASSERT_EQ(OutputOpen(8000, 1, 16, 100, 4, 100, 0), 0);
  std::vector<int16_t> pcm(50, 1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(OutputWrite(pcm.data(), 100, 0), 0);
  EXPECT_FALSE(OutputCanWrite());
  EXPECT_EQ(OutputWrite(pcm.data(), 100, 0), -2);
  OutputAbortWaits();
  // The last argument asks for waiting. Without the abort before it, this call would have no
  // buffer to wait for.
  EXPECT_EQ(OutputWrite(pcm.data(), 100, 1), -2) << "a stopped decoder does not wait";
}

TEST_F(Output, DeviceErrorsPassThrough) {
  for (int err : {2, 4, 6, 7, 32}) {
    SimAudioFailOpen(err);
    // A failed open must leave the output closed, or the next round would get -3 instead of the
    // device's code.
    EXPECT_EQ(OutputOpen(44100, 2, 16, 4608, 9, 0, 0), err);
  }
  SimAudioFailOpen(0);
}

}  // namespace
}  // namespace plovex
