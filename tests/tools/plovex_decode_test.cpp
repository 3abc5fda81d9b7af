// plovex-decode run as a program: output formats, refusals and unreadable input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plovex {
namespace {

namespace fs = std::filesystem;

const std::string TOOL = PLOVEX_BINARY_DIR "/tools/plovex-decode";

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct ToolRun {
  int status;
  std::string err;
};

ToolRun RunTool(const std::string& args, const fs::path& dir) {
  const fs::path errFile = dir / "stderr.txt";
  const std::string cmd = "'" + TOOL + "' " + args + " 2>'" + errFile.string() + "'";
  const int raw = std::system(cmd.c_str());
  const std::vector<uint8_t> err = Slurp(errFile);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

class PlovexDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(TOOL)) GTEST_SKIP() << "plovex-decode not built";
    dir = fs::temp_directory_path() / ("plovex-decode-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(PlovexDecode, WavRawAndStandardOutputAgree) {
  const fs::path input = fs::path(PLOVEX_VECTORS_DIR) / "l2-fl13.bit";  // 32 kHz, one channel
  if (!fs::exists(input)) GTEST_SKIP() << "no conformance streams in " << PLOVEX_VECTORS_DIR;
  const std::string in = "'" + input.string() + "'";
  ASSERT_EQ(RunTool(in + " '" + (dir / "out.wav").string() + "'", dir).status, 0);
  ASSERT_EQ(RunTool("--raw " + in + " '" + (dir / "out.raw").string() + "'", dir).status, 0);
  ASSERT_EQ(RunTool(in + " - >'" + (dir / "pipe.wav").string() + "'", dir).status, 0);

  const std::vector<uint8_t> wav = Slurp(dir / "out.wav");
  const std::vector<uint8_t> raw = Slurp(dir / "out.raw");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);      // channels
  EXPECT_EQ(Le(wav, 24, 4), 32000u);  // rate
  EXPECT_EQ(Le(wav, 28, 4), 64000u);  // bytes per second
  EXPECT_EQ(Le(wav, 32, 2), 2u);
  EXPECT_EQ(Le(wav, 34, 2), 16u);
  EXPECT_EQ(Le(wav, 40, 4), raw.size());
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), wav.begin() + 44));
  EXPECT_EQ(Slurp(dir / "pipe.wav"), wav);
  EXPECT_EQ(raw.size(), 49u * 1152 * 2);

  // Half rate: half the samples at half the rate.
  ASSERT_EQ(RunTool("--half " + in + " '" + (dir / "half.wav").string() + "'", dir).status, 0);
  const std::vector<uint8_t> half = Slurp(dir / "half.wav");
  EXPECT_EQ(Le(half, 24, 4), 16000u);
  EXPECT_EQ(half.size() - 44, raw.size() / 2);
}

// A file that opens with a tag larger than the opening search can cross (a cover picture of
// 700,000 bytes, full of sync lookalikes) decodes to the same samples as its bare audio.
TEST_F(PlovexDecode, AudioBeginsAfterTheLeadingTags) {
  const fs::path input = fs::path(PLOVEX_VECTORS_DIR) / "l2-fl13.bit";
  if (!fs::exists(input)) GTEST_SKIP() << "no conformance streams in " << PLOVEX_VECTORS_DIR;
  const std::vector<uint8_t> audio = Slurp(input);
  constexpr uint32_t BODY = 700000;
  std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0};
  for (int s = 21; s >= 0; s -= 7) tagged.push_back(static_cast<uint8_t>((BODY >> s) & 0x7F));
  for (uint32_t i = 0; i < BODY; ++i) tagged.push_back(i % 7 == 0 ? 0xFF : i % 7 == 1 ? 0xE1 : 0);
  tagged.insert(tagged.end(), audio.begin(), audio.end());
  std::ofstream(dir / "tagged.mp2", std::ios::binary)
      .write(reinterpret_cast<const char*>(tagged.data()),
             static_cast<std::streamsize>(tagged.size()));

  const std::string bare = "--raw '" + input.string() + "' '" + (dir / "bare.raw").string() + "'";
  ASSERT_EQ(RunTool(bare, dir).status, 0);
  const ToolRun r = RunTool(
      "--raw '" + (dir / "tagged.mp2").string() + "' '" + (dir / "tagged.raw").string() + "'", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(dir / "tagged.raw"), Slurp(dir / "bare.raw"));
}

TEST_F(PlovexDecode, RefusalsAndUnreadableInput) {
  const fs::path vectors = PLOVEX_VECTORS_DIR;
  if (fs::exists(vectors / "l1-fl1.bit")) {
    const ToolRun r = RunTool(
        "'" + (vectors / "l1-fl1.bit").string() + "' '" + (dir / "x.wav").string() + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: layer 1 MPEG files not supported"), std::string::npos) << r.err;
  }
  {
    std::ofstream(dir / "junk.mp3") << std::string(5000, 'x');
    const ToolRun r =
        RunTool("'" + (dir / "junk.mp3").string() + "' '" + (dir / "x.wav").string() + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: not a valid MPEG file"), std::string::npos) << r.err;
  }
  {
    const fs::path missing = dir / "no such file.mp3";
    const ToolRun r = RunTool("'" + missing.string() + "' '" + (dir / "x.wav").string() + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunTool("only-one-name", dir).status, 2);
}

// A FIFO as the input is refused at once (nobody writes to it) with a reason that says so; an
// output that cannot be written in full leaves no file behind, and /dev/full as the output (a
// device) is reported and left alone.
TEST_F(PlovexDecode, SpecialFilesAndWriteFailures) {
  const fs::path fifo = dir / "pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ToolRun r = RunTool("'" + fifo.string() + "' '" + (dir / "x.wav").string() + "'", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + fifo.string() + ": not a regular file"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "x.wav"));

  const fs::path input = fs::path(PLOVEX_VECTORS_DIR) / "l3-he_44khz.bit";
  if (!fs::exists(input)) GTEST_SKIP() << "no conformance streams in " << PLOVEX_VECTORS_DIR;
  r = RunTool("'" + input.string() + "' /dev/full", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists("/dev/full"));
  // A full file system: a tmpfs of 64 KB, where the output does not fit.
  const fs::path small = dir / "small";
  fs::create_directory(small);
  if (std::system(
          ("mount -t tmpfs -o size=64k tmpfs '" + small.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  r = RunTool("'" + input.string() + "' '" + (small / "out.wav").string() + "'", dir);
  const bool leftBehind = fs::exists(small / "out.wav");
  std::system(("umount '" + small.string() + "'").c_str());
  EXPECT_FALSE(leftBehind) << "the short file is removed";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

std::vector<int16_t> Samples(const fs::path& raw) {
  const std::vector<uint8_t> b = Slurp(raw);
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return s;
}

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Two halves of one tone, each encoded by lame: decoded one after the other they give the tone's
// length and join as mpg123 --gapless joins them (the two decoders round differently, by at most
// one), with no gap where they meet. --no-gapless keeps the encoder's frames whole.
TEST_F(PlovexDecode, LameHalvesJoinWithoutAGapAsMpg123Joins) {
  if (!Have("sox") || !Have("lame") || !Have("mpg123"))
    GTEST_SKIP() << "sox, lame and mpg123 are needed";
  const std::string d = dir.string();
  constexpr int HALF = 132300;  // 3 s at 44.1 kHz
  const std::string make =
      "cd '" + d + "' && sox -q -r 44100 -c 2 -n -b 16 whole.wav synth 6 sine 440 vol 0.5 && " +
      "sox whole.wav h1.wav trim 0 132300s && sox whole.wav h2.wav trim 132300s && " +
      "sox whole.wav -t raw whole.raw && lame --quiet h1.wav h1.mp3 && lame --quiet h2.wav h2.mp3 "
      "&& " +
      "mpg123 -q --gapless -s h1.mp3 h2.mp3 > mpg123.raw";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::vector<int16_t> ours;
  for (const char* half : {"h1", "h2"}) {
    const std::string name = (dir / half).string();
    const ToolRun r = RunTool("--raw '" + name + ".mp3' '" + name + ".raw'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int16_t> s = Samples(dir / (std::string(half) + ".raw"));
    EXPECT_EQ(s.size(), size_t(2 * HALF)) << half;
    ours.insert(ours.end(), s.begin(), s.end());
  }
  const std::vector<int16_t> reference = Samples(dir / "mpg123.raw");
  ASSERT_EQ(ours.size(), reference.size());
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ours[i] - reference[i]));
  EXPECT_LE(worst, 1);
  // Around the join the decoded tone follows the source as closely as elsewhere: a gap or a
  // repeat there would be off by the tone's whole amplitude.
  const std::vector<int16_t> source = Samples(dir / "whole.raw");
  ASSERT_EQ(source.size(), ours.size());
  int nearJoin = 0;
  for (size_t i = 2 * (HALF - 2000); i < 2 * (HALF + 2000); ++i)
    nearJoin = std::max(nearJoin, std::abs(ours[i] - source[i]));
  EXPECT_LT(nearJoin, 1500);

  const ToolRun r = RunTool("--raw --no-gapless '" + d + "/h1.mp3' '" + d + "/n1.raw'", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Samples(dir / "n1.raw").size(), size_t(2 * 116 * 1152));
}

// ReplayGain through plovex-decode on a lame file: the gain lame measured (it prints it, and
// writes it in its tag frame with the peak under --replaygain-accurate), then TXXX frames written
// by mutagen's mid3v2. Each decode is the plain decode scaled by the gain's factor, lowered by the
// peak where the factor would take it past full scale; 0 dB leaves every byte as it was.
TEST_F(PlovexDecode, ReplayGainScalesByTheGainAndRespectsThePeak) {
  if (!Have("sox") || !Have("lame") || !Have("mid3v2"))
    GTEST_SKIP() << "sox, lame and mid3v2 (python3-mutagen) are needed";
  const std::string d = dir.string();
  const std::string make =
      "cd '" + d +
      "' && sox -q -D -r 44100 -c 2 -n -b 16 t.wav synth 2 sine 440 vol 0.5 && "
      "lame --replaygain-accurate -b 128 t.wav t.mp3 > lame.txt 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::vector<uint8_t> said = Slurp(dir / "lame.txt");
  const std::string text(said.begin(), said.end());
  const size_t at = text.find("ReplayGain: ");
  ASSERT_NE(at, std::string::npos) << text;
  const double lameGain = std::stod(text.substr(at + 12));
  ASSERT_LT(lameGain, -1.0);  // a loud tone: played quieter
  ASSERT_EQ(RunTool("--raw '" + d + "/t.mp3' '" + d + "/plain.raw'", dir).status, 0);
  const std::vector<int16_t> plain = Samples(dir / "plain.raw");
  int peak = 0;
  for (int16_t v : plain) peak = std::max(peak, std::abs(int{v}));
  struct Case {
    const char* what;
    const char* frames;  // mid3v2 options; "" keeps the file without an ID3v2 tag
    const char* mode;
    double factor;  // 0: the peak's limit, full scale over the tone's loudest sample
  } cases[] = {
      {"the encoder's own measurement", "", "track", std::pow(10.0, lameGain / 20)},
      {"the encoder's, asked for the album's", "", "album", std::pow(10.0, lameGain / 20)},
      {"TXXX track -6.02 dB", "--TXXX 'REPLAYGAIN_TRACK_GAIN:-6.02 dB'", "track",
       std::pow(10.0, -6.02 / 20)},
      {"TXXX album +3 dB, under the encoder's peak", "--TXXX 'REPLAYGAIN_ALBUM_GAIN:+3.00 dB'",
       "album", std::pow(10.0, 3.0 / 20)},
      {"TXXX +12 dB, held by the encoder's peak", "--TXXX 'REPLAYGAIN_TRACK_GAIN:+12.00 dB'",
       "track", 0},
      {"TXXX +12 dB, held by the tag's peak 0.8",
       "--TXXX 'REPLAYGAIN_TRACK_GAIN:+12.00 dB' --TXXX 'REPLAYGAIN_TRACK_PEAK:0.8'", "track",
       1.25},
      {"TXXX 0 dB", "--TXXX 'REPLAYGAIN_TRACK_GAIN:0.00 dB'", "track", 1.0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mp3 = d + "/c" + std::to_string(++n) + ".mp3";
    ASSERT_EQ(std::system(("cp '" + d + "/t.mp3' '" + mp3 + "'").c_str()), 0);
    if (*c.frames) {
      ASSERT_EQ(
          std::system(("mid3v2 " + std::string(c.frames) + " '" + mp3 + "' >/dev/null").c_str()),
          0);
    }
    const std::string raw = mp3 + ".raw";
    const ToolRun r =
        RunTool("--raw --replaygain " + std::string(c.mode) + " '" + mp3 + "' '" + raw + "'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int16_t> got = Samples(raw);
    ASSERT_EQ(got.size(), plain.size());
    if (c.factor == 1.0) {
      EXPECT_EQ(got, plain);
      continue;
    }
    const double factor = c.factor > 0 ? c.factor : 32767.0 / peak;
    double worst = 0;
    int loudest = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      worst = std::max(worst, std::abs(got[i] - plain[i] * factor));
      loudest = std::max(loudest, std::abs(int{got[i]}));
    }
    // The plain decode's rounding, scaled, and the scaled decode's own (a gain off by 0.1 dB
    // would be off by about 200 at the tone's peak).
    EXPECT_LE(worst, c.factor > 0 ? 1.0 + 0.5 * factor : 0.01 * 32767) << factor;
    EXPECT_LE(loudest, 32768);  // full scale below zero is -32768
  }
}

// FLAC, Ogg Vorbis and Ogg Opus by their content, whatever their name: a 16-bit FLAC gives its
// source's samples exactly; the options shape them as they shape MPEG audio (mono averages the
// sides, half rate halves the frames); ReplayGain comes from the comments (an Opus R128 gain is
// 5 dB below the ReplayGain it stands for).
TEST_F(PlovexDecode, FlacVorbisAndOpusByContentWithTheSameOptions) {
  if (!Have("sox") || !Have("flac") || !Have("oggenc") || !Have("opusenc") || !Have("metaflac"))
    GTEST_SKIP() << "sox, flac, oggenc and opusenc are needed";
  const std::string d = dir.string();
  const std::string make =
      "cd '" + d +
      "' && sox -q -D -r 48000 -c 2 -n -b 16 t.wav synth 1 sine 440 sine 660 vol 0.3 && "
      "flac -s -o t.flac t.wav && cp t.flac flac_named.mp3 && oggenc -Q -o t.ogg t.wav && "
      "opusenc --quiet t.wav t.opus && opusenc --quiet --comment R128_TRACK_GAIN=-1536 t.wav "
      "r128.opus && cp t.flac gain.flac && metaflac --set-tag=REPLAYGAIN_TRACK_GAIN=-6.02 "
      "gain.flac";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::vector<uint8_t> source = Slurp(dir / "t.wav");
  for (const char* name : {"t.flac", "flac_named.mp3"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(RunTool("'" + d + "/" + name + "' '" + d + "/out.wav'", dir).status, 0);
    const std::vector<uint8_t> got = Slurp(dir / "out.wav");
    ASSERT_EQ(got.size(), source.size());
    EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), source.begin() + 44));
  }
  const std::vector<int16_t> plain = [&] {
    EXPECT_EQ(RunTool("--raw '" + d + "/t.flac' '" + d + "/p.raw'", dir).status, 0);
    return Samples(dir / "p.raw");
  }();
  struct Case {
    const char* input;
    const char* options;
    size_t samples;  // expected count
  } cases[] = {{"t.ogg", "", 96000},
               {"t.opus", "", 96000},
               {"t.flac", "--mono", 48000},
               {"t.opus", "--half --mono", 24000},
               {"t.ogg", "--reverse --hq --no-gapless", 96000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.options);
    const ToolRun r = RunTool(
        std::string("--raw ") + c.options + " '" + d + "/" + c.input + "' '" + d + "/o.raw'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Samples(dir / "o.raw").size(), c.samples);
  }
  ASSERT_EQ(RunTool("--raw --mono '" + d + "/t.flac' '" + d + "/m.raw'", dir).status, 0);
  const std::vector<int16_t> mono = Samples(dir / "m.raw");
  for (size_t f = 0; f < mono.size(); f += 997)
    EXPECT_LE(std::abs(mono[f] - (plain[2 * f] + plain[2 * f + 1]) / 2.0), 0.5);
  // Gains: -6.02 dB in a FLAC comment, R128 -6 dB (-1536 / 256) read as -1 dB.
  struct Gain {
    const char* input;
    const char* plainInput;
    double factor;
  } gains[] = {{"gain.flac", "t.flac", std::pow(10.0, -6.02 / 20)},
               {"r128.opus", "t.opus", std::pow(10.0, -1.0 / 20)}};
  for (const Gain& g : gains) {
    SCOPED_TRACE(g.input);
    ASSERT_EQ(RunTool("--raw '" + d + "/" + g.plainInput + "' '" + d + "/a.raw'", dir).status, 0);
    ASSERT_EQ(RunTool("--raw --replaygain track '" + d + "/" + g.input + "' '" + d + "/b.raw'", dir)
                  .status,
              0);
    const std::vector<int16_t> a = Samples(dir / "a.raw"), b = Samples(dir / "b.raw");
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(b[i] - a[i] * g.factor));
    EXPECT_LE(worst, 1.5);
  }
  // Bad input: a message and a failure, never a crash.
  ASSERT_EQ(std::system(("head -c 20 '" + d + "/t.flac' > '" + d + "/cut.flac'").c_str()), 0);
  const ToolRun bad = RunTool("'" + d + "/cut.flac' '" + d + "/x.wav'", dir);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("FLAC"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace plovex
