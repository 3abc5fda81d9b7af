// ReplayGain values from the frames taggers write (TXXX in every text encoding, RVA2) and from
// the encoder's extension of the tag frame, and the factor they give under each choice.
#include "tags/replaygain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace plovex {
namespace {

using namespace std::string_literals;

// Builds a frame straight from its body, with no tag bytes to parse, so the cases test the reading
// of bodies alone.
Id3v2Frame Frame(const std::string& id, const std::string& data) {
  Id3v2Frame f;
  f.id = id;
  f.data = data;
  return f;
}

// ASCII only: each character becomes its byte and a zero, the zero first in big-endian. Utf16("3",
// true, false) gives FF FE 33 00. The s suffix keeps the zeros that a plain literal would lose.
std::string Utf16(const std::string& ascii, bool bom, bool bigEndian) {
  std::string out = bom ? (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) : ""s;
  for (char c : ascii) out += bigEndian ? "\0"s + c : std::string(1, c) + "\0"s;
  return out;
}

// Bodies are s literals because they hold zeros. Where a value starts with an octal digit, the
// literal is split after \0, because "\0" followed by 0 would be read as one octal escape.
TEST(ReplayGain, TxxxInEveryEncodingAndRva2) {
  struct Case {
    const char* what;
    std::vector<Id3v2Frame> frames;
    ReplayGainValues want;
  };
  auto values = [](bool tg, float t, bool tp, float p, bool ag, float a, bool ap, float q) {
    ReplayGainValues v;
    v.hasTrackGain = tg, v.trackGainDb = t, v.hasTrackPeak = tp, v.trackPeak = p;
    v.hasAlbumGain = ag, v.albumGainDb = a, v.hasAlbumPeak = ap, v.albumPeak = q;
    return v;
  };
  // RVA2 holds a name, then per channel a type, a signed gain in 1/512 dB, the peak's bit count
  // and the peak. F8 00 is -2048, so -4 dB; peak 40 00 is 16384 of 32768, so 0.5. The album frame
  // has channel 2 first, which is passed over for channel 1: 07 00 is 1792, so 3.5 dB. In the last
  // case the RVA2 promises 16 peak bits but has one byte left, and its gain is dropped too.
  const Case cases[] = {
      {"Latin-1, as taggers write it",
       {Frame("TXXX", "\0REPLAYGAIN_TRACK_GAIN\0-6.54 dB"s),
        Frame("TXXX", "\0REPLAYGAIN_TRACK_PEAK\0" "0.988"s)},
       values(true, -6.54f, true, 0.988f, false, 0, false, 0)},
      {"UTF-8, lower case, no unit",
       {Frame("TXXX", "\3replaygain_album_gain\0+2.5"s),
        Frame("TXXX", "\3replaygain_album_peak\0" "1.2\0"s)},
       values(false, 0, false, 0, true, 2.5f, true, 1.2f)},
      {"UTF-16 with byte order marks, both orders",
       {Frame("TXXX", "\1"s + Utf16("REPLAYGAIN_TRACK_GAIN", true, false) + "\0\0"s +
                          Utf16("-1.00 dB", true, false)),
        Frame("TXXX", "\1"s + Utf16("REPLAYGAIN_ALBUM_GAIN", true, true) + "\0\0"s +
                          Utf16("-2.00 dB", true, true))},
       values(true, -1.0f, false, 0, true, -2.0f, false, 0)},
      {"UTF-16 big-endian without a mark (ID3v2.4)",
       {Frame("TXXX", "\2"s + Utf16("REPLAYGAIN_TRACK_GAIN", false, true) + "\0\0"s +
                          Utf16("3 dB", false, true))},
       values(true, 3.0f, false, 0, false, 0, false, 0)},
      {"RVA2 master volume of track and album, 16-bit peaks",
       {Frame("RVA2", "track\0\1\xF8\x00\x10\x40\x00"s),  // -4 dB, peak 0.5
        Frame("RVA2", "album\0\2\x01\x00\x00\1\x07\x00\x10\x20\x00"s)},  // the master channel
       values(true, -4.0f, true, 0.5f, true, 3.5f, true, 0.25f)},
      {"TXXX stands before RVA2; RVA2 fills what TXXX lacks",
       {Frame("RVA2", "track\0\1\xF8\x00\x00"s), Frame("TXXX", "\0REPLAYGAIN_TRACK_GAIN\0-1 dB"s),
        Frame("RVA2", "album\0\1\x02\x00\x00"s)},
       values(true, -1.0f, false, 0, true, 1.0f, false, 0)},
      {"values that are not numbers, unknown names, a short RVA2",
       {Frame("TXXX", "\0REPLAYGAIN_TRACK_GAIN\0loud"s), Frame("TXXX", "\0OTHER\0-3 dB"s),
        Frame("TXXX", "\0REPLAYGAIN_TRACK_PEAK\0-0.5"s), Frame("TXXX", "\x09REPLAYGAIN_TRACK_GAIN"s),
        Frame("RVA2", "album\0\1\x02\x00\x10\x20"s)},
       values(false, 0, false, 0, false, 0, false, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Id3v2Tag tag;
    tag.major = 4;
    tag.frames = c.frames;
    const ReplayGainValues v = ReplayGainFromId3v2(tag);
    // Values are compared even where the flag is false: a field nothing filled must still be 0.
    EXPECT_EQ(v.hasTrackGain, c.want.hasTrackGain);
    EXPECT_FLOAT_EQ(v.trackGainDb, c.want.trackGainDb);
    EXPECT_EQ(v.hasTrackPeak, c.want.hasTrackPeak);
    EXPECT_FLOAT_EQ(v.trackPeak, c.want.trackPeak);
    EXPECT_EQ(v.hasAlbumGain, c.want.hasAlbumGain);
    EXPECT_FLOAT_EQ(v.albumGainDb, c.want.albumGainDb);
    EXPECT_EQ(v.hasAlbumPeak, c.want.hasAlbumPeak);
    EXPECT_FLOAT_EQ(v.albumPeak, c.want.albumPeak);
  }
}

TEST(ReplayGain, TheEncodersMeasurementFillsInOnlyWhenItsChecksumHolds) {
  LameTag lame;
  lame.present = lame.crcOk = 1;
  lame.hasTrackGain = 1;
  lame.trackGainDb = -11.3f;
  lame.peak = 0.75f;
  ReplayGainValues v;
  AddLameReplayGain(lame, &v);
  EXPECT_TRUE(v.hasTrackGain);
  EXPECT_FLOAT_EQ(v.trackGainDb, -11.3f);
  EXPECT_FLOAT_EQ(v.trackPeak, 0.75f);
  ReplayGainValues tagged;
  tagged.hasTrackGain = true;
  tagged.trackGainDb = -2;
  AddLameReplayGain(lame, &tagged);
  EXPECT_FLOAT_EQ(tagged.trackGainDb, -2.0f);  // the tag's value stands
  // Only the checksum flag changes from the first call, so it alone decides whether the
  // measurement counts.
  lame.crcOk = 0;
  ReplayGainValues none;
  AddLameReplayGain(lame, &none);
  EXPECT_FALSE(none.Any());
}

TEST(ReplayGain, FactorForEachChoice) {
  ReplayGainValues v;
  v.hasTrackGain = true, v.trackGainDb = -6.0f, v.hasTrackPeak = true, v.trackPeak = 0.9f;
  v.hasAlbumGain = true, v.albumGainDb = 4.0f, v.hasAlbumPeak = true, v.albumPeak = 0.5f;
  ReplayGainValues trackOnly = v;
  trackOnly.hasAlbumGain = trackOnly.hasAlbumPeak = false;
  // A peak without a gain: the file counts as one with no gain, yet its peak still limits the
  // factor.
  ReplayGainValues none;
  none.hasTrackPeak = true, none.trackPeak = 0.8f;
  // The factor is 10^(dB/20), held to 1/peak when noClip is set. Album with 3 dB of preamp: 4 + 3
  // = 7 dB gives 2.24, but the peak 0.5 allows 2.0. Without a gain, noGain stands in and preamp is
  // not added: 5 and 1 give 1 dB. 6 dB would be 1.995, and the peak 0.8 allows 1.25.
  struct Case {
    const char* what;
    const ReplayGainValues* values;
    bool album;
    int preamp, noGain;
    bool noClip;
    double factor;
  } cases[] = {
      {"track", &v, false, 0, 0, true, std::pow(10.0, -6.0 / 20)},
      {"album, under its peak", &v, true, 0, 0, true, std::pow(10.0, 4.0 / 20)},
      {"album with a pre-amplification the peak limits", &v, true, 3, 0, true, 2.0},
      {"the same with clipping allowed", &v, true, 3, 0, false, std::pow(10.0, 7.0 / 20)},
      {"album asked, only the track's there", &trackOnly, true, 0, 0, true,
       std::pow(10.0, -6.0 / 20)},
      {"no gain: the setting for such files, under the peak", &none, false, 5, 1, true,
       std::pow(10.0, 1.0 / 20)},
      {"no gain, 0 dB: exactly 1", &none, false, 5, 0, true, 1.0},
      {"no gain, raised past the peak", &none, false, 0, 6, true, 1.25},
  };
  for (const Case& c : cases) {
    ReplayGainChoice choice;
    choice.album = c.album;
    choice.preampDb = c.preamp;
    choice.noGainDb = c.noGain;
    choice.noClip = c.noClip;
    EXPECT_NEAR(ReplayGainFactor(*c.values, choice), c.factor, 1e-6) << c.what;
  }
  ReplayGainValues zero;
  zero.hasTrackGain = true;
  // Compared exactly, not within a tolerance: 0 dB must give 1 itself.
  EXPECT_EQ(ReplayGainFactor(zero, ReplayGainChoice{}), 1.0f);
}

TEST(ReplayGain, NumbersAsTaggersWriteThem) {
  const std::pair<const char*, float> good[] = {
      {"-6.54 dB", -6.54f}, {"+2.10 dB", 2.1f}, {" 0.988", 0.988f}, {"3dB", 3.0f}, {"-0", 0.0f}};
  for (const auto& [text, value] : good) {
    // 99 is none of the expected values, so a parser that returned true without storing a number
    // would be caught.
    float v = 99;
    EXPECT_TRUE(ParseReplayGainNumber(text, &v)) << text;
    EXPECT_FLOAT_EQ(v, value) << text;
  }
  // The C library's strtof takes nan, inf and 1e9 as numbers, so number syntax alone is not enough
  // to accept a text. "1.5 LUFS" begins with a good number and fails on its unit.
  for (const char* text : {"", "dB", "loud", "1.5 LUFS", "nan", "inf", "1e9"}) {
    float v;
    EXPECT_FALSE(ParseReplayGainNumber(text, &v)) << text;
  }
}

}  // namespace
}  // namespace plovex
