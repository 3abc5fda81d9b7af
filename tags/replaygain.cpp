/*
 * Gathers ReplayGain values from ID3v2 frames and the LAME tag, and turns them into one playback
 * factor. ReplayGainFromId3v2 sorts frames into TakeTxxx and TakeRva2; Fill merges the sources by
 * writing only values still missing, so the order of the calls sets the precedence.
 * AddLameReplayGain uses the same rule and therefore belongs after the tag has been read.
 * ReplayGainFactor finally picks track or album values and applies the preamp and the clipping
 * limit.
 */
#include "tags/replaygain.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include "platform/file_read.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"

namespace plovex {

namespace {

// A text of a frame in any of the four encodings, as ASCII (other characters as '?'): the
// descriptions and numbers of ReplayGain are ASCII. Returns the text up to its terminator and
// moves *at past the terminator.
std::string AsciiText(const std::string& b, size_t* at, int encoding, bool toEnd) {
  std::string out;
  const bool wide = encoding == 1 || encoding == 2;
  size_t i = *at;
  // Encoding 2 defaults to big-endian and encoding 1 to little-endian; a byte order mark overrides
  // either. It is checked on each call, since description and value can each carry one.
  bool bigEndian = encoding == 2;
  if (wide && i + 1 < b.size()) {
    const uint8_t b0 = static_cast<uint8_t>(b[i]), b1 = static_cast<uint8_t>(b[i + 1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bigEndian = false;
      i += 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
      i += 2;
    }
  }
  while (i < b.size()) {
    unsigned c;
    if (wide) {
      // A lone last byte cannot form a UTF-16 unit and is dropped.
      if (i + 1 >= b.size()) {
        i = b.size();
        break;
      }
      const unsigned hi = static_cast<uint8_t>(b[bigEndian ? i : i + 1]);
      const unsigned lo = static_cast<uint8_t>(b[bigEndian ? i + 1 : i]);
      c = hi << 8 | lo;
      i += 2;
    } else {
      c = static_cast<uint8_t>(b[i]);
      i += 1;
    }
    // The index is already past the terminator here, so the next call starts at the following
    // text. With toEnd, zeros are left out instead: "a", 0, "b" reads as "ab".
    if (c == 0 && !toEnd) break;
    if (c == 0) continue;
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  *at = i;
  return out;
}

// The caller must have checked that n bytes exist at this position; more than four would push out
// the high ones.
uint32_t Big(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

void TakeTxxx(const std::string& c, ReplayGainValues* v) {
  if (c.empty()) return;
  const int encoding = static_cast<uint8_t>(c[0]);
  if (encoding > 3) return;
  size_t at = 1;
  // The order matters: the first call leaves the position at the start of the value. A frame
  // holding 0, "replaygain_track_gain", 0, "-6.5 dB" sets the track gain to -6.5, and a later
  // frame of the same name replaces it.
  const std::string description = AsciiText(c, &at, encoding, false);
  const std::string text = AsciiText(c, &at, encoding, true);
  float number;
  if (!ParseReplayGainNumber(text, &number)) return;
  const char* d = description.c_str();
  if (strcasecmp(d, "REPLAYGAIN_TRACK_GAIN") == 0) {
    v->hasTrackGain = true;
    v->trackGainDb = number;
  } else if (strcasecmp(d, "REPLAYGAIN_TRACK_PEAK") == 0 && number >= 0) {
    v->hasTrackPeak = true;
    v->trackPeak = number;
  } else if (strcasecmp(d, "REPLAYGAIN_ALBUM_GAIN") == 0) {
    v->hasAlbumGain = true;
    v->albumGainDb = number;
  } else if (strcasecmp(d, "REPLAYGAIN_ALBUM_PEAK") == 0 && number >= 0) {
    v->hasAlbumPeak = true;
    v->albumPeak = number;
  }
}

// RVA2: an identification ("track", "album"), then per channel its type (1 = master volume),
// the adjustment in 1/512 dB (signed 16 bits), the peak's width in bits and the peak.
void TakeRva2(const std::string& c, ReplayGainValues* rva2Track, ReplayGainValues* rva2Album) {
  size_t at = 0;
  const std::string id = AsciiText(c, &at, 0, false);
  // Any identification other than "album" is taken as the track's.
  const bool album = strcasecmp(id.c_str(), "album") == 0;
  while (at + 4 <= c.size()) {
    const int type = static_cast<uint8_t>(c[at]);
    // The sign comes from the 16-bit cast: F3 00 is -3328, and divided by 512 that is -6.5 dB.
    const int16_t adjust = static_cast<int16_t>(Big(c, at + 1, 2));
    const int bits = static_cast<uint8_t>(c[at + 3]);
    // The width is rounded up to whole bytes, so 12 bits take two. Other channels' peaks are
    // stepped over by this length too.
    const size_t peakBytes = (static_cast<size_t>(bits) + 7) / 8;
    at += 4;
    if (at + peakBytes > c.size()) return;
    if (type == 1) {
      ReplayGainValues& v = album ? *rva2Album : *rva2Track;
      const float db = static_cast<float>(adjust) / 512.0f;
      float peak = 0;
      bool hasPeak = false;
      // A peak wider than 32 bits is not read; the gain is still taken.
      if (bits > 0 && peakBytes <= 4) {
        // The peak as a fraction of full scale: its width's largest signed value is 1.
        uint64_t raw = 0;
        for (size_t i = 0; i < peakBytes; ++i) raw = raw << 8 | static_cast<uint8_t>(c[at + i]);
        // Removes the unused low bits, four for a 12-bit peak in two bytes. At 16 bits no shift is
        // needed, and 0x4000 over 32768 gives 0.5.
        raw >>= peakBytes * 8 - static_cast<size_t>(bits);
        peak = static_cast<float>(static_cast<double>(raw) / std::ldexp(1.0, bits - 1));
        hasPeak = true;
      }
      if (album) {
        v.hasAlbumGain = true;
        v.albumGainDb = db;
        v.hasAlbumPeak = hasPeak;
        v.albumPeak = peak;
      } else {
        v.hasTrackGain = true;
        v.trackGainDb = db;
        v.hasTrackPeak = hasPeak;
        v.trackPeak = peak;
      }
      // The first master volume entry settles the frame; channels after it are not read.
      return;
    }
    at += peakBytes;
  }
}

// Gain and peak are filled independently, so a gain from one source can end up beside a peak from
// another.
void Fill(const ReplayGainValues& from, ReplayGainValues* to) {
  if (!to->hasTrackGain && from.hasTrackGain) {
    to->hasTrackGain = true;
    to->trackGainDb = from.trackGainDb;
  }
  if (!to->hasTrackPeak && from.hasTrackPeak) {
    to->hasTrackPeak = true;
    to->trackPeak = from.trackPeak;
  }
  if (!to->hasAlbumGain && from.hasAlbumGain) {
    to->hasAlbumGain = true;
    to->albumGainDb = from.albumGainDb;
  }
  if (!to->hasAlbumPeak && from.hasAlbumPeak) {
    to->hasAlbumPeak = true;
    to->albumPeak = from.albumPeak;
  }
}

}  // namespace

bool ParseReplayGainNumber(const std::string& text, float* value) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  const double d = std::strtod(s, &end);
  // strtod also accepts "inf" and "nan". The finite test is needed for the latter, as a comparison
  // with 1000 is false for NaN. On failure value is left untouched.
  if (end == s || !std::isfinite(d) || std::fabs(d) > 1000.0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' && strncasecmp(end, "dB", 2) != 0) return false;
  *value = static_cast<float>(d);
  return true;
}

ReplayGainValues ReplayGainFromId3v2(const Id3v2Tag& tag) {
  // The kinds are collected apart so that TXXX values win over RVA2 wherever the frames stand in
  // the tag.
  ReplayGainValues txxx, rva2Track, rva2Album;
  std::string content;
  for (const Id3v2Frame& f : tag.frames) {
    const bool isTxxx = f.id == "TXXX" || f.id == "TXX";
    const bool isRva2 = f.id == "RVA2";
    if (!isTxxx && !isRva2) continue;
    if (!FrameContent(tag, f, &content)) continue;
    if (isTxxx) {
      TakeTxxx(content, &txxx);
    } else {
      TakeRva2(content, &rva2Track, &rva2Album);
    }
  }
  Fill(rva2Track, &txxx);
  Fill(rva2Album, &txxx);
  return txxx;
}

void AddLameReplayGain(const LameTag& lame, ReplayGainValues* values) {
  // Values from a LAME tag whose checksum failed are ignored altogether.
  if (!lame.present || !lame.crcOk) return;
  ReplayGainValues v;
  v.hasTrackGain = lame.hasTrackGain != 0;
  v.trackGainDb = lame.trackGainDb;
  v.hasAlbumGain = lame.hasAlbumGain != 0;
  v.albumGainDb = lame.albumGainDb;
  // The one peak the encoder measured is the track's; 0 means it did not measure it.
  v.hasTrackPeak = lame.peak > 0;
  v.trackPeak = lame.peak;
  Fill(v, values);
}

std::string AlbumOfFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return {};
  struct stat st {};
  Id3v2Fields fields;
  const bool v2 = fstat(fd, &st) == 0 && ReadId3v2FromFile(fd, st.st_size, &fields);
  close(fd);
  // A readable ID3v2 tag without an album still falls through to the ID3v1 tag.
  if (v2 && !fields.album.empty()) return fields.album;
  Id3v1Tag v1;
  if (ReadTag(path, &v1)) return v1.album;
  return {};
}

float ReplayGainFactor(const ReplayGainValues& v, const ReplayGainChoice& choice) {
  bool hasGain;
  float gain;
  bool hasPeak;
  float peak;
  // The wanted kind is used when it has a gain, else the other kind. Without either, the track
  // branch runs with hasGain false.
  const bool album = choice.album ? v.hasAlbumGain : !v.hasTrackGain;
  if (album && v.hasAlbumGain) {
    hasGain = true;
    gain = v.albumGainDb;
    // A missing peak is borrowed from the other kind, so the clipping limit can still work.
    hasPeak = v.hasAlbumPeak || v.hasTrackPeak;
    peak = v.hasAlbumPeak ? v.albumPeak : v.trackPeak;
  } else {
    hasGain = v.hasTrackGain;
    gain = v.trackGainDb;
    hasPeak = v.hasTrackPeak || v.hasAlbumPeak;
    peak = v.hasTrackPeak ? v.trackPeak : v.albumPeak;
  }
  // The preamp applies only on top of a known gain; a file without one gets noGainDb alone.
  const double db = hasGain ? gain + choice.preampDb : choice.noGainDb;
  double factor = db == 0.0 ? 1.0 : std::pow(10.0, db / 20.0);
  // The limit only ever lowers the factor: 2.0 with a peak of 0.8 would reach 1.6, so it becomes
  // 1.25.
  if (choice.noClip && hasPeak && peak > 0 && factor * peak > 1.0) factor = 1.0 / peak;
  return static_cast<float>(factor);
}

}  // namespace plovex
