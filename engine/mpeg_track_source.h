// MPEG audio as the engine plays it: our decoder walks the track's window frame by frame (the same
// walk plovex-decode makes), its hooks leading to the track (the output stage, the DSP plug-in's
// spectrum and subband hooks, the equalizer with the ReplayGain folded in). A local file is one
// track source; a stream's decode thread uses the same walk and step on its ring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/track_source.h"

namespace plovex {

struct PlaybackState;

// Points the track's decoder hooks at the track, opens the walk on the track's window (the
// opening search and its refusals) and applies the mono, reversed-sides and half-rate settings.
// 0, or -1 with the refusal's message in *error.
int OpenMpegWalk(PlaybackState& track, std::string* error);

// The facts of an opened walk: the first frame's rate and bitrate, the output format and the
// length (from the tag frame's frame count, else the window's length at the first frame's
// bitrate).
TrackFacts MpegTrackFacts(const PlaybackState& track);

// Decodes the frame whose header is held and finds the next one (a file's or a stream's);
// STEP_GO_ON, STEP_GAVE_UP or STEP_END.
int DecodeStep(PlaybackState& track);

// The window offset a seek to frame index `frame` starts looking for a header at: through the
// tag frame's table or counts when there is one, else the window shared out evenly. At or past
// the window's length when the frame lies beyond the data.
int64_t SeekOffset(const PlaybackState& track, int frame);

// A local MPEG audio file (mapped above the whole-file limit, else read whole) or the built-in
// clip, as a track source; its gapless trim and ReplayGain (ID3v2 tag, else the LAME tag frame)
// set on the track.
std::unique_ptr<TrackSource> OpenMpegTrackSource(PlaybackState& track, const std::string& name,
                                                 std::string* error);

}  // namespace plovex
