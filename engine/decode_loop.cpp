#include "engine/decode_loop.h"

#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/mpeg_track_source.h"
#include "engine/playback_control.h"
#include "platform/threads.h"

namespace plovex {

void TrackIndicator(PlaybackState& track, int state) {
  GateHold hold(track);
  if (hold) Shell().DrawPlayIndicator(state);
}

void TrackPostEndOfTrack(PlaybackState& track) {
  GateHold hold(track);
  if (hold) Shell().PostMessage(WM_END_OF_TRACK, 0, 0);
}

// A track that hands its output on to the next posts its end when this much is left to hear.
constexpr int HAND_OVER_LEAD_MS = 500;

bool TrackDrainGoesOn(PlaybackState& track, const WorkerState& self) {
  track.draining = 1;
  if (track.handOverAtEnd) {
    int queued;
    {
      GateHold hold(track);
      if (!hold) return false;
      queued = OutputQueuedMs();
    }
    // Early enough for the next track to start and write before the device runs dry.
    if (queued <= HAND_OVER_LEAD_MS) {
      track.handedOver = 1;
      TrackPostEndOfTrack(track);
      return false;
    }
  }
  int playing;
  {
    GateHold hold(track);
    if (!hold) return false;
    playing = OutputIsPlaying();
  }
  if (playing) return true;
  if (!self.stop.load()) TrackPostEndOfTrack(track);
  return false;
}

namespace {

// The longest a decode thread with a full output sleeps: it is woken when a buffer comes back,
// by a seek and by a stop (a pause draws its own indicator), so this is a safety net only. It is
// well above a buffer's length, or the thread would wake twice per buffer.
constexpr int IDLE_WAIT_MS = 1000;

}  // namespace

void FileDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> keep) {
  PlaybackState& track = *keep;
  TrackSource& source = *track.source;
  SetCurrentThreadName("plovex-decode");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_DECODE);
  PlaybackControl& control = Playback();
  while (!self.stop.load() && !track.detached.load()) {
    // Seek.
    const int seek = track.seekRequest.load();
    if (seek >= 0) {
      const int ms = source.Seek(seek);
      if (ms < 0) {
        track.seekRequest = -1;
        TrackPostEndOfTrack(track);
        return;
      }
      track.frameCounter = seek;
      const bool paused = control.paused.load();
      if (paused) track.pendingPausedIndicator = 1;
      {
        GateHold hold(track);
        if (!hold) return;
        OutputReset(ms);
        if (paused) OutputPause(1);
      }
      // A new request made meanwhile stays for the next pass.
      int expected = seek;
      track.seekRequest.compare_exchange_strong(expected, -1);
      track.draining = 0;
    }
    int canWrite;
    {
      GateHold hold(track);
      if (!hold) return;
      canWrite = OutputCanWrite();
    }
    // A file whose end moved while it plays goes on from where it was.
    if (canWrite && source.Follow(track.draining.load() != 0)) {
      track.lengthSeconds = source.Facts().lengthSeconds;
      track.totalFrames = source.Facts().totalFrames;
      track.draining = 0;
    }
    int result = STEP_GO_ON;
    if (!track.draining.load() && canWrite) {
      result = source.Step();
      // The WAV file could not take more (a full disk): the track ends here.
      if (result == STEP_GO_ON && OutputWriteFailed() != 0) {
        TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
        result = STEP_END;
      }
    } else {
      if (track.pendingPausedIndicator.exchange(0)) TrackIndicator(track, PLAY_INDICATOR_PAUSED);
      OutputWaitWritable(IDLE_WAIT_MS);
    }
    if (!track.draining.load()) {
      if (result == STEP_GO_ON) continue;
      GateHold hold(track);
      if (!hold) return;
      OutputWrite(nullptr, 0, 0);
    }
    if (TrackDrainGoesOn(track, self)) continue;
    return;
  }
}

int StreamOutputWritable(PlaybackState& track) {
  int canWrite;
  {
    GateHold hold(track);
    if (!hold) return STREAM_OUTPUT_GATE_CLOSED;
    canWrite = OutputCanWrite();
  }
  if (canWrite) return STREAM_OUTPUT_WRITABLE;
  if (Playback().paused.load()) TrackIndicator(track, PLAY_INDICATOR_PAUSED);
  OutputWaitWritable(IDLE_WAIT_MS);
  return STREAM_OUTPUT_FULL;
}

void StreamDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> keep) {
  PlaybackState& track = *keep;
  StreamRing& ring = *track.ring;
  SetCurrentThreadName("plovex-decode");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_DECODE);
  while (!self.stop.load() && !track.detached.load()) {
    const int output = StreamOutputWritable(track);
    if (output == STREAM_OUTPUT_GATE_CLOSED) return;
    if (output == STREAM_OUTPUT_FULL) continue;
    bool waited = false;
    while (!self.stop.load() &&
           ring.writeOffset.load() - ring.readOffset.load() < STREAM_DECODE_AHEAD) {
      if (!waited) TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
      waited = true;
      SleepMs(20);
    }
    if (self.stop.load()) return;
    if (waited) TrackIndicator(track, PLAY_INDICATOR_PLAYING);
    InputWindow& w = track.walk.window;
    while (w.readPos >= w.start + STREAM_RING_SIZE) w.readPos -= STREAM_RING_SIZE;
    const uint8_t* before = w.readPos;
    DecodeStep(track);
    ring.readOffset += static_cast<uint64_t>(w.readPos - before);
  }
}

}  // namespace plovex
