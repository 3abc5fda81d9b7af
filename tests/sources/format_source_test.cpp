#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "sources/channel_mix.h"
#include "sources/pcm_source.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

using testing::HaveFormatTools;
using testing::MakeSignal;
using testing::ReadWav;
using testing::ScratchDir;
using testing::Shell;
using testing::WavSamples;

// Every frame of the source, rounded to 16 bits as the player does.
std::vector<int16_t> DecodeAll(PcmSource& source, int chunk = 576) {
  const int ch = source.Facts().channels;
  std::vector<float> f(static_cast<size_t>(chunk) * ch);
  std::vector<int16_t> out;
  for (int guard = 0; guard < 1000000; ++guard) {
    const int n = source.Read(f.data(), chunk);
    if (n <= 0) break;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) * ch);
    RoundToPcm16(f.data(), out.data() + at, static_cast<size_t>(n) * ch);
  }
  return out;
}

std::unique_ptr<PcmSource> Open(const std::string& path) {
  std::string error;
  auto s = OpenPcmSource(path, &error);
  EXPECT_TRUE(s) << path << ": " << error;
  return s;
}

class FormatSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFormatTools()) GTEST_SKIP() << "sox, flac, oggenc, oggdec, opusenc or opusdec missing";
    ASSERT_FALSE(dir_.path().empty());
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  ScratchDir dir_;
};

// A lossless file gives back its source's samples: 16 bits exactly, 24 bits rounded to the
// nearest 16-bit value (ties to even), mono and stereo, at the file's rate.
TEST_F(FormatSourceTest, FlacGivesItsSourceSamples) {
  struct Case {
    int rate, bits, channels;
  } cases[] = {{44100, 16, 2}, {48000, 16, 1}, {96000, 24, 2}};
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(c.rate) + "_" + std::to_string(c.bits) + "_" +
                             std::to_string(c.channels);
    SCOPED_TRACE(name);
    const std::string wav = MakeSignal(dir_.path(), name, c.rate, c.bits, c.channels);
    ASSERT_FALSE(wav.empty());
    ASSERT_TRUE(Shell("flac -s -f -o '" + Path(name + ".flac") + "' '" + wav + "'"));
    const WavSamples src = ReadWav(wav);
    auto source = Open(Path(name + ".flac"));
    ASSERT_TRUE(source);
    const SourceFacts& facts = source->Facts();
    EXPECT_EQ(facts.format, SourceFormat::FLAC);
    EXPECT_EQ(facts.rate, c.rate);
    EXPECT_EQ(facts.channels, c.channels);
    EXPECT_EQ(facts.bits, c.bits);
    EXPECT_EQ(facts.totalFrames, src.Frames());
    EXPECT_EQ(facts.md5.size(), 32u);
    const std::vector<int16_t> got = DecodeAll(*source);
    ASSERT_EQ(got.size(), src.samples.size());
    size_t wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      int32_t want = src.samples[i];
      if (c.bits == 24) {
        const float v = static_cast<float>(want) / 256.0f;
        want = static_cast<int32_t>(std::nearbyint(v));
        want = std::min(32767, want);
      }
      wrong += got[i] != want;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// The lossy formats decode as their own tools decode them (oggdec; opusdec without dither, at
// 48 kHz), within rounding, with the same number of frames (pre-skip and end trimmed alike). The
// signal keeps well below full scale: a lossy decode of noise overshoots its source, and past full
// scale opusdec bends the peaks softly where the player clips them as it clips MPEG audio.
TEST_F(FormatSourceTest, VorbisAndOpusMatchTheirReferenceDecoders) {
  struct Case {
    const char* name;
    int channels;
    const char* encode;  // %s the WAV, %o the encoded file
    const char* decode;  // %s the encoded file, %o the WAV
    SourceFormat format;
  } cases[] = {
      {"v2.ogg", 2, "oggenc -Q -q 4 -o %o %s", "oggdec -Q -b 16 -o %o %s", SourceFormat::VORBIS},
      {"v1.oga", 1, "oggenc -Q -q 2 -o %o %s", "oggdec -Q -b 16 -o %o %s", SourceFormat::VORBIS},
      {"o2.opus", 2, "opusenc --quiet --bitrate 96 %s %o",
       "opusdec --quiet --no-dither --rate 48000 %s %o", SourceFormat::OPUS},
      {"o1.opus", 1, "opusenc --quiet --bitrate 48 %s %o",
       "opusdec --quiet --no-dither --rate 48000 %s %o", SourceFormat::OPUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav =
        MakeSignal(dir_.path(), std::string("src") + c.name, 44100, 16, c.channels, 2.0, "0.2");
    ASSERT_FALSE(wav.empty());
    auto fill = [](std::string t, const std::string& s, const std::string& o) {
      t.replace(t.find("%s"), 2, "'" + s + "'");
      t.replace(t.find("%o"), 2, "'" + o + "'");
      return t;
    };
    const std::string encoded = Path(c.name);
    const std::string reference = encoded + ".ref.wav";
    ASSERT_TRUE(Shell(fill(c.encode, wav, encoded)));
    ASSERT_TRUE(Shell(fill(c.decode, encoded, reference)));
    const WavSamples ref = ReadWav(reference);
    ASSERT_EQ(ref.channels, c.channels);
    auto source = Open(encoded);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Facts().format, c.format);
    EXPECT_EQ(source->Facts().rate, ref.rate);
    EXPECT_EQ(source->Facts().channels, c.channels);
    EXPECT_EQ(source->Facts().totalFrames, ref.Frames());
    EXPECT_FALSE(source->Facts().encoder.empty());
    const std::vector<int16_t> got = DecodeAll(*source);
    ASSERT_EQ(got.size(), ref.samples.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(int{got[i]} - ref.samples[i]));
    EXPECT_LE(worst, 1);
  }
}

// The lag (in frames, within +-4096) at which `part` best matches `whole` from `at`, channel 0.
int64_t BestLag(const std::vector<int16_t>& whole, const std::vector<int16_t>& part, int ch,
                int64_t at) {
  int64_t best = INT64_MAX, bestLag = 0;
  const int64_t n = static_cast<int64_t>(part.size()) / ch;
  const int64_t frames = static_cast<int64_t>(whole.size()) / ch;
  for (int64_t lag = -4096; lag <= 4096; ++lag) {
    int64_t sum = 0;
    // Past the first 2048 frames, where a lossy decoder that has just seeked settles.
    for (int64_t i = 2048; i < std::min<int64_t>(n, 6144); ++i) {
      const int64_t j = at + lag + i;
      if (j < 0 || j >= frames) {
        sum += 1 << 20;
        continue;
      }
      sum += std::abs(int{part[i * ch]} - int{whole[j * ch]});
    }
    if (sum < best) best = sum, bestLag = lag;
  }
  return bestLag;
}

// A seek lands on the asked frame (within one coded frame): what follows matches the whole
// decode at that place; past the end it leaves nothing to read.
TEST_F(FormatSourceTest, SeekLandsOnTheAskedFrame) {
  const std::string wav = MakeSignal(dir_.path(), "seek", 44100, 16, 2, 3.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(Shell("flac -s -f -o '" + Path("s.flac") + "' '" + wav + "'"));
  ASSERT_TRUE(Shell("oggenc -Q -q 4 -o '" + Path("s.ogg") + "' '" + wav + "'"));
  ASSERT_TRUE(Shell("opusenc --quiet '" + wav + "' '" + Path("s.opus") + "'"));
  // One coded frame: FLAC's block (4096), Vorbis's long block (2048), Opus's 20 ms (960).
  const struct {
    const char* name;
    int64_t frame;
  } cases[] = {{"s.flac", 4096}, {"s.ogg", 2048}, {"s.opus", 960}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = Open(Path(c.name));
    ASSERT_TRUE(whole);
    const std::vector<int16_t> all = DecodeAll(*whole);
    const int ch = whole->Facts().channels;
    for (int64_t at : {int64_t{0}, int64_t{whole->Facts().rate} / 2 + 77,
                       int64_t{whole->Facts().rate} * 3 / 2}) {
      auto source = Open(Path(c.name));
      ASSERT_TRUE(source);
      std::vector<float> warm(576 * 2);
      ASSERT_GT(source->Read(warm.data(), 576), 0);
      ASSERT_TRUE(source->Seek(at));
      std::vector<float> f(8192 * 2);
      const int n = source->Read(f.data(), 8192);
      ASSERT_EQ(n, 8192);
      std::vector<int16_t> part(static_cast<size_t>(n) * ch);
      RoundToPcm16(f.data(), part.data(), part.size());
      const int64_t lag = BestLag(all, part, ch, at);
      EXPECT_LE(std::abs(lag), c.frame) << "at " << at;
      if (std::string(c.name) == "s.flac") {
        EXPECT_EQ(lag, 0);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + at * ch));
      }
    }
    auto source = Open(Path(c.name));
    ASSERT_TRUE(source->Seek(whole->Facts().totalFrames + 10));
    std::vector<float> f(576 * 2);
    EXPECT_EQ(source->Read(f.data(), 576), 0);
  }
}

// Six channels fold to two: a tone on the front left alone reaches only the left.
TEST(ChannelMixTest, FrontLeftStaysLeftAndTheLfeIsLeftOut) {
  for (ChannelOrder order : {ChannelOrder::FLAC, ChannelOrder::VORBIS}) {
    const ChannelMix mix = MakeChannelMix(6, order);
    const int lfe = order == ChannelOrder::FLAC ? 3 : 5;
    float in[6] = {1, 0, 0, 0, 0, 0};
    float out[2];
    MixToStereo(mix, in, out, 1);
    EXPECT_GT(out[0], 0.2f);
    EXPECT_EQ(out[1], 0.0f);
    float all[6] = {1, 1, 1, 1, 1, 1};
    all[lfe] = 1000;  // the LFE is not heard
    MixToStereo(mix, all, out, 1);
    EXPECT_NEAR(out[0], 1.0f, 1e-5);  // full scale everywhere stays full scale
    EXPECT_NEAR(out[1], 1.0f, 1e-5);
  }
}

TEST_F(FormatSourceTest, MoreChannelsMixToStereo) {
  const std::string wav = MakeSignal(dir_.path(), "six", 48000, 16, 6, 1.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(Shell("flac -s -f --channel-map=none -o '" + Path("six.flac") + "' '" + wav + "'") ||
              Shell("flac -s -f -o '" + Path("six.flac") + "' '" + wav + "'"));
  ASSERT_TRUE(Shell("opusenc --quiet '" + wav + "' '" + Path("six.opus") + "'"));
  ASSERT_TRUE(Shell("oggenc -Q -o '" + Path("six.ogg") + "' '" + wav + "'"));
  for (const char* name : {"six.flac", "six.opus", "six.ogg"}) {
    SCOPED_TRACE(name);
    auto source = Open(Path(name));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Facts().fileChannels, 6);
    EXPECT_EQ(source->Facts().channels, 2);
    const std::vector<int16_t> got = DecodeAll(*source);
    EXPECT_EQ(static_cast<int64_t>(got.size()), source->Facts().totalFrames * 2);
    int peak = 0;
    for (int16_t v : got) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GT(peak, 1000);
  }
}

// The kind comes from the content: a FLAC named .mp3 opens as FLAC, an MP3 named .flac is left to
// the MPEG walk, and damaged, cut or foreign files give a message or play what they can, never a
// crash or an endless read.
TEST_F(FormatSourceTest, BadAndMisnamedFilesGiveAMessageOrPlayByContent) {
  const std::string wav = MakeSignal(dir_.path(), "bad", 44100, 16, 2, 1.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(Shell("flac -s -f -o '" + Path("a.flac") + "' '" + wav + "'"));
  ASSERT_TRUE(Shell("oggenc -Q -o '" + Path("a.ogg") + "' '" + wav + "'"));
  ASSERT_TRUE(Shell("opusenc --quiet '" + wav + "' '" + Path("a.opus") + "'"));
  ASSERT_TRUE(Shell("cp '" + Path("a.flac") + "' '" + Path("flac_named.mp3") + "'"));
  EXPECT_EQ(SniffFile(Path("flac_named.mp3")), SourceFormat::FLAC);
  EXPECT_TRUE(Open(Path("flac_named.mp3")));
  if (Shell("command -v lame")) {
    ASSERT_TRUE(Shell("lame --quiet '" + wav + "' '" + Path("mp3_named.flac") + "'"));
    EXPECT_EQ(SniffFile(Path("mp3_named.flac")), SourceFormat::MPEG);
    std::string error;
    EXPECT_FALSE(OpenPcmSource(Path("mp3_named.flac"), &error));
    EXPECT_FALSE(error.empty());
  }
  // Damaged copies: cut at a third or after the first page, bytes overwritten in the middle or
  // in the headers, and the header alone.
  struct Damage {
    const char* name;
    size_t cutAt;    // 0: keep the length; else a fraction in thousandths
    size_t smashAt;  // thousandths of the length; 1000: none
    size_t smashBytes;
  } damages[] = {{"cut", 333, 1000, 0},  {"head", 5, 1000, 0}, {"middle", 0, 500, 4000},
                 {"headers", 0, 2, 200}, {"early", 0, 30, 64}, {"tail", 0, 990, 400}};
  for (const char* base : {"a.flac", "a.ogg", "a.opus"}) {
    const std::vector<uint8_t> bytes = testing::FileBytes(Path(base));
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(base) + " " + d.name);
      std::vector<uint8_t> b = bytes;
      if (d.cutAt) b.resize(std::max<size_t>(b.size() * d.cutAt / 1000, 4));
      if (d.smashAt < 1000) {
        uint32_t x = 12345;
        size_t left = d.smashBytes;
        for (size_t i = b.size() * d.smashAt / 1000; i < b.size() && left-- > 0; ++i) {
          x = x * 1103515245 + 12345;
          b[i] = static_cast<uint8_t>(x >> 16);
        }
      }
      const std::string path = Path(std::string(d.name) + "_" + base);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
      std::string error;
      auto source = OpenPcmSource(path, &error);
      if (!source) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      const std::vector<int16_t> got = DecodeAll(*source);
      EXPECT_LE(got.size(), 2u * 48000 * 2);  // never more than the file could hold
      source->Seek(20000);
      DecodeAll(*source);
    }
  }
  // A stream information that claims one sample in the whole file: the bitrate stays in range.
  {
    std::vector<uint8_t> b = testing::FileBytes(Path("a.flac"));
    ASSERT_GT(b.size(), 26u);
    b[21] &= 0xF0;  // the 36-bit sample count ends the 18th byte of the block's body
    b[22] = b[23] = b[24] = 0;
    b[25] = 1;
    const std::string path = Path("one_sample.flac");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    auto source = Open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Facts().totalFrames, 1);
    EXPECT_GT(source->Facts().nominalBitrate, 0);
    EXPECT_LE(source->Facts().nominalBitrate, 1000000000);
    DecodeAll(*source);
  }
  // Neither file nor audio.
  for (const char* text : {"", "OggS", "fLaC", "OggS\0\0\0\0not a head at all........"}) {
    const std::string path = Path("junk");
    std::ofstream(path, std::ios::binary) << text;
    std::string error;
    EXPECT_FALSE(OpenPcmSource(path, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(OpenPcmSource(Path("missing.flac"), &error));
  EXPECT_FALSE(error.empty());
}

// The rounding the MPEG path uses: to nearest, ties to even, clipped.
TEST(RoundToPcm16Test, NearestTiesToEvenAndClipped) {
  const float in[] = {0.5f, 1.5f, -0.5f, -1.5f, 2.49f, 40000.0f, -40000.0f, NAN, 32766.5f};
  const int16_t want[] = {0, 2, 0, -2, 2, 32767, -32768, -32768, 32766};
  int16_t out[9];
  RoundToPcm16(in, out, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

}  // namespace
}  // namespace plovex
