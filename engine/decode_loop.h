// The decode threads: the file decode thread plays a local file from its track source (every
// format through the one loop: seeking, following a file that grows, draining at the end and the
// gapless hand-over); the stream decode thread walks the network ring.
#pragma once

#include <memory>

#include "engine/playback_state.h"
#include "engine/track_source.h"

namespace plovex {

// Thread bodies; each holds its own reference to the track.
void FileDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> track);
void StreamDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> track);

// A stream's decode thread before each step: STREAM_OUTPUT_WRITABLE when the output can take a
// granule; else it waits for a buffer to come back (drawing the paused indicator while paused)
// and answers STREAM_OUTPUT_FULL, or STREAM_OUTPUT_GATE_CLOSED when the track was abandoned.
enum : int { STREAM_OUTPUT_GATE_CLOSED = -1, STREAM_OUTPUT_FULL = 0, STREAM_OUTPUT_WRITABLE = 1 };
int StreamOutputWritable(PlaybackState& track);

// The play indicator and the main window's messages from a decode thread, through the gate.
void TrackIndicator(PlaybackState& track, int state);
void TrackPostEndOfTrack(PlaybackState& track);
// After a local track's last write, with its end queued on the output: true while the output still
// plays it and the thread waits on; false when the thread is done, its end posted (early, as soon
// as no more than half a second is left to hear, when the next track is to take the output on) or
// the gate closed.
bool TrackDrainGoesOn(PlaybackState& track, const WorkerState& self);

}  // namespace plovex
