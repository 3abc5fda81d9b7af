// What the local file decode thread plays from: a track source decodes one file into the engine's
// 16-bit granules and sends each on (the DSP plug-in, the output, the visualizations), seeks by the
// position slider's frames and tells the track's facts. MPEG audio is walked frame by frame by our
// own decoder (engine/mpeg_track_source.h); FLAC, Ogg Vorbis and Ogg Opus come from their
// libraries (engine/library_track_source.h). Which one a file gets is chosen by its content when
// it starts, by OpenTrackSource.
#pragma once

#include <memory>
#include <string>

#include "sources/pcm_source.h"
#include "tags/replaygain.h"

namespace plovex {

struct PlaybackState;

// The facts the displays, the seek requests and the output read; PublishTrackFacts copies them
// into the track.
struct TrackFacts {
  SourceFormat format = SourceFormat::UNKNOWN;
  int rate = 0;           // the file's sampling rate
  int bitrate = 0;        // bits per second (the first frame's, or the file's nominal rate)
  int outChannels = 2;    // the channels the output gets (1 under the mono setting)
  int outRate = 44100;    // the rate the output gets (halved under the half-rate setting)
  int halfRate = 0;       // 1 when every granule holds half as many frames
  int lengthSeconds = 1;  // at least 1
  int totalFrames = 0;    // the length in the position slider's frames
};

// Step results.
enum : int { STEP_GO_ON = 0, STEP_GAVE_UP = 1, STEP_END = 5 };

class TrackSource {
 public:
  virtual ~TrackSource() = default;
  // The track's facts: fixed at the open, except the length of a file that grows or shrinks
  // while it plays (after Follow answered true).
  virtual const TrackFacts& Facts() const = 0;
  // Decodes the next stretch of the file (one MPEG frame, or one granule of a library's samples):
  // each granule is left in the decoder state's pcmGranule and sent on at once. STEP_GO_ON,
  // STEP_GAVE_UP (no frame could be found) or STEP_END (the end, or a fault that ends the track:
  // the play indicator then shows it).
  virtual int Step() = 0;
  // Moves so that the next Step starts at the position slider's frame `frame`, the equalizer's
  // memory cleared. Returns the time in milliseconds the output's clock restarts at, or -1 when
  // the frame lies at or past the end (or the file cannot seek there): the track then ends.
  virtual int Seek(int frame) = 0;
  // Called between steps while the output can take more (`draining` while the end plays out):
  // follows a file that changes its size while it plays. True when the audio's end moved (the
  // facts' length is new, and the track does not end yet).
  virtual bool Follow(bool draining) = 0;
  // The last fault's text, "" when none.
  virtual std::string Error() const = 0;
};

// Opens the local file `name` (or the built-in clip) for `track` by its content: FLAC, Ogg Vorbis
// and Ogg Opus through their libraries, anything else as MPEG audio; the track's decoder, its
// hooks, its gapless trim and its ReplayGain are set up under the settings. Null when the file
// cannot be played, with the message to show in *error ("" when there is nothing to tell).
std::unique_ptr<TrackSource> OpenTrackSource(PlaybackState& track, const std::string& name,
                                             std::string* error);

// Copies the facts into the track's fields (at the start, before any thread reads them).
void PublishTrackFacts(PlaybackState& track, const TrackFacts& facts);

// The factor of a track's ReplayGain values under the settings (1 when off, or at 0 dB): the
// track's or the album's gain as the mode chooses (the album's when a neighbour in the list is of
// the same album, in the automatic mode), the preamplifier and the no-clip rule. `name` is the
// file's.
float ReplayGainUnderSettings(const ReplayGainValues& values, const std::string& name);

}  // namespace plovex
