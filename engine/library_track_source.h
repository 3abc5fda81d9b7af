// FLAC, Ogg Vorbis and Ogg Opus as the engine plays them: the format's library (sources/) gives
// the samples, which pass the equalizer (time-domain filters matched to the MPEG path's bands),
// the ReplayGain, mono, reversed sides and half rate, are rounded into the engine's 16-bit
// granules of 576 frames and go out the way MPEG audio's granules go.
#pragma once

#include <memory>
#include <string>

#include "engine/track_source.h"

namespace plovex {

struct PlaybackState;

// The frames of a source that make one "frame" of the position slider, the seek requests and
// the remote's frame counts (as an MPEG-1 Layer III frame does).
inline constexpr int PCM_FRAME_SAMPLES = 1152;

// Opens `name`, known by its content to be of `kind`, as a track source: the track's decoder
// state takes its granules, its ReplayGain comes from the file's comments (for Opus the R128
// tags first). Null with the message to show in *error ("Could not play this FLAC file: ...").
std::unique_ptr<TrackSource> OpenLibraryTrackSource(PlaybackState& track, const std::string& name,
                                                    SourceFormat kind, std::string* error);

// The same over a source already open, a file's or a stream's (`name` is the entry's, for the
// album's ReplayGain, which a stream does without).
std::unique_ptr<TrackSource> MakeLibraryTrackSource(PlaybackState& track,
                                                    std::unique_ptr<PcmSource> source,
                                                    const std::string& name);

}  // namespace plovex
