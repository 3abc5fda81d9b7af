// FLAC, Ogg Vorbis and Ogg Opus played by the engine: to the WAV writer they give what
// plovex-decode gives (a 16-bit FLAC its source's samples), ReplayGain from their comments, two
// halves join without a gap on the open device, a seek lands where it was asked, and a damaged
// file is skipped with a message naming its format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/wav_writer.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

class FormatPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveFormatTools()) GTEST_SKIP() << "sox, flac, oggenc or opusenc missing";
    dir = TestTempDir() + "/formats";
    fs::create_directories(dir);
    const std::string make =
        "cd '" + dir +
        "' && test -f r128.opus || (sox -q -r 44100 -c 2 -n -b 16 whole.wav synth 1 sine 440 "
        "sine 550 vol 0.5 && sox whole.wav h1.wav trim 0 22050s && sox whole.wav h2.wav trim "
        "22050s && flac -s whole.wav && cp whole.flac flac_named.mp3 && flac -s h1.wav && flac "
        "-s h2.wav && oggenc -Q whole.wav && opusenc --quiet whole.wav whole.opus && opusenc "
        "--quiet h1.wav h1.opus && opusenc --quiet h2.wav h2.opus && opusenc --quiet --comment "
        "R128_TRACK_GAIN=-2560 whole.wav r128.opus && head -c 30 whole.flac > cut.flac)";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override { ResetEngineForTest(); }

  std::vector<uint8_t> PlayToWav(const std::string& file) {
    ResetEngineForTest();
    settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
    const std::string out = dir + "/wav/";
    fs::create_directories(out);
    SetSettingsText(settings.wavOutputDir, out);
    PlayEntry(file);
    EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000)) << file;
    const std::string title = CurrentShellTexts().currentTitle;
    Stop();
    const std::vector<uint8_t> wav = ReadWholeFile(WavFilePath(title, out));
    return wav.size() > 44 ? std::vector<uint8_t>(wav.begin() + 44, wav.end()) : wav;
  }
  std::string dir;
};

TEST_F(FormatPlayback, TheWavWriterGetsWhatPlovexDecodeGives) {
  const std::vector<uint8_t> source = ReadWholeFile(dir + "/whole.wav");
  ASSERT_GT(source.size(), 44u);
  const std::vector<uint8_t> samples(source.begin() + 44, source.end());
  EXPECT_EQ(PlayToWav(dir + "/whole.flac"), samples);
  EXPECT_EQ(PlayToWav(dir + "/flac_named.mp3"), samples);
  for (const char* name : {"whole.ogg", "whole.opus"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> want = DecodeWithTool(dir + "/" + name);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(PlayToWav(dir + "/" + name), want);
  }
  // ReplayGain from the R128 comment, in the track mode, as plovex-decode scales it.
  ResetEngineForTest();
  const std::vector<uint8_t> want = DecodeWithTool(dir + "/r128.opus", "--replaygain track");
  ResetEngineForTest();
  settings.replayGainMode.Set(REPLAYGAIN_TRACK);
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  const std::string out = dir + "/wavgain/";
  fs::create_directories(out);
  SetSettingsText(settings.wavOutputDir, out);
  PlayEntry(dir + "/r128.opus");
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
  const std::string title = CurrentShellTexts().currentTitle;
  Stop();
  const std::vector<uint8_t> wav = ReadWholeFile(WavFilePath(title, out));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.end()), want);
  EXPECT_NE(want, DecodeWithTool(dir + "/r128.opus"));
}

// Gapless joins: FLAC halves give back the whole tone sample for sample; Opus halves (each
// trimmed by its pre-skip and end) as many frames as the whole, with the device never dry.
TEST_F(FormatPlayback, HalvesJoinOnTheOpenDeviceWithoutAGap) {
  for (const char* ext : {".flac", ".opus"}) {
    SCOPED_TRACE(ext);
    ResetEngineForTest(true);
    SimAudioCapture(1 << 22);
    settings.volume.Set(255);
    PlaylistClear();
    for (const char* n : {"h1", "h2"}) PlaylistAppend(dir + "/" + n + ext, n, -1);
    PlaylistSetCurrent(0);
    Play();
    ASSERT_TRUE(PlaybackPlaying());
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 5));
    Stop();
    PlaylistSetCurrent(1);
    Play();
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_EQ(SimAudioGetStats().opens, 1);
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 1; }, 30000, 5));
    EXPECT_EQ(SimAudioGetStats().starvedBytes, 0u);
    Stop();
    ASSERT_TRUE(WaitFor([] { return SimAudioGetStats().openDevices == 0; }, 30000, 5));
    const std::vector<uint8_t> played = SimAudioPlayed();
    if (std::string(ext) == ".flac") {
      const std::vector<uint8_t> whole = ReadWholeFile(dir + "/whole.wav");
      EXPECT_EQ(played, std::vector<uint8_t>(whole.begin() + 44, whole.end()));
    } else {
      EXPECT_EQ(played.size(), 48000u * 4);
    }
  }
}

// A seek to a frame (1152 samples) starts the output's clock at that frame's time.
TEST_F(FormatPlayback, ASeekLandsOnTheAskedFrame) {
  for (const char* name : {"whole.flac", "whole.ogg", "whole.opus"}) {
    SCOPED_TRACE(name);
    ResetEngineForTest(true);
    PlayEntry(dir + "/" + name);
    ASSERT_TRUE(PlaybackPlaying());
    const int total = PlaybackTotalFrames();
    EXPECT_EQ(PlaybackLengthSeconds(), 1);
    ASSERT_GT(total, 30);
    RequestSeek(30);
    ASSERT_TRUE(WaitFor([] { return PlaybackSeekRequest() < 0; }, 10000));
    const int rate = std::string(name) == "whole.opus" ? 48000 : 44100;
    // The simulated device's clock reads 200 ms ahead after a reset, as for MPEG audio.
    EXPECT_EQ(GetOutputTime(), 30 * 1152 * 1000 / rate + 200);
    RequestSeek(total + 5);  // past the end: the track ends
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000));
    Stop();
  }
}

// The equalizer reaches these formats too: every slider at the bottom (-12 dB) plays the FLAC a
// quarter as loud; off, the samples are the source's.
TEST_F(FormatPlayback, TheEqualizerChangesTheSamplesOnlyWhenOn) {
  const std::vector<uint8_t> source = ReadWholeFile(dir + "/whole.wav");
  auto rms = [](const std::vector<uint8_t>& b, size_t from) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i + 1 < b.size(); i += 2, ++n) {
      const double v = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
      sum += v * v;
    }
    return std::sqrt(sum / std::max<size_t>(n, 1));
  };
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on);
    ResetEngineForTest();
    settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
    const std::string out = dir + "/eq" + std::to_string(on) + "/";
    fs::create_directories(out);
    SetSettingsText(settings.wavOutputDir, out);
    settings.eqOn.Set(on);
    for (auto& b : settings.eqBands) b.Set(63);
    PlayEntry(dir + "/whole.flac");
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
    const std::string title = CurrentShellTexts().currentTitle;
    Stop();
    const std::vector<uint8_t> wav = ReadWholeFile(WavFilePath(title, out));
    ASSERT_EQ(wav.size(), source.size());
    if (on == 0) {
      EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), source.begin() + 44));
    } else {
      // -12 dB on every band, +0.15 dB of the preamplifier at its middle.
      EXPECT_NEAR(rms(wav, 44) / rms(source, 44), 0.25 * 1.0169, 0.01);
    }
  }
}

TEST_F(FormatPlayback, ADamagedFileIsSkippedWithAMessage) {
  ResetEngineForTest();
  PlayEntry(dir + "/cut.flac");
  EXPECT_FALSE(PlaybackPlaying());
  const HeadlessRecord r = HeadlessSnapshot();
  ASSERT_FALSE(r.boxes.empty());
  EXPECT_NE(r.boxes.back().text.find("FLAC"), std::string::npos) << r.boxes.back().text;
}

}  // namespace
}  // namespace plovex
