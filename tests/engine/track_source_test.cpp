// Every local format through the one decode loop: an MP3, a FLAC, an Ogg Vorbis and an Ogg Opus
// file made from the same tone are opened by their content, tell their length, seek to a frame
// (the clock restarts at its time, and what plays from there is what plovex-decode gives from
// there on, to the last sample), end at their end and end on a seek past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "engine/audio_output.h"
#include "engine/library_track_source.h"
#include "engine/playback_control.h"
#include "engine/playback_state.h"
#include "engine/track_source.h"
#include "platform/audio_device_sim.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

class TrackSources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveFormatTools() || std::system("command -v lame >/dev/null") != 0)
      GTEST_SKIP() << "sox, lame, flac, oggenc or opusenc missing";
    dir = TestTempDir() + "/track_sources";
    fs::create_directories(dir);
    // Three seconds of two tones; each file is named .bin so that only its content tells.
    const std::string make =
        "cd '" + dir +
        "' && test -f opus.bin || (sox -q -r 44100 -c 2 -n -b 16 tone.wav synth 3 sine 440 "
        "sine 660 vol 0.5 && lame --quiet -b 128 tone.wav mp3.bin && flac -s tone.wav -o "
        "flac.bin && oggenc -Q tone.wav -o vorbis.bin && opusenc --quiet tone.wav opus.bin)";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override { ResetEngineForTest(); }
  std::string dir;
};

TEST_F(TrackSources, EveryFormatPlaysSeeksAndEndsThroughTheOneLoop) {
  InitDecoderTables();
  const struct {
    const char* file;
    SourceFormat format;
    int rate;
    // Sample-exact seeking; an MP3 seeks to a frame through its tag frame's table, and the bit
    // reservoir may leave the first frame after it silent.
    bool exact;
    // How far a sample after the seek may be from the whole file's decode, after the first
    // `settle` frames: the Opus decoder starts afresh 80 ms before the place and converges on
    // the whole decode's samples within a quarter of a second.
    int within;
    int settle;
  } cases[] = {
      {"mp3.bin", SourceFormat::MPEG, 44100, false, 0, 0},
      {"flac.bin", SourceFormat::FLAC, 44100, true, 0, 0},
      {"vorbis.bin", SourceFormat::VORBIS, 44100, true, 0, 0},
      {"opus.bin", SourceFormat::OPUS, 48000, true, 2, 12000},
  };
  constexpr int SEEK = 40;  // frames of 1152 samples: a little over a second in
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    const std::vector<uint8_t> whole = DecodeWithTool(path);
    const int64_t samples = static_cast<int64_t>(whole.size()) / 4;
    ASSERT_EQ(samples, 3 * c.rate) << "the decode holds the tone, no more, no less";

    // The facts, from the content alone.
    ResetEngineForTest();
    {
      PlaybackState track;
      track.decoder = std::make_unique<DecoderState>();
      std::string error;
      std::unique_ptr<TrackSource> source = OpenTrackSource(track, path, &error);
      ASSERT_NE(source, nullptr) << error;
      const TrackFacts& f = source->Facts();
      EXPECT_EQ(f.format, c.format);
      EXPECT_EQ(f.rate, c.rate);
      EXPECT_EQ(f.outChannels, 2);
      EXPECT_EQ(f.lengthSeconds, 3);
      EXPECT_NEAR(f.totalFrames, samples / 1152, 2);
      EXPECT_EQ(source->Error(), "");
    }

    // Played: seek before the clock moves (nothing has been heard), then to the end.
    ResetEngineForTest(true);
    SimAudioCapture(1 << 23);
    settings.volume.Set(255);
    PlayEntry(path);
    ASSERT_TRUE(PlaybackPlaying());
    EXPECT_EQ(PlaybackLengthSeconds(), 3);
    RequestSeek(SEEK);
    ASSERT_TRUE(WaitFor([] { return PlaybackSeekRequest() < 0; }, 10000));
    // The simulated device's clock reads 200 ms ahead after a reset.
    // (An MP3's clock restarts at the slider's share of its length in whole seconds.)
    EXPECT_NEAR(GetOutputTime(), static_cast<int>(int64_t{SEEK} * 1152 * 1000 / c.rate) + 200,
                c.exact ? 0 : 20);
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 30000, 20));
    Stop();  // the output plays out what it holds
    ASSERT_TRUE(WaitFor([] { return SimAudioGetStats().openDevices == 0; }, 30000, 20));
    const std::vector<uint8_t> played = SimAudioPlayed();
    const size_t from = static_cast<size_t>(SEEK) * 1152 * 4;
    ASSERT_LT(from, whole.size());
    if (c.exact) {
      EXPECT_EQ(played.size(), whole.size() - from);
      int most = 0;
      for (size_t i = size_t{4} * c.settle; i + 1 < played.size() && from + i + 1 < whole.size();
           i += 2) {
        const int a = static_cast<int16_t>(played[i] | played[i + 1] << 8);
        const int b = static_cast<int16_t>(whole[from + i] | whole[from + i + 1] << 8);
        most = std::max(most, std::abs(a - b));
      }
      EXPECT_LE(most, c.within) << "the samples from the asked frame to the end";
    } else {
      // Near the asked place (the tag frame's table holds a byte per hundredth of the file), and
      // from there on sample for sample the same, but for the frames at either end: the first
      // after a seek may lack its reservoir, and the trim of the last counts frames from the
      // asked one.
      const size_t frame = 1152 * 4;
      ASSERT_GT(played.size(), 8 * frame);
      const std::vector<uint8_t> middle(played.begin() + 2 * frame, played.end() - 2 * frame);
      const auto at = std::search(whole.begin(), whole.end(), middle.begin(), middle.end());
      ASSERT_NE(at, whole.end()) << "not a continuous stretch of the file's samples";
      const auto start = static_cast<int64_t>(at - whole.begin()) - static_cast<int64_t>(2 * frame);
      EXPECT_NEAR(start, static_cast<int64_t>(from), 4 * frame);
      EXPECT_NEAR(static_cast<double>(played.size()), static_cast<double>(whole.size()) - start,
                  frame);
    }

    // A seek past the end ends the track.
    ResetEngineForTest(true);
    PlayEntry(path);
    ASSERT_TRUE(PlaybackPlaying());
    RequestSeek(PlaybackTotalFrames() + 5);
    EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 10000));
    Stop();
  }
}

// A library's source opened by a caller that already holds it (as a stream of the same formats
// does) plays the same way: its facts come from the source, and what is not a library's format
// is not taken for one.
TEST_F(TrackSources, TheLibrarySourceTakesAnOpenSourceAndTheFactoryChoosesByContent) {
  PlaybackState track;
  track.decoder = std::make_unique<DecoderState>();
  std::string error;
  std::unique_ptr<PcmSource> pcm = OpenPcmSource(dir + "/opus.bin", &error);
  ASSERT_NE(pcm, nullptr) << error;
  const int64_t frames = pcm->Facts().totalFrames;
  std::unique_ptr<TrackSource> source = MakeLibraryTrackSource(track, std::move(pcm), "opus.bin");
  EXPECT_EQ(source->Facts().format, SourceFormat::OPUS);
  EXPECT_EQ(source->Facts().totalFrames, frames / 1152);
  EXPECT_EQ(source->Seek(static_cast<int>(frames / 1152) + 1), -1) << "past the end";
  EXPECT_EQ(source->Seek(10), 10 * 1152 * 1000 / 48000);

  // Text that is no audio at all is refused by the MPEG walk, with its message.
  const std::string text = dir + "/notes.flac";
  WriteWholeFile(text, std::vector<uint8_t>(5000, 'x'));
  PlaybackState other;
  other.decoder = std::make_unique<DecoderState>();
  EXPECT_EQ(OpenTrackSource(other, text, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace plovex
