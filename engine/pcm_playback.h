// Playing a FLAC, Ogg Vorbis or Ogg Opus file: the track's source is its format's library
// (sources/), chosen by the file's content when it starts; the decode thread reads granules of
// 576 frames from it and sends them the way MPEG audio's granules go (DSP plug-in, output, the
// visualizations), with seeking, the end played out and the hand-over of gapless joins.
#pragma once

#include <memory>
#include <string>

#include "engine/playback_state.h"

namespace plovex {

// The frames of a source that make one "frame" of the position slider, the seek requests and
// the remote's frame counts (as an MPEG-1 Layer III frame does).
inline constexpr int PCM_FRAME_SAMPLES = 1152;

// Opens `name` into track.pcm and fills the track's format facts (rate, channels, length, the
// output format under the mono, reverse and half-rate settings). 0, or -1 with the reason in
// *error ("Ogg Opus: damaged ...").
int OpenPcmTrack(PlaybackState& track, const std::string& name, std::string* error);
// The same facts for a track whose pcm source is already open (a network stream's).
void PreparePcmTrack(PlaybackState& track);

// Decodes one granule and sends it on; STEP_GO_ON, or STEP_END at the end or on a fault.
int PcmDecodeStep(PlaybackState& track);

// The decode thread of such a track; it holds its own reference.
void PcmDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> track);

}  // namespace plovex
