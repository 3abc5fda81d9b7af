// With no sound card at all (ALSA's configuration has no "default" device) Play says so and
// nothing crashes or hangs. Runs in its own process: ALSA's configuration is process-wide.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/builtin_clip.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

TEST(AlsaNoSound, PlayShowsNoSoundDriverFound) {
  const std::string conf = TestTempDir() + "/empty-alsa.conf";
  WriteWholeFile(conf, {'#', '\n'});
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  snd_config_update_free_global();
  ResetEngineForTest();
  SetAudioBackend(&AlsaAudioBackend());
  const auto entries = AudioDeviceEntries(-1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Default output (ALSA default)");
  PlayEntry(std::string("/") + BUILTIN_CLIP_TITLE);
  const auto rec = HeadlessSnapshot();
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Could not initialize audio:\n  No sound driver found\n");
  EXPECT_EQ(rec.boxes[0].caption, "Error");
  EXPECT_FALSE(PlaybackPlaying());
  EXPECT_EQ(rec.endOfTrackPosts, 0);
  Stop();
}

}  // namespace
}  // namespace plovex
