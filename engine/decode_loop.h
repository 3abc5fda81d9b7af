// The decode loop: DecodeStep decodes the frame whose header is held and finds the next one; the
// file decode thread adds seeking, following a growing mapped file and draining at the end; the
// stream decode thread reads the network ring.
#pragma once

#include <memory>

#include "engine/playback_state.h"

namespace plovex {

// DecodeStep results.
enum : int { STEP_GO_ON = 0, STEP_GAVE_UP = 1, STEP_END = 5 };

int DecodeStep(PlaybackState& track);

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

// Recomputes lengthSeconds, samplesPerFrame and totalFrames: from the frame count of the tag
// frame the stream opened with, else from the window length and the first frame's bitrate.
void ComputeTrackLength(PlaybackState& track);

// The window offset a seek to frame index `frame` starts looking for a header at: through the
// tag frame's table or counts when there is one, else the window shared out evenly. At or past
// the window's length when the frame lies beyond the data.
int64_t SeekOffset(const PlaybackState& track, int frame);

}  // namespace plovex
