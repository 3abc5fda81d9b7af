/*
 * Adapts decoded floats to the wanted output and reads loudness values from a file's comments.
 * ShapePcm works in place on interleaved samples, and ShapedChannels and ShapedRate tell
 * beforehand what layout and rate it will leave, so the three must stay in agreement. The
 * ReplayGain part is separate: it only gathers values and applies none.
 */
#include "sources/pcm_shape.h"

#include <cstdlib>

namespace plovex {

namespace {

// R128 gains aim at -23 LUFS, ReplayGain's at about -18: the difference added to an R128 gain.
constexpr float R128_TO_REPLAYGAIN_DB = 5.0f;

// The comment is a whole number of 1/256 dB: "-1280" is -5 dB, which becomes 0 dB after the shift.
// Trailing text or a value outside 16 bits is refused, leaving *db untouched.
bool R128Gain(const std::vector<std::string>& comments, const char* name, float* db) {
  const std::string text = CommentValue(comments, name);
  if (text.empty()) return false;
  char* end = nullptr;
  const long q8 = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || q8 < -32768 || q8 > 32767) return false;
  *db = static_cast<float>(q8) / 256.0f + R128_TO_REPLAYGAIN_DB;
  return true;
}

}  // namespace

int ShapedChannels(const SourceFacts& facts, const PcmShape& shape) {
  return shape.mono ? 1 : facts.channels;
}

int ShapedRate(const SourceFacts& facts, const PcmShape& shape) {
  return shape.halfRate ? facts.rate / 2 : facts.rate;
}

int ShapePcm(const PcmShape& shape, int channels, float* pcm, int frames) {
  if (shape.gain != 1.0f) {
    for (int i = 0; i < frames * channels; ++i) pcm[i] *= shape.gain;
  }
  int out = channels;
  if (channels == 2 && shape.mono) {
    // Going forward in place works because frame f is written at or before the samples it reads,
    // never over ones still needed.
    for (int f = 0; f < frames; ++f) pcm[f] = (pcm[2 * f] + pcm[2 * f + 1]) * 0.5f;
    out = 1;
  } else if (channels == 2 && shape.reverse) {
    for (int f = 0; f < frames; ++f) std::swap(pcm[2 * f], pcm[2 * f + 1]);
  }
  if (!shape.halfRate) return frames;
  // Each pair of frames is averaged into one, so 5 frames give 2 and the last is left out.
  const int half = frames / 2;
  for (int f = 0; f < half; ++f)
    for (int c = 0; c < out; ++c)
      pcm[f * out + c] = (pcm[2 * f * out + c] + pcm[(2 * f + 1) * out + c]) * 0.5f;
  return half;
}

ReplayGainValues ReplayGainFromComments(const SourceFacts& facts) {
  ReplayGainValues v;
  const std::vector<std::string>& c = facts.comments;
  auto number = [&c](const char* name, bool* has, float* value) {
    const std::string text = CommentValue(c, name);
    float x;
    if (!text.empty() && ParseReplayGainNumber(text, &x)) {
      *has = true;
      *value = x;
    }
  };
  // Opus files carry R128 gains, which win; the ReplayGain names below fill in only a gain that is
  // still missing.
  if (facts.format == SourceFormat::OPUS) {
    v.hasTrackGain = R128Gain(c, "R128_TRACK_GAIN", &v.trackGainDb);
    v.hasAlbumGain = R128Gain(c, "R128_ALBUM_GAIN", &v.albumGainDb);
  }
  if (!v.hasTrackGain) number("REPLAYGAIN_TRACK_GAIN", &v.hasTrackGain, &v.trackGainDb);
  if (!v.hasAlbumGain) number("REPLAYGAIN_ALBUM_GAIN", &v.hasAlbumGain, &v.albumGainDb);
  number("REPLAYGAIN_TRACK_PEAK", &v.hasTrackPeak, &v.trackPeak);
  number("REPLAYGAIN_ALBUM_PEAK", &v.hasAlbumPeak, &v.albumPeak);
  // A negative peak makes no sense, so it counts as absent.
  if (v.hasTrackPeak && v.trackPeak < 0) v.hasTrackPeak = false;
  if (v.hasAlbumPeak && v.albumPeak < 0) v.hasAlbumPeak = false;
  return v;
}

}  // namespace plovex
