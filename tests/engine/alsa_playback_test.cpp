// The real ALSA backend: a whole track played through ALSA's null device.
#include <gtest/gtest.h>

#include "engine/builtin_clip.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

TEST(AlsaPlayback, TrackPlaysThroughTheNullDeviceAndClosesCleanly) {
  ResetEngineForTest();
  SetAudioBackend(&AlsaAudioBackend());
  const auto names = AudioDeviceNames();
  int id = -100;
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i].find("Discard all samples") != std::string::npos) id = static_cast<int>(i) - 1;
  }
  if (id < 0) GTEST_SKIP() << "ALSA has no null device here";
  settings.outputDevice = id;
  for (int eightBit = 0; eightBit < 2; ++eightBit) {
    HeadlessClear();
    settings.output8Bit = static_cast<uint8_t>(eightBit);
    PlayEntry(std::string("/") + BUILTIN_CLIP_TITLE);
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000));
    Stop();
    EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
  }
}

}  // namespace
}  // namespace plovex
