/*
 * Picks the decoder for a file by its content, and supplies the playback side with the track's
 * facts and its ReplayGain factor. A source has to be opened first, because the facts to publish
 * come from it. No state is kept here between calls.
 */
#include "engine/track_source.h"

#include "engine/engine_settings.h"
#include "engine/library_track_source.h"
#include "engine/mpeg_track_source.h"
#include "engine/playback_state.h"
#include "engine/playlist_link.h"
#include "settings/settings.h"

namespace plovex {

std::unique_ptr<TrackSource> OpenTrackSource(PlaybackState& track, const std::string& name,
                                             std::string* error) {
  error->clear();
  // Known by the content, whatever the name says; what is none of the libraries' formats (the
  // built-in clip too) is walked as MPEG audio, which refuses what is not.
  const SourceFormat kind = SniffFile(name);
  // Every other kind, unknown ones included, falls through to the MPEG opener.
  if (kind == SourceFormat::FLAC || kind == SourceFormat::VORBIS || kind == SourceFormat::OPUS) {
    return OpenLibraryTrackSource(track, name, kind, error);
  }
  return OpenMpegTrackSource(track, name, error);
}

// Copies every fact except format, taking no lock.
void PublishTrackFacts(PlaybackState& track, const TrackFacts& facts) {
  track.sampleRate = facts.rate;
  track.bitrate = facts.bitrate;
  track.outChannels = facts.outChannels;
  track.outRate = facts.outRate;
  track.halfRate = facts.halfRate;
  track.lengthSeconds = facts.lengthSeconds;
  track.totalFrames = facts.totalFrames;
}

float ReplayGainUnderSettings(const ReplayGainValues& values, const std::string& name) {
  const int mode = SettingReplayGainMode();
  if (mode == REPLAYGAIN_OFF) return 1.0f;
  ReplayGainChoice choice;
  choice.album = mode == REPLAYGAIN_ALBUM;
  // Track mode skips this block with album false, so neighbours matter only in automatic mode.
  if (mode == REPLAYGAIN_ALBUM_AUTO) {
    const std::string album = AlbumOfFile(name);
    std::string before, after;
    EngineNeighbourFiles(&before, &after);
    // An empty album never matches, otherwise two untagged neighbours would count as one album. A
    // match on either side is enough.
    choice.album = !album.empty() && ((!before.empty() && AlbumOfFile(before) == album) ||
                                      (!after.empty() && AlbumOfFile(after) == album));
  }
  choice.preampDb = SettingReplayGainPreampDb();
  choice.noGainDb = SettingReplayGainNoGainDb();
  choice.noClip = SettingReplayGainNoClip() != 0;
  return ReplayGainFactor(values, choice);
}

}  // namespace plovex
