#include "engine/decode_loop.h"

#include <sys/stat.h>

#include "decoder/decoder.h"
#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "platform/fault_guard.h"
#include "platform/file_read.h"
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

void ComputeTrackLength(PlaybackState& track) {
  const FrameHeader& h = track.walk.firstHeader;
  track.samplesPerFrame = (h.id == 1 || h.layer == 2) ? 1152 : 576;
  // A tag frame's count is the length; without one, the first frame's bitrate over the window.
  const double counted = VbrSeconds(track.walk.vbr, h);
  if (counted > 0.0) {
    track.lengthSeconds = std::max(1, static_cast<int>(counted));
    track.totalFrames = track.walk.vbr.frames;
    return;
  }
  const int bitrate = track.bitrate.load();
  const double seconds =
      bitrate > 0 ? static_cast<double>(track.walk.window.length) / bitrate * 8.0 : 0.0;
  track.lengthSeconds = std::max(1, static_cast<int>(seconds));
  track.totalFrames = static_cast<int>(track.sampleRate.load() * seconds / track.samplesPerFrame);
}

int64_t SeekOffset(const PlaybackState& track, int frame) {
  const StreamWalk& walk = track.walk;
  const int64_t length = walk.window.length;
  const VbrHeader& vbr = walk.vbr;
  if (vbr.frames > 0) {
    if (frame >= vbr.frames) return length;
    const int64_t at = VbrSeekOffset(vbr, frame);
    if (at >= 0) return walk.vbrFrameOffset + at;
  }
  const int total = std::max(1, track.totalFrames.load());
  return (length / total) * frame;
}

namespace {

// The longest a decode thread with a full output sleeps: it is woken when a buffer comes back,
// by a seek and by a stop (a pause draws its own indicator), so this is a safety net only. It is
// well above a buffer's length, or the thread would wake twice per buffer.
constexpr int IDLE_WAIT_MS = 1000;

// Maps the file again at its new size, keeping the read position's offset. The window still
// starts after the leading tags; a file cut back into them leaves an empty window.
bool Remap(PlaybackState& track, size_t newSize) {
  const size_t offset = static_cast<size_t>(track.walk.window.readPos - track.walk.window.start);
  const uint8_t* view = MapFileView(track.fileHandle, newSize);
  if (view == nullptr) return false;
  UnmapFileView(track.mapping, track.mappingLength);
  track.mapping = view;
  track.mappingLength = newSize;
  const size_t skip = std::min(static_cast<size_t>(track.leadingBytes), newSize);
  const size_t length = newSize - skip;
  track.walk.window.start = track.mapping + skip;
  track.walk.window.length = static_cast<int32_t>(length);
  track.walk.window.readPos = track.walk.window.start + std::min(offset, length);
  ComputeTrackLength(track);
  return true;
}

}  // namespace

int DecodeStep(PlaybackState& track) {
  DecoderState& d = *track.decoder;
  StreamWalk& walk = track.walk;
  const int before = track.frameCounter.load();
  walk.frameCounter = before;
  int r = STEP_GO_ON;
  if (track.isMapped) {
    // A mapped file cut short while it plays faults on the first read past its new end: that
    // ends the track (the growth check then follows the new size) instead of the process.
    const uint8_t* stepStart = walk.window.readPos;
    struct Call {
      DecoderState* d;
      StreamWalk* walk;
      int* r;
    } call{&d, &walk, &r};
    const int fault = CallGuardedQuick(
        [](void* c) {
          auto* k = static_cast<Call*>(c);
          *k->r = WalkStep(*k->d, *k->walk);
        },
        &call, FAULT_BUS);
    if (fault != 0) {
      walk.window.readPos = stepStart;
      d.inSync = 0;
      ResetDecoder(d, false);
      r = STEP_END;
    }
  } else {
    r = WalkStep(d, walk);
  }
  // A seek requested meanwhile keeps its frame number.
  int expected = before;
  track.frameCounter.compare_exchange_strong(expected, walk.frameCounter);
  if (r == STEP_GO_ON && d.inSync) {
    if (walk.bitrateChanged) {
      GateHold hold(track);
      if (hold) {
        Shell().DrawStreamInfo(BitrateKbps(walk.header),
                               SampleRate(walk.header) / (track.halfRate ? 2000 : 1000));
      }
    }
  } else if (r == STEP_END || !d.inSync) {
    TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
  }
  return r;
}

void FileDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> keep) {
  PlaybackState& track = *keep;
  DecoderState& d = *track.decoder;
  SetCurrentThreadName("plovex-decode");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_DECODE);
  const int framesPerSecond = track.sampleRate.load() / track.samplesPerFrame;
  int countdown = framesPerSecond;
  PlaybackControl& control = Playback();
  while (!self.stop.load() && !track.detached.load()) {
    // Seek.
    const int seek = track.seekRequest.load();
    if (seek >= 0) {
      ResetDecoder(d, true);
      track.frameCounter = seek;
      const int total = std::max(1, track.totalFrames.load());
      const int64_t offset = SeekOffset(track, seek);
      if (offset >= track.walk.window.length) {
        track.seekRequest = -1;
        TrackPostEndOfTrack(track);
        return;
      }
      track.walk.window.readPos = track.walk.window.start + offset;
      SetInSync(d, 0);
      const bool paused = control.paused.load();
      if (!paused) {
        TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
      } else {
        track.pendingPausedIndicator = 1;
      }
      {
        GateHold hold(track);
        if (!hold) return;
        const int ms = static_cast<int>(static_cast<int64_t>(seek) * 1000 / total *
                                        track.lengthSeconds.load());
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
    // A mapped file that grows while it plays is followed: its size is looked at once a second
    // of audio while decoding (not on every frame), and on every pass while the end plays out.
    if (track.isMapped && canWrite) {
      if (--countdown <= 0 || track.draining.load()) {
        countdown = framesPerSecond;
        struct stat st {};
        if (fstat(track.fileHandle, &st) == 0 && st.st_size > 0 &&
            st.st_size != static_cast<off_t>(track.mappingLength) && st.st_size <= INT32_MAX) {
          if (Remap(track, static_cast<size_t>(st.st_size))) track.draining = 0;
        }
      }
    }
    int result = STEP_GO_ON;
    if (!track.draining.load() && canWrite) {
      result = DecodeStep(track);
      // The WAV file could not take more (a full disk): the track ends here.
      if (result == STEP_GO_ON && OutputWriteFailed() != 0) result = STEP_END;
    } else {
      if (track.pendingPausedIndicator.exchange(0)) TrackIndicator(track, PLAY_INDICATOR_PAUSED);
      OutputWaitWritable(IDLE_WAIT_MS);
    }
    if (!track.draining.load()) {
      if (result == STEP_GO_ON) continue;
      TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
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
