// The real ALSA backend: a whole track played through ALSA's null device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio_output.h"
#include "engine/builtin_clip.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/platform/audio_device_probes.h"

namespace plovex {
namespace {

TEST(AlsaPlayback, TrackPlaysThroughTheNullDeviceAndClosesCleanly) {
  ResetEngineForTest();
  SetAudioBackend(&AlsaAudioBackend());
  const int id = AlsaDeviceIndex("null");
  if (id < 0) GTEST_SKIP() << "ALSA has no null device here";
  settings.outputDevice.Set(id);
  for (int eightBit = 0; eightBit < 2; ++eightBit) {
    HeadlessClear();
    settings.output8Bit.Set(static_cast<uint8_t>(eightBit));
    PlayEntry(std::string("/") + BUILTIN_CLIP_TITLE);
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000));
    Stop();
    EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
  }
}

}  // namespace
}  // namespace plovex

namespace plovex {
namespace {

// With a real-time default device (PulseAudio's null sink on a machine without sound hardware)
// the clock follows the true rate, pauses, and the track ends when it has been heard.
TEST(AlsaPlayback, DefaultDeviceKeepsTheTrueClock) {
  ResetEngineForTest();
  SetAudioBackend(&AlsaAudioBackend());
  AudioDevice* probe = nullptr;
  if (AudioOpen(&probe, -1, {44100, 1, 16}) != AUDIO_OK) GTEST_SKIP() << "no default device";
  AudioClose(probe);
  settings.outputDevice.Set(-1);
  settings.gapless.Set(0);  // the end is posted once it has been heard
  PlayEntry(std::string("/") + BUILTIN_CLIP_TITLE);
  ASSERT_TRUE(PlaybackPlaying());
  // Some servers take a moment to start a stream (PulseAudio's null sink about two seconds).
  ASSERT_TRUE(WaitFor([] { return GetOutputTime() > 300; }, 30000));
  using Clock = std::chrono::steady_clock;
  auto moving = Clock::now();
  int startMs = GetOutputTime();
  if (EndOfTrackPosts() > 0 || startMs > 1500) GTEST_SKIP() << "the default device has no clock";
  // A server that starts late reports the position in steps until it has caught up (on a loaded
  // machine for longer): the measurement starts once the clock is seen to keep time over a tenth
  // of a second.
  bool keepsTime = false;
  while (!keepsTime && EndOfTrackPosts() == 0 && startMs <= 1500) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = Clock::now();
    const int ms = GetOutputTime();
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - moving).count();
    keepsTime = std::abs((ms - startMs) - wallMs) <= 30;
    moving = now;
    startMs = ms;
  }
  ASSERT_TRUE(keepsTime) << "the clock never kept time; it was at " << startMs << " ms";
  Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int paused = GetOutputTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NEAR(GetOutputTime(), paused, 30) << "the clock stands while paused";
  Unpause();
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000));
  // The rest of the clip took its own length (plus the pause) in real time.
  const auto took = Clock::now() - moving;
  EXPECT_GT(took, std::chrono::milliseconds(1900 - startMs + 300 - 150))
      << "measured from " << startMs << " ms to " << GetOutputTime() << " ms";
  EXPECT_GE(GetOutputTime(), 1800);
  Stop();
  EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
}

}  // namespace
}  // namespace plovex
