// The encoder's extension of the tag frame (LAME's) and the gapless trim it allows: files made
// by lame in the test decode to exactly the samples lame was given, files whose extension does
// not check out decode whole, as do files without one.
#include "decoder/gapless_trim.h"

#include "decoder/decoder_reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/lame_tag.h"
#include "decoder/stream_walk.h"
#include "decoder/tag_frame_facts.h"
#include "tests/decoder/encoded_files.h"

namespace plovex {
namespace {

struct Decoded {
  int opened = -1;
  StreamWalk walk;
  GaplessTrim trim;
  std::vector<int16_t> pcm;  // interleaved, what the trim keeps
  int channels = 0;
};

// Decodes bytes as the player walks them, keeping what the trim keeps (everything when
// `gapless` is false).
std::unique_ptr<Decoded> Decode(const std::vector<uint8_t>& bytes, bool gapless) {
  auto d = std::make_unique<Decoded>();
  auto state = std::make_unique<DecoderState>();
  d->opened = OpenStreamWalk(*state, d->walk, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (d->opened != WALK_OPENED) return d;
  ApplyWalkSettings(*state, d->walk, WalkSettings{});
  d->channels = WalkOutputChannels(*state);
  if (gapless) d->trim = GaplessTrimFor(d->walk);
  state->hooks.context = d.get();
  state->hooks.emitGranule = [](void* c, DecoderState& s, int, int half) {
    auto& out = *static_cast<Decoded*>(c);
    int32_t first = 0;
    const int32_t n = GaplessKeep(out.trim, out.walk, s, half, &first);
    const int16_t* p = s.pcmGranule + first * out.channels;
    out.pcm.insert(out.pcm.end(), p, p + n * out.channels);
  };
  while (WalkStep(*state, d->walk) == 0) {
  }
  return d;
}

std::string Tone(const std::string& dir, const std::string& name, int rate, int channels,
                 int samples) {
  const std::string wav = dir + "/" + name + ".wav";
  // The rate and channels given for the null input, so the length in samples is at that rate.
  const std::string command = "sox -q -r " + std::to_string(rate) + " -c " +
                              std::to_string(channels) + " -n -b 16 '" + wav + "' synth " +
                              std::to_string(samples) + "s sine 440 vol 0.5";
  return std::system(command.c_str()) == 0 ? wav : "";
}

TEST(GaplessFiles, LameFilesDecodeToTheEncodersInputLength) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  testing::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* what;
    int rate, channels, samples;
    const char* options;
    int32_t method;
  } cases[] = {
      {"CBR 128, half of a 6 s tone", 44100, 2, 132300, "-b 128", LAME_METHOD_CBR},
      {"VBR -V2, an odd length", 44100, 2, 100001, "-V2", LAME_METHOD_VBR_MTRH},
      {"ABR 96 mono", 44100, 1, 44100, "--abr 96 -m m", LAME_METHOD_ABR},
      {"CRC-protected frames", 48000, 2, 48000, "-b 160 -p", LAME_METHOD_CBR},
      {"MPEG-2 (one granule a frame)", 22050, 2, 30000, "-b 64", LAME_METHOD_CBR},
      {"MPEG-2.5 mono", 11025, 1, 11025, "-V5 -m m", LAME_METHOD_VBR_MTRH},
      {"five frames", 44100, 2, 5000, "-b 128", LAME_METHOD_CBR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wav = Tone(dir.path(), "tone", c.rate, c.channels, c.samples);
    ASSERT_FALSE(wav.empty());
    const std::string mp3 = testing::EncodeWithLame(dir.path(), "tone", wav, c.options);
    ASSERT_FALSE(mp3.empty());
    const std::vector<uint8_t> bytes = testing::FileBytes(mp3);
    const auto trimmed = Decode(bytes, true);
    ASSERT_EQ(trimmed->opened, WALK_OPENED);
    const LameTag& lame = trimmed->walk.vbr.lame;
    ASSERT_TRUE(lame.present);
    EXPECT_TRUE(lame.crcOk);
    EXPECT_EQ(std::string(lame.encoder).substr(0, 4), "LAME");
    EXPECT_EQ(lame.method, c.method);
    EXPECT_EQ(trimmed->walk.vbr.info, c.method == LAME_METHOD_CBR ? 1 : 0);
    EXPECT_GT(lame.encoderDelay, 0);
    const int perFrame = c.rate >= 32000 ? 1152 : 576;
    const int64_t coded = int64_t{trimmed->walk.vbr.frames} * perFrame;
    EXPECT_EQ(coded, lame.encoderDelay + c.samples + lame.padding);
    // The facts the File Info box shows.
    TagFrameFacts facts;
    ASSERT_TRUE(ReadTagFrameFacts(bytes.data(), static_cast<int32_t>(bytes.size()), &facts));
    EXPECT_EQ(facts.variable, c.method == LAME_METHOD_CBR ? 0 : 1);
    EXPECT_EQ(facts.samples, c.samples);
    EXPECT_EQ(facts.sampleRate, c.rate);
    EXPECT_NEAR(facts.seconds, double(c.samples) / c.rate, 1e-9);
    EXPECT_GT(facts.averageKbps, 0);
    EXPECT_EQ(facts.lame.encoderDelay, lame.encoderDelay);
    ASSERT_TRUE(trimmed->trim.active);
    EXPECT_EQ(GaplessSamples(trimmed->trim), c.samples);
    EXPECT_EQ(trimmed->pcm.size(), size_t(c.samples) * c.channels);
    // Without the trim the frames decode whole, as they always did.
    const auto whole = Decode(bytes, false);
    EXPECT_EQ(whole->pcm.size(), size_t(coded) * c.channels);
    // The trimmed samples are the whole decode's, from the delays on.
    const size_t skip = size_t(lame.encoderDelay + LAYER3_DECODER_DELAY) * c.channels;
    ASSERT_GE(whole->pcm.size(), skip + trimmed->pcm.size());
    EXPECT_EQ(0, std::memcmp(whole->pcm.data() + skip, trimmed->pcm.data(),
                             trimmed->pcm.size() * sizeof(int16_t)));
  }
}

// The trim is trusted only when the extension's checksum holds; a file without the extension
// (lame -t writes no tag frame) decodes whole.
TEST(GaplessFiles, WithoutAnExtensionThatChecksOutNothingIsCut) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  testing::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string wav = Tone(dir.path(), "tone", 44100, 2, 50000);
  ASSERT_FALSE(wav.empty());
  const std::string mp3 = testing::EncodeWithLame(dir.path(), "tagged", wav, "-b 128");
  const std::string bare = testing::EncodeWithLame(dir.path(), "bare", wav, "-b 128 -t");
  ASSERT_FALSE(mp3.empty());
  ASSERT_FALSE(bare.empty());
  std::vector<uint8_t> bytes = testing::FileBytes(mp3);
  const auto good = Decode(bytes, true);
  ASSERT_TRUE(good->trim.active);
  // A changed byte of the tag frame's table, under the checksum.
  bytes[60] ^= 0x01;
  const auto damaged = Decode(bytes, true);
  ASSERT_TRUE(damaged->walk.vbr.lame.present);
  EXPECT_FALSE(damaged->walk.vbr.lame.crcOk);
  EXPECT_FALSE(damaged->trim.active);
  EXPECT_EQ(damaged->pcm.size(), size_t(damaged->walk.vbr.frames) * 1152 * 2);
  TagFrameFacts facts;
  ASSERT_TRUE(ReadTagFrameFacts(bytes.data(), static_cast<int32_t>(bytes.size()), &facts));
  EXPECT_EQ(facts.samples, int64_t{damaged->walk.vbr.frames} * 1152);  // the frames' length
  const std::vector<uint8_t> bareBytes = testing::FileBytes(bare);
  EXPECT_FALSE(ReadTagFrameFacts(bareBytes.data(), static_cast<int32_t>(bareBytes.size()), &facts));

  const auto untagged = Decode(testing::FileBytes(bare), true);
  ASSERT_EQ(untagged->opened, WALK_OPENED);
  EXPECT_EQ(untagged->walk.vbr.kind, VBR_NONE);
  EXPECT_FALSE(untagged->trim.active);
  EXPECT_EQ(untagged->pcm.size() % (1152 * 2), 0u);
}

// A seek is a jump to a frame: the samples that follow are those of the whole trimmed decode at
// that frame's place (its untrimmed time less the trim), once the decoder's memory has filled
// again after the jump (a few frames).
TEST(GaplessFiles, AfterASeekTheSamplesAreThoseOfTheirPlace) {
  if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
  testing::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string wav = Tone(dir.path(), "tone", 44100, 2, 200000);
  ASSERT_FALSE(wav.empty());
  const std::string mp3 = testing::EncodeWithLame(dir.path(), "tone", wav, "-b 128");
  ASSERT_FALSE(mp3.empty());
  const std::vector<uint8_t> bytes = testing::FileBytes(mp3);
  const auto whole = Decode(bytes, true);
  ASSERT_TRUE(whole->trim.active);
  // Where each audio frame starts.
  std::vector<const uint8_t*> starts;
  {
    auto state = std::make_unique<DecoderState>();
    StreamWalk walk;
    ASSERT_EQ(OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size())),
              WALK_OPENED);
    starts.push_back(walk.window.readPos - 4);
    while (WalkStep(*state, walk) == 0) starts.push_back(walk.window.readPos - 4);
  }
  for (const int target : {0, 1, 40, 150}) {
    SCOPED_TRACE(target);
    struct Seeked {
      StreamWalk walk;
      GaplessTrim trim;
      std::vector<std::pair<int64_t, int16_t>> samples;  // place in the trimmed audio, value
    } s;
    auto state = std::make_unique<DecoderState>();
    ASSERT_EQ(OpenStreamWalk(*state, s.walk, bytes.data(), static_cast<int32_t>(bytes.size())),
              WALK_OPENED);
    ApplyWalkSettings(*state, s.walk, WalkSettings{});
    s.trim = GaplessTrimFor(s.walk);
    // The jump, as the file decode thread makes it.
    ResetDecoder(*state, true);
    s.walk.window.readPos = starts[target];
    s.walk.frameCounter = target;
    state->inSync = 0;
    state->hooks.context = &s;
    state->hooks.emitGranule = [](void* c, DecoderState& d, int, int half) {
      auto& k = *static_cast<Seeked*>(c);
      int32_t first = 0;
      const int32_t n = GaplessKeep(k.trim, k.walk, d, half, &first);
      const int64_t place = int64_t{k.walk.frameCounter} * 1152 + half * 576 + first - k.trim.begin;
      for (int32_t i = 0; i < n * 2; ++i)
        k.samples.emplace_back(place * 2 + i, d.pcmGranule[first * 2 + i]);
    };
    while (WalkStep(*state, s.walk) == 0) {
    }
    ASSERT_FALSE(s.samples.empty());
    EXPECT_GE(s.samples.front().first,
              std::max<int64_t>(0, int64_t{target} * 1152 - s.trim.begin) * 2);
    EXPECT_EQ(s.samples.back().first + 1, int64_t(whole->pcm.size()));
    size_t compared = 0;
    for (const auto& [place, value] : s.samples) {
      if (place < (int64_t{target} + 4) * 1152 * 2) continue;  // the memory fills again
      ASSERT_EQ(value, whole->pcm[size_t(place)]) << "at " << place;
      ++compared;
    }
    EXPECT_GT(compared, 10000u);
  }
}

// The fields of the extension as they sit in the frame, each case one field changed and the
// checksum made anew: the ReplayGain fields' name, origin, sign and size, the delays' 12 bits.
TEST(LameTag, FieldsReadAsWritten) {
  std::vector<uint8_t> frame(417, 0);
  const int at = 4 + 32 + 120;  // MPEG-1 stereo: header, side information, Xing fields
  std::memcpy(frame.data() + at, "LAME3.100", 9);
  struct Case {
    const char* what;
    int offset;
    std::vector<uint8_t> bytes;
    void (*check)(const LameTag&);
  } cases[] = {
      {"method and revision",
       9,
       {0x14},
       [](const LameTag& t) {
         EXPECT_EQ(t.revision, 1);
         EXPECT_EQ(t.method, LAME_METHOD_VBR_MTRH);
         EXPECT_TRUE(LameVariableBitrate(t.method));
       }},
      {"track gain -11.3 dB, set by the encoder",
       15,
       {0x2E, 0x71},
       [](const LameTag& t) {
         EXPECT_TRUE(t.hasTrackGain);
         EXPECT_FLOAT_EQ(t.trackGainDb, -11.3f);
         EXPECT_FALSE(t.hasAlbumGain);
       }},
      {"album gain +4.5 dB, set by the user",
       17,
       {0x48, 0x2D},
       [](const LameTag& t) {
         EXPECT_TRUE(t.hasAlbumGain);
         EXPECT_FLOAT_EQ(t.albumGainDb, 4.5f);
         EXPECT_FALSE(t.hasTrackGain);
       }},
      {"a gain field without an originator is not set",
       15,
       {0x20, 0x71},
       [](const LameTag& t) { EXPECT_FALSE(t.hasTrackGain); }},
      {"peak 0.5",
       11,
       {0x00, 0x40, 0x00, 0x00},
       [](const LameTag& t) { EXPECT_FLOAT_EQ(t.peak, 0.5f); }},
      {"delay 4095 and padding 1",
       21,
       {0xFF, 0xF0, 0x01},
       [](const LameTag& t) {
         EXPECT_EQ(t.encoderDelay, 4095);
         EXPECT_EQ(t.padding, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = frame;
    std::memcpy(f.data() + at + c.offset, c.bytes.data(), c.bytes.size());
    const uint16_t crc = LameCrc16(f.data(), at + 34);
    f[at + 34] = static_cast<uint8_t>(crc >> 8);
    f[at + 35] = static_cast<uint8_t>(crc);
    LameTag t;
    ASSERT_TRUE(ReadLameTag(f.data(), static_cast<int32_t>(f.size()), at, &t));
    EXPECT_TRUE(t.crcOk);
    EXPECT_STREQ(t.encoder, "LAME3.100");
    c.check(t);
  }
  // No encoder name, or no room for the whole extension: nothing is read.
  LameTag t;
  std::vector<uint8_t> empty(417, 0);
  EXPECT_FALSE(ReadLameTag(empty.data(), 417, at, &t));
  EXPECT_FALSE(ReadLameTag(frame.data(), at + 35, at, &t));
  EXPECT_FALSE(t.present);
}

}  // namespace
}  // namespace plovex
