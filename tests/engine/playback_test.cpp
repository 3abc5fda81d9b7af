// Playback control and the file decode thread with the simulated device: the end of a track, the
// whole-file limit, seeking, pausing during a seek, the ten-retries rule, a growing mapped file,
// output failures and the thread that misses its stop limit.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "decoder/stream_walk.h"
#include "engine/audio_output.h"
#include "engine/builtin_clip.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/mpeg_track_source.h"
#include "engine/output_stage.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/stream_source.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/decoder/encoded_files.h"
#include "tests/engine/audio_output_probes.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/playback_probes.h"

namespace plovex {
namespace {

class Playing : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineForTest(true); }
  void TearDown() override {
    Stop();
    SetPluginHost(nullptr);
  }
  std::string MakeFile(const std::string& name, size_t bytes) {
    const std::string path = TestTempDir() + "/" + name;
    WriteWholeFile(path, ClipFrames(bytes));
    return path;
  }
};

// Without gapless playback the end is posted once the last sample has been heard and Stop closes
// the device (gapless playback posts it earlier and hands the device on: gapless_playback_test).
TEST_F(Playing, BuiltInClipPlaysToTheEndAndPostsTheEndOnce) {
  settings.gapless.Set(0);
  PlayEntry(std::string("/no/such/dir/") + BUILTIN_CLIP_TITLE);
  ASSERT_TRUE(PlaybackPlaying());
  auto rec = HeadlessSnapshot();
  EXPECT_EQ(rec.captions.back(), CurrentShellTexts().currentTitle + " - Plovex");
  EXPECT_EQ(rec.lastIndicator, PLAY_INDICATOR_PLAYING);
  EXPECT_EQ(rec.timers, std::vector<int>{TIMER_PLAY_TIME});
  EXPECT_EQ(rec.channels, 1);
  EXPECT_EQ(rec.kbps, 64);
  EXPECT_EQ(rec.khz, 44);
  EXPECT_EQ(rec.visTimerMode, 1);
  EXPECT_EQ(PlaybackLengthSeconds(), 1);  // 15,464 bytes at 64 kbit/s: 1.93 s
  EXPECT_EQ(playlist.entries[0].length, 1);
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000, 20));
  WaitFor([] { return false; }, 200, 20);
  EXPECT_EQ(EndOfTrackPosts(), 1);
  EXPECT_GE(SimAudioGetStats().playedBytes, 80000u);  // about 1.9 s of 16-bit mono
  Stop();
  rec = HeadlessSnapshot();
  EXPECT_TRUE(rec.timers.empty());
  EXPECT_EQ(rec.visTimerMode, 0);
  EXPECT_EQ(rec.captions.back(), CurrentShellTexts().currentTitle + " - Plovex [Stopped]");
  EXPECT_EQ(rec.lastIndicator, PLAY_INDICATOR_STOPPED);
  EXPECT_EQ(SimAudioGetStats().openDevices, 0);
}

TEST_F(Playing, EveryOutputModePlaysTheClipToItsEnd) {
  struct Mode {
    int bufferingOff, eightBit;
  } modes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const Mode& m : modes) {
    ResetEngineForTest(true);
    settings.bufferingOff.Set(static_cast<uint8_t>(m.bufferingOff));
    settings.output8Bit.Set(static_cast<uint8_t>(m.eightBit));
    settings.gapless.Set(0);  // the end is posted once it has been heard
    PlayEntry(std::string("/") + BUILTIN_CLIP_TITLE);
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_EQ(OutputIsLooping(), m.bufferingOff);
    EXPECT_EQ(SimAudioGetStats().format.bits, m.eightBit ? 8 : 16);
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000, 20))
        << m.bufferingOff << m.eightBit;
    // 1.9 s of mono audio heard, one or two bytes a sample.
    EXPECT_GE(SimAudioGetStats().playedBytes, (m.eightBit ? 1u : 2u) * 80000u);
    EXPECT_GE(GetOutputTime(), 1800);
    Stop();
  }
}

TEST_F(Playing, WholeFileLimitDecidesBetweenReadingAndMapping) {
  for (const auto& [bytes, mapped] : {std::pair{132095u, 0}, std::pair{132096u, 1}}) {
    PlayEntry(MakeFile("size" + std::to_string(bytes) + ".mp3", bytes));
    ASSERT_TRUE(PlaybackPlaying());
    ASSERT_TRUE(Playback().current);
    EXPECT_EQ(Playback().current->isMapped, mapped) << bytes;
    Stop();
  }
}

TEST_F(Playing, SeekLandsOnTheRequestedFrame) {
  PlayEntry(MakeFile("seek.mp3", 200000));
  ASSERT_TRUE(PlaybackPlaying());
  // The clock stands still: the output fills and the decoder idles.
  ASSERT_TRUE(WaitFor([] { return !OutputCanWrite(); }, 30000));
  const int total = PlaybackTotalFrames();
  const int length = PlaybackLengthSeconds();
  ASSERT_GT(total, 500);
  std::mutex& gate = Playback().current->gate;
  {
    // The decode thread takes the seek under the track's gate and then decodes on at once;
    // holding the gate shows the counter as the request left it.
    std::lock_guard<std::mutex> hold(gate);
    RequestSeek(400);
    EXPECT_EQ(PlaybackFrameCounter(), 400);
  }
  ASSERT_TRUE(WaitFor([] { return PlaybackSeekRequest() == -1; }, 30000));
  const int targetMs = 400 * 1000 / total * length;
  ASSERT_TRUE(WaitFor([] { return !OutputCanWrite(); }, 30000));
  EXPECT_GE(PlaybackFrameCounter(), 400);
  EXPECT_GE(GetWrittenTime(), targetMs);
  EXPECT_EQ(GetOutputTime(), targetMs + 200);
  // The byte position follows the frame: the frames decoded since equal the audio written since.
  const int decoded = PlaybackFrameCounter() - 400;
  EXPECT_NEAR(GetWrittenTime() - targetMs, decoded * 1152 * 1000 / 44100, 60);
  std::lock_guard<std::mutex> hold(gate);
  RequestSeek(-5);
  EXPECT_EQ(PlaybackFrameCounter(), 0) << "negative frames are taken as 0";
}

TEST_F(Playing, SeekPastTheEndEndsTheTrackAtOnce) {
  PlayEntry(MakeFile("past.mp3", 60000));
  ASSERT_TRUE(PlaybackPlaying());
  WaitFor([] { return !OutputCanWrite(); }, 3000);
  RequestSeek(PlaybackTotalFrames() + 10);
  EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() == 1; }, 30000))
      << "without the output playing out";
}

TEST_F(Playing, PauseDuringSeekLeavesOutputPausedAndShowsPaused) {
  PlayEntry(MakeFile("pause.mp3", 100000));
  ASSERT_TRUE(PlaybackPlaying());
  WaitFor([] { return !OutputCanWrite(); }, 3000);
  Pause();
  EXPECT_EQ(HeadlessSnapshot().captions.back(),
            CurrentShellTexts().currentTitle + " - Plovex [Paused]");
  HeadlessClear();
  RequestSeek(200);
  ASSERT_TRUE(WaitFor([] { return PlaybackSeekRequest() == -1; }, 30000));
  EXPECT_TRUE(
      WaitFor([] { return HeadlessSnapshot().lastIndicator == PLAY_INDICATOR_PAUSED; }, 30000));
  EXPECT_TRUE(SimAudioGetStats().paused);
  const int before = GetOutputTime();
  SimAudioAdvance(500);
  EXPECT_EQ(GetOutputTime(), before) << "the device stays paused";
  Unpause();
  EXPECT_FALSE(SimAudioGetStats().paused);
  EXPECT_EQ(HeadlessSnapshot().lastIndicator, PLAY_INDICATOR_PLAYING);
}

// The shell's answer to message 1026 for these tests: the next entry, played, unless the engine
// gave up. Counts the messages and, of them, those that gave up.
int RunShellUntilQuiet(int* gaveUp = nullptr) {
  int handled = 0;
  if (gaveUp) *gaveUp = 0;
  for (int rounds = 0; rounds < 50; ++rounds) {
    auto posted = HeadlessTakePosted();
    if (posted.empty()) break;
    for (const auto& m : posted) {
      if (m.message != WM_END_OF_TRACK) continue;
      ++handled;
      if (static_cast<uint64_t>(m.wParam) == END_OF_TRACK_GAVE_UP) {
        if (gaveUp) ++*gaveUp;
        continue;
      }
      if (PlaylistAdvanceAtEnd()) Play();
    }
  }
  return handled;
}

TEST_F(Playing, TenUnplayableEntriesInARowStopPlayback) {
  for (int i = 0; i < 12; ++i)
    PlaylistAppend(TestTempDir() + "/missing" + std::to_string(i) + ".mp3", "m", -1);
  PlaylistSetCurrent(0);
  Play();
  int gaveUp = 0;
  EXPECT_EQ(RunShellUntilQuiet(&gaveUp), 10) << "nine are skipped, the tenth gives up";
  EXPECT_EQ(gaveUp, 1);
  EXPECT_FALSE(PlaybackPlaying());
  EXPECT_EQ(playlist.current, 9);
  EXPECT_EQ(Playback().startRetriesLeft, 10);
  EXPECT_GE(HeadlessSnapshot().stoppedShown, 1);
  EXPECT_TRUE(HeadlessSnapshot().boxes.empty()) << "unopenable files are skipped silently";
}

// With repeat on, a list in which nothing can be started is tried once round, each entry once,
// and playback then stays stopped: the last entry's refusal is the last word. The next Play tries
// a whole pass again.
TEST_F(Playing, RepeatWithNothingPlayableStopsAfterOnePass) {
  settings.repeat = 1;
  const std::string noise = TestTempDir() + "/noise.mp3";
  WriteWholeFile(noise, std::vector<uint8_t>(5000, 0x11));
  for (const std::string& name :
       {TestTempDir() + "/gone1.mp3", noise, TestTempDir() + "/gone2.mp3"})
    PlaylistAppend(name, "m", -1);
  for (int pass = 0; pass < 2; ++pass) {
    HeadlessClear();
    PlaylistSetCurrent(0);
    Play();
    int gaveUp = 0;
    EXPECT_EQ(RunShellUntilQuiet(&gaveUp), 3) << "pass " << pass;
    EXPECT_EQ(gaveUp, 1) << "pass " << pass;
    EXPECT_FALSE(PlaybackPlaying());
    EXPECT_EQ(playlist.current, 2) << "stopped on the last entry tried";
    const auto rec = HeadlessSnapshot();
    ASSERT_EQ(rec.boxes.size(), 1u) << "the bad file said why once";
    EXPECT_EQ(rec.boxes[0].text, "Error: not a valid MPEG file");
    EXPECT_EQ(rec.endOfTrackPosts, 3);
  }
  settings.repeat = 0;
}

TEST_F(Playing, UnplayableFileSkipsWithItsMessage) {
  const std::string path = TestTempDir() + "/noise.mp3";
  WriteWholeFile(path, std::vector<uint8_t>(5000, 0x11));
  PlayEntry(path);
  const auto rec = HeadlessSnapshot();
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Error: not a valid MPEG file");
  EXPECT_EQ(rec.boxes[0].icon, MESSAGE_ICON_WARNING);
  EXPECT_EQ(rec.endOfTrackPosts, 1);
}

TEST_F(Playing, OutputFailuresShowTheirMessagesAndStop) {
  const std::string file = MakeFile("fail.mp3", 20000);
  const std::pair<int, const char*> cases[] = {
      {2, "Could not initialize audio:\n  No sound driver found\n"},
      {6, "Could not initialize audio:\n  No sound driver found\n"},
      {4, "Could not initialize audio:\n  Audio device already in use\n"},
      {7,
       "Could not initialize audio:\n  Insufficient memory\n (Try freeing up some memory or\n"
       "  reducing the number of buffers\n  in options->buffering)"},
      {32, "Could not initialize audio:\n  Audio device unable to output this format\n"},
      {1, "Could not initialize audio:\n  Unknown error\n"},
  };
  for (const auto& [code, text] : cases) {
    HeadlessClear();
    SimAudioFailOpen(code);
    PlayEntry(file);
    const auto rec = HeadlessSnapshot();
    ASSERT_EQ(rec.boxes.size(), 1u) << code;
    EXPECT_EQ(rec.boxes[0].text, text);
    EXPECT_EQ(rec.boxes[0].caption, "Error");
    EXPECT_EQ(rec.endOfTrackPosts, 0);
    EXPECT_FALSE(PlaybackPlaying());
    EXPECT_GE(rec.stoppedShown, 1);
  }
  SimAudioFailOpen(0);
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  SetSettingsText(settings.wavOutputDir, TestTempDir() + "/no/such/dir/");
  HeadlessClear();
  PlayEntry(file);
  ASSERT_EQ(HeadlessSnapshot().boxes.size(), 1u);
  EXPECT_EQ(HeadlessSnapshot().boxes[0].text, "  Couldn't create .WAV file\n");
}

TEST_F(Playing, MappedFileThatGrowsIsFollowedPastItsOldEnd) {
  const std::string path = TestTempDir() + "/grow.mp3";
  const std::vector<uint8_t> all = ClipFrames(300000);
  WriteWholeFile(path, std::vector<uint8_t>(all.begin(), all.begin() + 140000));
  PlayEntry(path);
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_EQ(Playback().current->isMapped, 1);
  const int oldTotal = PlaybackTotalFrames();
  const int oldLength = PlaybackLengthSeconds();
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(all.data() + 140000), 160000);
  }
  ASSERT_TRUE(WaitFor([&] { return PlaybackTotalFrames() > oldTotal; }, 20000, 10));
  EXPECT_GT(PlaybackLengthSeconds(), oldLength);
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 50));
  EXPECT_GT(PlaybackFrameCounter(), oldTotal + 300);
}

// A cover picture in a tag before the first frame counts neither towards the length nor the seek
// positions, however large (700,000 bytes is past the reach of the opening search), and the
// window stays after the tag when the mapped file grows.
TEST_F(Playing, LeadingTagIsNotPartOfTheTrack) {
  const std::vector<uint8_t> frames = ClipFrames(300000);  // 64 kbit/s: 8000 bytes a second
  for (const uint32_t body : {300000u, 700000u}) {
    std::vector<uint8_t> bytes = {'I', 'D', '3', 4, 0, 0};
    for (int s = 21; s >= 0; s -= 7) bytes.push_back(static_cast<uint8_t>((body >> s) & 0x7F));
    bytes.resize(bytes.size() + body, 0);
    bytes.insert(bytes.end(), frames.begin(), frames.begin() + 200000);
    const std::string path = TestTempDir() + "/tagged" + std::to_string(body) + ".mp3";
    WriteWholeFile(path, bytes);

    PlayEntry(path);
    ASSERT_TRUE(PlaybackPlaying()) << body;
    ASSERT_EQ(Playback().current->isMapped, 1);
    // The lengths show where the window starts (with the tag in it they would be far longer);
    // its pointers belong to the decode thread, which may map the file again at any time.
    EXPECT_EQ(PlaybackLengthSeconds(), 25) << body;
    EXPECT_EQ(playlist.entries[0].length, 25);
    const int total = PlaybackTotalFrames();
    EXPECT_EQ(total, 25 * 44100 / 1152);

    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out.write(reinterpret_cast<const char*>(frames.data() + 200000), 100000);
    }
    // The append is not atomic: the decode thread may first see part of it, then the rest.
    ASSERT_TRUE(WaitFor([&] { return PlaybackLengthSeconds() == 37; }, 20000, 10))
        << body << ": " << PlaybackLengthSeconds() << " s";  // 300,000 bytes of audio
    EXPECT_GT(PlaybackTotalFrames(), total) << body;
    Stop();
  }
}

// A VBR file (5 s of silence, then 5 s of noise, lame -V5) behind a leading tag: the length and
// the frame count come from its tag frame, and a seek into the silence lands in the silence,
// where an even share of the bytes would land deep in the noise.
TEST_F(Playing, VbrFileTakesItsLengthAndSeekPositionsFromItsTagFrame) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  const std::string wav = testing::SilenceThenNoise(TestTempDir(), 5, 5);
  ASSERT_FALSE(wav.empty());
  const std::string mp3 = testing::EncodeWithLame(TestTempDir(), "v5", wav, "-V5");
  ASSERT_FALSE(mp3.empty());
  std::vector<uint8_t> bytes = {'I', 'D', '3', 4, 0, 0, 0, 0, 8, 0};  // 1024 bytes of tag
  bytes.resize(bytes.size() + 1024, 0);
  const std::vector<uint8_t> audio = testing::FileBytes(mp3);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  const std::string path = TestTempDir() + "/vbr.mp3";
  WriteWholeFile(path, bytes);

  // Where each audio frame starts in the window (after the leading tag).
  std::vector<int64_t> offsets;
  {
    auto d = std::make_unique<DecoderState>();
    StreamWalk walk;
    ASSERT_EQ(OpenStreamWalk(*d, walk, audio.data(), static_cast<int32_t>(audio.size())),
              WALK_OPENED);
    offsets.push_back(walk.window.readPos - 4 - walk.window.start);
    while (WalkStep(*d, walk) == 0) {
      if (d->inSync) offsets.push_back(walk.window.readPos - 4 - walk.window.start);
    }
  }
  const int frames = static_cast<int>(offsets.size());

  PlayEntry(path);
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_EQ(PlaybackLengthSeconds(), 10);
  EXPECT_EQ(playlist.entries[0].length, 10);
  EXPECT_EQ(PlaybackTotalFrames(), frames);
  WaitFor([] { return !OutputCanWrite(); }, 3000);
  const int target = frames / 4;
  const int64_t at = SeekOffset(*Playback().current, target);
  const int landed =
      static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), at) - offsets.begin());
  EXPECT_LE(std::abs(landed - target), frames / 100 + 6) << at;
  EXPECT_GE(SeekOffset(*Playback().current, frames), static_cast<int64_t>(audio.size()));
  RequestSeek(target);
  ASSERT_TRUE(WaitFor([] { return PlaybackSeekRequest() == -1; }, 30000));
  WaitFor([] { return !OutputCanWrite(); }, 3000);
  EXPECT_GT(PlaybackFrameCounter(), target);
  EXPECT_EQ(EndOfTrackPosts(), 0);
}

TEST_F(Playing, SettingsChangeWhilePlaying) {
  PlayEntry(MakeFile("live.mp3", 100000));
  ASSERT_TRUE(PlaybackPlaying());
  for (int i = 0; i < 200 && EndOfTrackPosts() == 0; ++i) {
    StoreSetting(settings.eqOn, i % 2);
    StoreSetting(settings.eqBands[i % 10], i % 64);
    StoreSetting(settings.extraHighQuality, i % 3 == 0);
    StoreSetting(settings.visMode, i % 3);
    StoreSetting(settings.windowShade, i % 5 == 0);
    SimAudioAdvance(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Stop();
}

// The built-in visualization's snapshots are made only while something shows them.
TEST_F(Playing, VisSnapshotsOnlyWhileTheVisualizationIsShown) {
  auto written = [] {
    int n = 0;
    ReadVisDelayLine(
        [](void* c, const uint8_t* slots, int count) {
          for (int i = 0; i < count; ++i) {
            int32_t t;
            std::memcpy(&t, slots + i * VIS_SLOT_BYTES, 4);
            if (t != -1) ++*static_cast<int*>(c);
          }
        },
        &n);
    return n;
  };
  StoreSetting(settings.visMode, 1);
  SetBuiltinVisShown(false);
  PlayEntry(MakeFile("vis.mp3", 200000));
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_TRUE(WaitFor([] { return PlaybackFrameCounter() > 20; }, 30000, 20));
  EXPECT_EQ(written(), 0);
  SetBuiltinVisShown(true);
  const int from = PlaybackFrameCounter();
  ASSERT_TRUE(WaitFor([&] { return PlaybackFrameCounter() > from + 20; }, 30000, 20));
  EXPECT_GT(written(), 0);
  SetBuiltinVisShown(false);
  Stop();
}

TEST_F(Playing, MappedFileCutShortWhilePlayingEndsTheTrack) {
  const std::string path = MakeFile("cut.mp3", 400000);
  PlayEntry(path);
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_EQ(Playback().current->isMapped, 1);
  ASSERT_TRUE(WaitFor([] { return PlaybackFrameCounter() > 50; }, 30000, 20));
  ASSERT_EQ(truncate(path.c_str(), 30000), 0);
  // Reads past the new end fault; the track ends instead of the process.
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 20000, 50));
  EXPECT_LT(PlaybackFrameCounter(), 400000 / 208);
  Stop();
}

TEST_F(Playing, LengthBelowOneSecondIsOne) {
  PlayEntry(MakeFile("short.mp3", 3000));
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_EQ(PlaybackLengthSeconds(), 1);
}

// A thread that misses the stop limit (here: stuck in a DSP hook) is abandoned; when it comes
// back it finds the gate closed and never reaches the closed output or the freed delay line.
std::atomic<int> g_hookBlocks{0};
std::atomic<int> g_hookCalls{0};
std::atomic<int> g_hookRelease{0};
// A DSP plug-in whose sample hook can be told to hang until the test lets it go (at most 20 s),
// far longer than Stop waits.
class SlowDspHost : public SilentPluginHost {
 public:
  void DspSampleHook(int16_t*, int, int) override {
    g_hookCalls++;
    if (g_hookBlocks.exchange(0)) {
      for (int i = 0; i < 20000 && !g_hookRelease.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
};
SlowDspHost g_slowHost;

// The threads of this process named as decode threads.
int DecodeThreadCount() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "plovex-decode") ++n;
  }
  return n;
}

TEST_F(Playing, ThreadThatMissesItsLimitIsAbandonedSafely) {
  g_hookRelease = 0;
  SetPluginHost(&g_slowHost);
  PlayEntry(MakeFile("stuck.mp3", 60000));
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_TRUE(WaitFor([] { return g_hookCalls.load() > 3; }, 30000, 5));
  g_hookBlocks = 1;
  ASSERT_TRUE(WaitFor([] { return g_hookBlocks.load() == 0; }, 30000, 5));
  const auto start = std::chrono::steady_clock::now();
  Stop();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(THREAD_STOP_TIMEOUT_MS));
  EXPECT_LT(waited, std::chrono::milliseconds(THREAD_STOP_TIMEOUT_MS + 8000))
      << "Stop waited for the stuck thread";
  EXPECT_FALSE(OutputIsOpen());
  const uint64_t writes = SimAudioGetStats().writes;
  // A new track starts while the old thread is still stuck; then the old thread wakes and
  // leaves while the new one plays.
  SetPluginHost(nullptr);
  PlayEntry(MakeFile("next.mp3", 60000));
  ASSERT_TRUE(PlaybackPlaying());
  // The new thread names itself once it runs.
  EXPECT_TRUE(WaitFor([] { return DecodeThreadCount() == 2; }, 30000));
  g_hookRelease = 1;
  EXPECT_TRUE(WaitFor([] { return DecodeThreadCount() == 1; }, 30000)) << "the old thread stays";
  Stop();
  EXPECT_GE(SimAudioGetStats().writes, writes);
  EXPECT_EQ(SimAudioGetStats().openDevices, 0);
}

}  // namespace
}  // namespace plovex
