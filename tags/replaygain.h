// ReplayGain: how much louder or quieter a track (or the album it belongs to) should play so that
// all tracks sound equally loud, with the loudest sample it holds. Read from the ID3v2 tag
// (TXXX frames REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK, as taggers write
// them, or RVA2 frames "track" and "album"), else from the gain the encoder measured (the LAME
// extension of the tag frame), and turned into the factor the decoded samples are scaled by.
#pragma once

#include <string>

#include "decoder/lame_tag.h"
#include "tags/id3v2_tag.h"

namespace plovex {

struct ReplayGainValues {
  bool hasTrackGain = false, hasTrackPeak = false, hasAlbumGain = false, hasAlbumPeak = false;
  float trackGainDb = 0, trackPeak = 0, albumGainDb = 0, albumPeak = 0;  // peak: 1 = full scale
  bool Any() const { return hasTrackGain || hasAlbumGain; }
};

// The values of a tag: TXXX first, RVA2 for what TXXX does not give. Values that do not read as
// numbers (or are not finite) are left out.
ReplayGainValues ReplayGainFromId3v2(const Id3v2Tag& tag);

// Fills in, from the encoder's extension (when its checksum holds), what `values` lacks.
void AddLameReplayGain(const LameTag& lame, ReplayGainValues* values);

// "-6.54 dB", "+2.1", "0.988": the number at the start of a TXXX value; false for anything else.
bool ParseReplayGainNumber(const std::string& text, float* value);

struct ReplayGainChoice {
  bool album = false;  // the album's gain rather than the track's (each falls back on the other)
  int preampDb = 0;    // added to the file's own gain
  int noGainDb = 0;    // the gain of a file that has none
  bool noClip = true;  // keep gain x peak at or below full scale, when the peak is known
};

// The album a file's tags name (ID3v2 first, then ID3v1); "" when none does or the file cannot be
// read. For the "album when the neighbours share it" mode.
std::string AlbumOfFile(const std::string& path);

// The factor the samples are scaled by: exactly 1 for 0 dB, so that nothing changes then.
float ReplayGainFactor(const ReplayGainValues& values, const ReplayGainChoice& choice);

}  // namespace plovex
