// Gapless joins through the device: two halves of one tone, encoded by lame, played one after
// the other as the shell does at the end of a track (Stop, the next entry, Play). The device stays
// open, the second half's first sample follows the first half's last, and it never runs dry
// between them; a track of another format (or none at all) lets the first play out first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/decoder/encoded_files.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

class GaplessPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
    dir = TestTempDir() + "/gapless";
    fs::create_directories(dir);
    // One second of tone in two halves; a mono file for the change of format.
    const std::string make =
        "cd '" + dir +
        "' && test -f mono.mp3 || (sox -q -r 44100 -c 2 -n -b 16 whole.wav synth 1 " +
        "sine 440 vol 0.5 && sox whole.wav h1.wav trim 0 22050s && sox whole.wav h2.wav trim " +
        "22050s && sox -q -r 44100 -c 1 -n -b 16 mono.wav synth 0.5 sine 330 vol 0.5 && lame " +
        "--quiet h1.wav h1.mp3 && lame --quiet h2.wav h2.mp3 && lame --quiet mono.wav mono.mp3)";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override { ResetEngineForTest(); }

  // The playlist of these files, the first one current.
  void List(const std::vector<std::string>& names) {
    settings.volume.Set(255);  // the device keeps the samples as they are
    PlaylistClear();
    for (const std::string& n : names) PlaylistAppend(dir + "/" + n + ".mp3", n, -1);
    PlaylistSetCurrent(0);
  }
  // What the shell does when a track has ended: Stop, then the next entry plays.
  void PlayNext() {
    Stop();
    PlaylistSetCurrent(playlist.current + 1);
    Play();
  }
  std::string dir;
};

TEST_F(GaplessPlayback, TheNextHalfFollowsOnTheOpenDeviceWithoutAGap) {
  ResetEngineForTest(true);
  SimAudioCapture(1 << 22);
  List({"h1", "h2"});
  Play();
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 5));
  // Posted while the end still plays.
  const int queued = OutputQueuedMs();
  EXPECT_GT(queued, 0);
  EXPECT_LE(queued, 500);
  PlayNext();
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_EQ(SimAudioGetStats().opens, 1);
  EXPECT_EQ(SimAudioGetStats().openDevices, 1);
  // The second half's clock starts where its audio starts: 0 while the first half's end plays.
  EXPECT_EQ(GetOutputTime(), 0);
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 1; }, 30000, 5));
  EXPECT_EQ(SimAudioGetStats().starvedBytes, 0u) << "the device ran dry between the halves";
  // The end of the list: the held device plays the last half out, then closes by itself.
  Stop();
  ASSERT_TRUE(WaitFor([] { return SimAudioGetStats().openDevices == 0; }, 30000, 5));
  std::vector<uint8_t> expected = DecodeWithTool(dir + "/h1.mp3");
  const std::vector<uint8_t> second = DecodeWithTool(dir + "/h2.mp3");
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(expected.size(), 44100u * 4);
  EXPECT_EQ(SimAudioPlayed(), expected);
}

// Another format next: the first track plays out whole before the device opens again for it.
// The sim plays in real time here, as the wait for the end happens inside Play.
TEST_F(GaplessPlayback, AnotherFormatNextLetsTheLastPlayOutFirst) {
  ResetEngineForTest(false);
  SimAudioCapture(1 << 22);
  List({"h2", "mono"});
  Play();
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000));
  PlayNext();
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_EQ(SimAudioGetStats().opens, 2);
  EXPECT_EQ(SimAudioGetStats().format.channels, 1);
  const std::vector<uint8_t> first = DecodeWithTool(dir + "/h2.mp3");
  const std::vector<uint8_t> played = SimAudioPlayed();
  ASSERT_GE(played.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), played.begin()));
  Stop();
}

// Stop pressed while a held device plays the end: it stops at once. With gapless playback off
// the device closes at every end, as it always did; a paused one is never held.
TEST_F(GaplessPlayback, StopAgainOrGaplessOffClosesTheDevice) {
  for (const int gapless : {1, 0}) {
    ResetEngineForTest(true);
    settings.gapless.Set(static_cast<uint8_t>(gapless));
    List({"h1", "h2"});
    Play();
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 5));
    Stop();
    EXPECT_EQ(SimAudioGetStats().openDevices, gapless) << gapless;
    Stop();
    EXPECT_EQ(SimAudioGetStats().openDevices, 0) << gapless;
    PlaylistSetCurrent(1);
    Play();
    EXPECT_EQ(SimAudioGetStats().opens, 2) << gapless;
    Stop();
  }
  // Paused while the end plays: a paused device would never play out, so Stop closes it.
  ResetEngineForTest(true);
  List({"h1", "h2"});
  Play();
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 5));
  Pause();
  Stop();
  EXPECT_EQ(SimAudioGetStats().openDevices, 0);
  // The pause does not carry over to the next output: its end is handed on again.
  PlaylistSetCurrent(0);
  Play();
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 1; }, 30000, 5));
  Stop();
  EXPECT_EQ(SimAudioGetStats().openDevices, 1) << "held for the next track";
  Stop();
}

}  // namespace
}  // namespace plovex
