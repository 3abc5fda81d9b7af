// What the user changes while a file plays: an equalizer band moved at a known granule shows in
// the WAV output from there on and not before; the tag of the playing file saved or removed
// (the file mapped, as every file above the whole-file limit is) leaves the sound untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "eq/eq_presets.h"
#include "platform/audio_device_sim.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/playback_probes.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

constexpr int WAV_HEADER = 44;
constexpr int CHANGED_BAND = 3;   // 600 Hz, where the clip has its energy
constexpr int CHANGE_AFTER = 60;  // granules decoded before the band moves

std::atomic<int> granules{0};
std::atomic<int> changeAfter{-1};

// Runs on the decode thread after each granule's PCM, before the next granule is decoded: the
// band moves between two granules, as a slider moved on the UI thread does.
struct GranuleCounter : SilentPluginHost {
  void DspSampleHook(int16_t*, int, int) override {
    if (++granules == changeAfter.load()) StoreSetting(settings.eqBands[CHANGED_BAND], 0);
  }
};
GranuleCounter granuleCounter;

std::vector<uint8_t> PlayToWav(const std::string& file, int band, int changeAt) {
  ResetEngineForTest();
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  const std::string dir = TestTempDir() + "/wav/";
  fs::create_directories(dir);
  SetSettingsText(settings.wavOutputDir, dir);
  settings.eqOn.Set(1);
  settings.eqBands[CHANGED_BAND].Set(static_cast<uint8_t>(band));
  granules = 0;
  changeAfter = changeAt;
  SetPluginHost(&granuleCounter);
  PlayEntry(file);
  EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
  const std::string title = CurrentShellTexts().currentTitle;
  Stop();
  SetPluginHost(nullptr);
  return ReadWholeFile(WavFilePath(title, dir));
}

// The first granule (0-based) from which a and b differ, or -1.
int FirstDifferentGranule(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                          size_t granuleBytes) {
  for (size_t i = WAV_HEADER; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return static_cast<int>((i - WAV_HEADER) / granuleBytes);
  }
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()) / granuleBytes);
}

TEST(WhilePlaying, ABandChangeShowsInTheWavFromTheNextGranuleOn) {
  const std::string file = TestTempDir() + "/band.mp3";
  WriteWholeFile(file, ClipFrames(60000));
  const std::vector<uint8_t> flat = PlayToWav(file, 31, -1);
  const std::vector<uint8_t> raised = PlayToWav(file, 0, -1);
  const std::vector<uint8_t> moved = PlayToWav(file, 31, CHANGE_AFTER);
  const int total = granules.load();
  ASSERT_GT(total, CHANGE_AFTER + 20);
  ASSERT_EQ(flat.size(), moved.size());
  ASSERT_EQ(raised.size(), moved.size());
  const int channels = flat[22];
  const size_t granuleBytes = static_cast<size_t>(576 * 2 * channels);
  ASSERT_EQ((flat.size() - WAV_HEADER) / granuleBytes, static_cast<size_t>(total))
      << "one granule of PCM per granule decoded, none lost or repeated";
  ASSERT_NE(FirstDifferentGranule(flat, raised, granuleBytes), -1) << "the band is audible";

  // Before the change point the output is the flat one, byte for byte; the granule after it
  // already differs.
  EXPECT_EQ(FirstDifferentGranule(flat, moved, granuleBytes), CHANGE_AFTER);
  // From two granules on (the transform's overlap and the filterbank's memory have passed) it is
  // the output of the raised band, byte for byte: no gap, no restart, nothing repeated.
  const size_t settled = WAV_HEADER + (CHANGE_AFTER + 2) * granuleBytes;
  EXPECT_TRUE(std::equal(moved.begin() + static_cast<long>(settled), moved.end(),
                         raised.begin() + static_cast<long>(settled)));
}

// The sim device's played bytes of a whole file, optionally editing the file's tag after 20
// decoded frames.
std::vector<uint8_t> PlayAndEditTag(const std::string& file, void (*edit)(const std::string&)) {
  ResetEngineForTest();
  SimAudioCapture(size_t(64) << 20);
  PlayEntry(file);
  EXPECT_TRUE(PlaybackPlaying());
  EXPECT_EQ(Playback().current->isMapped, 1) << "above the whole-file limit the file is mapped";
  EXPECT_TRUE(WaitFor([] { return PlaybackFrameCounter() > 20; }, 10000, 20));
  if (edit) edit(file);
  EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000, 50));
  EXPECT_EQ(HeadlessSnapshot().boxes.size(), 0u);
  Stop();
  // The end is posted while its last half second still plays (gapless playback): the device
  // plays it out and then closes.
  EXPECT_TRUE(WaitFor([] { return SimAudioGetStats().openDevices == 0; }, 60000, 50));
  return SimAudioPlayed();
}

TEST(WhilePlaying, SavingOrRemovingThePlayingFilesTagLeavesTheSoundAlone) {
  const std::vector<uint8_t> frames = ClipFrames(300000);  // above the 128 KB whole-file limit
  Id3v1Tag tag;
  tag.title = "Playing";
  const std::string record = BuildTag(tag);
  std::vector<uint8_t> tagged = frames;
  tagged.insert(tagged.end(), record.begin(), record.end());

  // The sound of each end state played untouched. (The clip's frames are cut short at the end,
  // and a tag after them completes the last frame, so the two differ by that frame.)
  const std::string plain = TestTempDir() + "/plain.mp3";
  const std::string withTag = TestTempDir() + "/tagged.mp3";
  WriteWholeFile(plain, frames);
  WriteWholeFile(withTag, tagged);
  const std::vector<uint8_t> plainSound = PlayAndEditTag(plain, nullptr);
  const std::vector<uint8_t> taggedSound = PlayAndEditTag(withTag, nullptr);
  ASSERT_GT(plainSound.size(), 1000000u);

  struct Case {
    const char* what;
    bool startTagged;
    void (*edit)(const std::string&);
    size_t endSize;
  };
  const Case cases[] = {
      {"a tag saved onto the file", false,
       [](const std::string& f) {
         Id3v1Tag t;
         t.title = "Saved";
         EXPECT_EQ(WriteTag(f, t), 0);
       },
       frames.size() + 128},
      {"the tag saved over", true,
       [](const std::string& f) {
         Id3v1Tag t;
         t.title = "Again";
         EXPECT_EQ(WriteTag(f, t), 0);
       },
       frames.size() + 128},
      {"the tag removed", true, [](const std::string& f) { EXPECT_EQ(RemoveTag(f), 0); },
       frames.size()},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = TestTempDir() + "/edited" + std::to_string(n++) + ".mp3";
    WriteWholeFile(file, c.startTagged ? tagged : frames);
    const std::vector<uint8_t> played = PlayAndEditTag(file, c.edit);
    const std::vector<uint8_t>& reference = c.endSize > frames.size() ? taggedSound : plainSound;
    EXPECT_TRUE(played == reference) << c.what << ": " << played.size() << " bytes played, "
                                     << reference.size() << " from the file as it ends up";
    const std::vector<uint8_t> after = ReadWholeFile(file);
    EXPECT_EQ(after.size(), c.endSize) << c.what;
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), after.begin())) << c.what;
  }
}

// Presets loaded from the equalizer window while a track plays: the decode thread reads every
// value while the UI thread stores them (the ThreadSanitizer build shows any plain write).
TEST(WhilePlaying, PresetsLoadedWhilePlayingReachTheDecoder) {
  ResetEngineForTest();
  const std::string library = TestTempDir() + "/presets.q1";
  settings.eqOn.Set(1);
  for (auto& b : settings.eqBands) b.Set(0);
  ASSERT_EQ(SavePreset(library, "Loud"), 0);
  for (auto& b : settings.eqBands) b.Set(63);
  ASSERT_EQ(SavePreset(library, "Soft"), 0);
  const std::string file = TestTempDir() + "/presets.mp3";
  WriteWholeFile(file, ClipFrames(100000));
  PlayEntry(file);
  ASSERT_TRUE(PlaybackPlaying());
  bool loud = false;
  for (int i = 0; i < 100 && EndOfTrackPosts() == 0; ++i) {
    loud = i % 2 != 0;
    ASSERT_EQ(LoadPreset(library, loud ? "Loud" : "Soft"), 0);
    SimAudioAdvance(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Stop();
  EXPECT_EQ(settings.eqBands[9], loud ? 0 : 63);
}

}  // namespace
}  // namespace plovex
