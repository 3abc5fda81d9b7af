// Played end to end in WAV mode, every conformance stream the player accepts gives the samples
// plovex-decode gives for the same file; the refused ones show their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/wav_writer.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/decoder/encoded_files.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

// Plays file to the WAV writer and returns the WAV file's bytes.
std::vector<uint8_t> PlayToWav(const std::string& file, std::string* wavPath) {
  // The wait below ends as soon as the count of end-of-track posts is above zero, so it means
  // something only if the count starts at zero. The reset therefore comes first, and the settings
  // come after it and before PlayEntry().
  ResetEngineForTest();
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  const std::string dir = TestTempDir() + "/wav/";
  fs::create_directories(dir);
  SetSettingsText(settings.wavOutputDir, dir);
  PlayEntry(file);
  EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000)) << file;
  // The WAV file is named after the title the shell shows, so the title is taken while the track
  // is still current. The bytes are read only after Stop(), since the callers compare the header's
  // length with the finished file.
  const std::string title = CurrentShellTexts().currentTitle;
  Stop();
  *wavPath = WavFilePath(title, dir);
  return ReadWholeFile(*wavPath);
}

// The conformance streams in name order. With ec passed, a directory that can't be opened gives an
// iterator already at its end, so the result is empty and the caller skips its test instead of
// meeting an exception.
std::vector<std::string> Vectors() {
  std::vector<std::string> v;
  const fs::path dir(PLOVEX_VECTORS_DIR);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".bit") v.push_back(e.path().string());
  }
  // Directory iteration has no defined order; sorting makes runs and their failure messages
  // comparable.
  std::sort(v.begin(), v.end());
  return v;
}

// WAV names from titles: the number padded, the first point made '-', every character with a
// meaning in paths or shells made '_', before the first point as well as after it.
TEST(PlaybackWav, FileNamesFromTitlesStayInTheOutputDirectory) {
  // In the title that begins with two points, the first point becomes the '-' with a 0 put before
  // it, and the next five characters, "./../", become five underscores. The title without a point
  // gets neither number nor '-', only its slash is replaced.
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"3. Ab/Cd - E.F.G.", "03- Ab_Cd - E_F_G_"}, {"12. a*b?c", "12- a_b_c"},
      {"../../etc/x. y", "0-_____etc_x_ y"},       {"a/b/c. d", "a_b_c- d"},
      {"no point /at all", "no point _at all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WavBaseName(c.title), c.name) << c.title;
    EXPECT_EQ(WavFilePath(c.title, "/out/"), std::string("/out/") + c.name + ".wav") << c.title;
  }
}

TEST(PlaybackWav, EveryAcceptedVectorGivesThePlovexDecodeSamples) {
  const auto vectors = Vectors();
  if (vectors.empty()) GTEST_SKIP() << "no conformance vectors at " << PLOVEX_VECTORS_DIR;
  if (!fs::exists(std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode"))
    GTEST_SKIP() << "no plovex-decode";
  for (const auto& file : vectors) {
    const std::string name = fs::path(file).filename().string();
    std::string wav;
    // These two streams are refused, so there is no WAV file to compare. The checks follow
    // PlayEntry() without a wait: the message box and the post that moves the playlist on must
    // both have happened by the time it returns.
    if (name == "l1-fl1.bit" || name == "l3-he_free.bit") {
      ResetEngineForTest();
      settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
      SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
      PlayEntry(file);
      const auto rec = HeadlessSnapshot();
      // An ASSERT and not an EXPECT, because boxes[0] is read next and would be out of range if no
      // box was shown.
      ASSERT_EQ(rec.boxes.size(), 1u) << name;
      EXPECT_EQ(rec.boxes[0].text, name == "l1-fl1.bit"
                                       ? "Error: layer 1 MPEG files not supported"
                                       : "Error: freeform MPEG files not supported");
      EXPECT_EQ(rec.boxes[0].caption, "Error");
      EXPECT_EQ(rec.endOfTrackPosts, 1) << "a refused entry moves on to the next";
      EXPECT_FALSE(PlaybackPlaying());
      continue;
    }
    const std::vector<uint8_t> bytes = PlayToWav(file, &wav);
    const std::vector<uint8_t> want = DecodeWithTool(file, "");
    // The lower bound keeps a tool that failed and gave next to nothing from matching a player
    // that did the same.
    ASSERT_GT(want.size(), 10000u) << name;
    // Header bytes up to offset 43 are indexed below, so a shorter file has to end the test here.
    ASSERT_GE(bytes.size(), 44u) << name;
    // The playlist number 1 padded to two digits, with the point after it made '-'.
    EXPECT_EQ(fs::path(wav).filename().string().substr(0, 4), "01- ") << wav;
    uint8_t header[44];
    const auto& first = Playback();
    (void)first;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The data length is stored low byte first at offset 40. The top byte is cast before the shift
    // because a value of 0x80 or more would otherwise reach the sign bit of an int. A file of 1044
    // bytes has to say 1000 here.
    const uint32_t dataLength =
        bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<uint32_t>(bytes[43]) << 24;
    EXPECT_EQ(dataLength, bytes.size() - 44) << name;
    // Channels and rate are low byte first too, and their upper bytes are left out as zero: one
    // byte is enough for the channel count and three for the rate. 44100 is stored as 44 AC 00 in
    // hex, and 0x44 + 0xAC * 256 gives 44100 again.
    const int channels = bytes[22];
    const uint32_t rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16;
    // Channels and rate come from the file itself, so the comparison shows that all the other
    // header bytes agree with them. The size handed over is that of the whole file, header
    // included, not the data length.
    WavHeader(header, static_cast<uint32_t>(bytes.size()), static_cast<int>(rate), channels, 16);
    EXPECT_TRUE(std::equal(header, header + 44, bytes.begin())) << name;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), want) << name;
  }
}

TEST(PlaybackWav, EqualizerChangesTheSamplesOnlyWhenOn) {
  const std::string file = std::string(PLOVEX_VECTORS_DIR) + "/l2-fl10.bit";
  if (!fs::exists(file)) GTEST_SKIP() << "no conformance vectors";
  const std::vector<uint8_t> want = DecodeWithTool(file, "");
  // The loop counter is the setting itself: pass 0 has the equalizer off and must give the tool's
  // samples, pass 1 has it on and must differ from them in at least one byte.
  for (int on = 0; on < 2; ++on) {
    std::string wav;
    ResetEngineForTest();
    settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
    SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
    settings.eqOn.Set(on);
    // The bands get the same value in both passes, so eqOn is the only thing that differs between
    // them. The test counts on bands at 0 having an effect once the equalizer is on.
    for (auto& b : settings.eqBands) b.Set(0);
    PlayEntry(file);
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
    wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
    Stop();
    const auto bytes = ReadWholeFile(wav);
    // The sizes have to agree before the next line, which reads want.size() bytes from offset 44
    // without looking for the end of the file.
    ASSERT_EQ(bytes.size(), 44 + want.size());
    EXPECT_EQ(std::equal(want.begin(), want.end(), bytes.begin() + 44), on == 0) << on;
  }
}

TEST(PlaybackWav, ChangingBitrateRefreshesTheKbpsDisplay) {
  const std::string file = std::string(PLOVEX_VECTORS_DIR) + "/M2L3_bitrate_22_all.bit";
  if (!fs::exists(file)) GTEST_SKIP() << "no conformance vectors";
  std::string wav;
  PlayToWav(file, &wav);
  std::vector<int> shown = HeadlessSnapshot().kbpsShown;
  // std::unique drops only repeats that stand next to each other, so this counts changes of the
  // display: 128, 128, 160, 128 becomes 128, 160, 128 and counts as three.
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  EXPECT_GE(shown.size(), 8u) << "every bitrate of the stream was shown";
}

TEST(PlaybackWav, EightBitOutputIsTheHighByteWithItsTopBitFlipped) {
  const std::string file = std::string(PLOVEX_VECTORS_DIR) + "/l3-he_48khz.bit";
  if (!fs::exists(file)) GTEST_SKIP() << "no conformance vectors";
  const std::vector<uint8_t> want16 = DecodeWithTool(file, "");
  ASSERT_GT(want16.size(), 10000u);
  ResetEngineForTest();
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  settings.output8Bit.Set(1);
  SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
  PlayEntry(file);
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
  const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
  Stop();
  const auto bytes = ReadWholeFile(wav);
  // One byte per sample instead of two, so the data is half as long while the header keeps its 44
  // bytes.
  ASSERT_EQ(bytes.size(), 44 + want16.size() / 2);
  EXPECT_EQ(bytes[34], 8);  // bits per sample
  for (size_t i = 0; i < want16.size() / 2; ++i) {
    // The high byte of a little-endian sample is the second one, at 2 * i + 1. Flipping its top
    // bit turns signed into the unsigned form that 8-bit WAV uses: sample 0 becomes 0x80, -32768
    // becomes 0x00 and 32767 becomes 0xFF. The low byte is dropped without rounding, so -1
    // (0xFFFF) gives 0x7F.
    ASSERT_EQ(bytes[44 + i], static_cast<uint8_t>(want16[2 * i + 1] ^ 0x80)) << i;
  }
}

// Two halves of one tone encoded by lame, played one after the other to the WAV writer: with
// gapless playback (the default) the two files hold exactly the halves' samples, which add up to
// the source's length, and they are plovex-decode's; with it off every frame is written whole.
TEST(PlaybackWav, LameHalvesGiveFilesThatAddUpToTheSource) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  const std::string dir = TestTempDir() + "/halves";
  fs::create_directories(dir);
  // Six seconds at 44100 Hz are 264600 samples per channel, cut at 132300 so that both halves are
  // equally long. The steps are joined with &&, so a failure of any of them shows in the exit
  // status checked below.
  const std::string make =
      "cd '" + dir +
      "' && sox -q -r 44100 -c 2 -n -b 16 whole.wav synth 6 sine 440 vol "
      "0.5 && sox whole.wav h1.wav trim 0 132300s && sox whole.wav h2.wav "
      "trim 132300s && lame --quiet h1.wav h1.mp3 && lame --quiet h2.wav h2.mp3";
  ASSERT_EQ(std::system(make.c_str()), 0);
  for (const int gapless : {1, 0}) {
    size_t total = 0;
    for (const char* half : {"h1", "h2"}) {
      const std::string mp3 = dir + "/" + half + ".mp3";
      std::string wavPath;
      ResetEngineForTest();
      settings.gapless.Set(static_cast<uint8_t>(gapless));
      settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
      SetSettingsText(settings.wavOutputDir, dir + "/");
      PlayEntry(mp3);
      ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000)) << mp3;
      const std::string title = CurrentShellTexts().currentTitle;
      Stop();
      const std::vector<uint8_t> wav = ReadWholeFile(WavFilePath(title, dir + "/"));
      ASSERT_GT(wav.size(), 44u);
      const std::vector<uint8_t> data(wav.begin() + 44, wav.end());
      // Four bytes are one 16-bit sample for each of two channels. Gapless output is 132300 * 4 =
      // 529200 bytes; without it, 116 whole frames of 1152 samples give 133632 * 4 = 534528, which
      // is 1332 samples more than went into the encoder.
      EXPECT_EQ(data.size(), size_t(gapless ? 132300 : 116 * 1152) * 4) << half;
      EXPECT_EQ(data, DecodeWithTool(mp3, gapless ? "" : "--no-gapless")) << half;
      total += data.size() / 4;
    }
    // Only the gapless lengths add up to the source: 2 * 132300 = 264600. With whole frames the
    // padding of both halves would be counted as well.
    if (gapless) {
      EXPECT_EQ(total, 264600u);
    }
  }
}

// Reads the data after the 44-byte header as little-endian 16-bit samples, channels still
// interleaved. The cast brings back the sign, so the bytes 00 80 give -32768. An odd byte at the
// end is ignored.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav) {
  std::vector<int16_t> s;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    s.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
  return s;
}

// The ReplayGain modes as the player applies them, through the WAV writer: a file of album "X"
// whose tag gives a track gain of -6 dB and an album gain of -12 dB, between neighbours of the
// same or of another album. Each output is the plain one scaled by the chosen factor; with the
// equalizer on the factor rides on its preamplifier.
TEST(PlaybackWav, ReplayGainModesChooseTheGainAndScaleBy) {
  if (!testing::HaveEncoders() || std::system("command -v mid3v2 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sox, lame and mid3v2 (python3-mutagen) are needed";
  const std::string dir = TestTempDir() + "/gains";
  fs::create_directories(dir);
  // The two neighbours are copied before t.mp3 is tagged, so they carry an album name but no
  // gains. lame is told not to write gains of its own, which leaves the two TXXX values as the
  // only ones.
  const std::string make =
      "cd '" + dir +
      "' && sox -q -D -r 44100 -c 2 -n -b 16 t.wav synth 1 sine 440 vol 0.5 && lame --quiet "
      "-b 128 --noreplaygain t.wav t.mp3 && cp t.mp3 same.mp3 && cp t.mp3 other.mp3 && "
      "mid3v2 -A X --TXXX 'REPLAYGAIN_TRACK_GAIN:-6.00 dB' --TXXX "
      "'REPLAYGAIN_ALBUM_GAIN:-12.00 dB' t.mp3 >/dev/null && mid3v2 -A X same.mp3 >/dev/null && "
      "mid3v2 -A Y other.mp3 >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Decibels to amplitude: -6 dB gives about 0.501 and -12 dB about 0.251. In the row with 6 dB of
  // pre-amplification the two gains cancel, so its factor is exactly 1.
  const double track = std::pow(10.0, -6.0 / 20), album = std::pow(10.0, -12.0 / 20);
  struct Case {
    const char* what;
    uint8_t mode;
    const char* before;  // the entries around the file ("" none)
    const char* after;
    int preamp;
    bool eq;
    double factor;
  } cases[] = {
      {"off", REPLAYGAIN_OFF, "", "", 0, false, 1.0},
      {"track", REPLAYGAIN_TRACK, "", "", 0, false, track},
      {"album", REPLAYGAIN_ALBUM, "", "", 0, false, album},
      {"track with +6 dB of pre-amplification", REPLAYGAIN_TRACK, "", "", 6, false, 1.0},
      {"auto, the next entry of the same album", REPLAYGAIN_ALBUM_AUTO, "other", "same", 0, false,
       album},
      {"auto, the entry before of the same album", REPLAYGAIN_ALBUM_AUTO, "same", "", 0, false,
       album},
      {"auto, neighbours of another album", REPLAYGAIN_ALBUM_AUTO, "other", "other", 0, false,
       track},
      {"off, equalizer on", REPLAYGAIN_OFF, "", "", 0, true, 1.0},
      {"track, equalizer on", REPLAYGAIN_TRACK, "", "", 0, true, track},
  };
  // Filled by the rows with mode off and read by the rows after them. An off row must therefore
  // come before every other row with the same equalizer state, or that row is compared with an
  // empty vector.
  std::vector<int16_t> plain[2];  // without and with the equalizer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngineForTest();
    settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
    SetSettingsText(settings.wavOutputDir, dir + "/");
    settings.replayGainMode.Set(c.mode);
    settings.replayGainPreampDb.Set(static_cast<int8_t>(c.preamp));
    settings.eqOn.Set(c.eq ? 1 : 0);
    PlaylistClear();
    if (*c.before) PlaylistAppend(dir + "/" + c.before + ".mp3", "before", -1);
    PlaylistAppend(dir + "/t.mp3", "tagged", -1);
    if (*c.after) PlaylistAppend(dir + "/" + c.after + ".mp3", "after", -1);
    // The tagged file is the current entry in each row: index 1 when an entry was put before it,
    // otherwise 0.
    PlaylistSetCurrent(*c.before ? 1 : 0);
    Play();
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000));
    const std::string title = CurrentShellTexts().currentTitle;
    Stop();
    const std::vector<int16_t> got = WavSamples(ReadWholeFile(WavFilePath(title, dir + "/")));
    ASSERT_FALSE(got.empty());
    std::vector<int16_t>& base = plain[c.eq ? 1 : 0];
    if (c.mode == REPLAYGAIN_OFF) {
      base = got;
      if (!c.eq) {  // as plovex-decode decodes it, untouched
        const std::vector<uint8_t> raw = DecodeWithTool(dir + "/t.mp3");
        EXPECT_EQ(got.size() * 2, raw.size());
        EXPECT_EQ(0, std::memcmp(got.data(), raw.data(), std::min(raw.size(), got.size() * 2)));
      }
      continue;
    }
    ASSERT_EQ(got.size(), base.size());
    // An exact comparison is right here, because 1.0 stands in the table as a literal and is never
    // computed. Such a row must leave each sample as it was, with no rounding tolerance.
    if (c.factor == 1.0) {
      EXPECT_EQ(got, base);
      continue;
    }
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(got[i] - base[i] * c.factor));
    // The plain sample was itself rounded, by up to 0.5, and the factor scales that error; the
    // other 1.0 is for turning the scaled value back into an integer. For -6 dB the bound is about
    // 1.25, for -12 dB about 1.13.
    EXPECT_LE(worst, 1.0 + 0.5 * c.factor);
  }
}

}  // namespace
}  // namespace plovex
