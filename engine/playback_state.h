// The playback record. PlaybackControl is the one process-wide part (command state, the running
// track, its threads); PlaybackState holds one track from StartSource to Stop: its source, the
// decoder working on it, the frame and stream facts and the seek request. The decode threads hold
// their own reference to it, so a thread that had to be abandoned at Stop still owns everything
// it reads; and every call it makes to the output, the visualization or the shell passes through
// the track's gate, which Stop closes before it closes the output.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decoder/decoder_state.h"
#include "decoder/frame_header.h"
#include "decoder/gapless_trim.h"
#include "decoder/stream_walk.h"
#include "engine/stream_source.h"
#include "engine/track_source.h"
#include "platform/threads.h"
#include "sources/ogg_stream.h"

namespace plovex {

struct PlaybackState {
  PlaybackState() = default;
  PlaybackState(const PlaybackState&) = delete;
  PlaybackState& operator=(const PlaybackState&) = delete;
  ~PlaybackState();

  // Source.
  int isStream = 0;
  int isMapped = 0;
  int fileHandle = -1;  // a mapped file stays open for the growth check
  const uint8_t* mapping = nullptr;
  size_t mappingLength = 0;
  std::vector<uint8_t> fileBuffer;  // a whole file (or the built-in clip)
  // The ID3v2 tags in front of a local file's first frame: the window starts after them.
  int32_t leadingBytes = 0;
  std::unique_ptr<StreamRing> ring;
  std::unique_ptr<DecoderState> decoder;  // its input is walk.window; its hooks lead here
  // What the decode thread plays from: a local file's (MPEG audio walked by our decoder, or a
  // library's samples), or an Ogg stream's; null for an MPEG stream, whose thread walks the ring.
  std::unique_ptr<TrackSource> source;
  // An Ogg Vorbis or Opus network stream: its library source (the one source reads), which reads
  // the ring through the track, and the decode thread that reads it (null while the source opens
  // on the UI thread, which then fills the ring itself).
  OggStreamSource* oggStream = nullptr;
  std::atomic<const WorkerState*> ringReader{nullptr};
  // Set (under the gate) when a fault in such a stream's data ended it; Stop shows it.
  std::string streamFault;

  // Frame state: the window with readPos, the current and first header, the resync budget (the
  // same walk plovex-decode makes). frameCounter is the shared copy the UI thread may set.
  StreamWalk walk;
  std::atomic<int> frameCounter{0};
  std::atomic<int> totalFrames{0};
  // The encoder's delay and padding (and the decoder's delay) cut from a local file's PCM when
  // gapless playback is on and the file's tag frame declares them; inactive otherwise.
  GaplessTrim trim;
  // The track's ReplayGain as a factor on the decoded values (1 when off or 0 dB: then nothing is
  // scaled); folded into the equalizer's preamplifier while the equalizer is on.
  float replayGain = 1.0f;

  // Stream facts (read by the displays).
  std::atomic<int> sampleRate{0};
  std::atomic<int> bitrate{0};
  std::atomic<int> lengthSeconds{0};

  // Output format.
  int outChannels = 2;
  int outBits = 16;
  int outRate = 44100;
  int halfRate = 0;

  std::atomic<int> seekRequest{-1};
  // Gapless joins: at its end the track posts the end of the track while its last half second
  // still plays (handOverAtEnd, set at the start), and marks that it did (handedOver): Stop
  // then keeps the output open for the next track.
  int handOverAtEnd = 0;
  std::atomic<int> handedOver{0};
  std::atomic<int> draining{0};
  std::atomic<int> pendingPausedIndicator{0};

  // The visualization's automatic gain for this track.
  float levelPeak = 16.0f;

  // The gate: held around every call a decode or reader thread makes to the output, the
  // visualization delay lines and the shell; closed (detached) by Stop before it closes them.
  std::mutex gate;
  std::atomic<int> detached{0};
};

// Holds the gate for one call out; false when the track has been abandoned (go no further).
struct GateHold {
  explicit GateHold(PlaybackState& s) : state(s), lock(s.gate) {}
  explicit operator bool() const { return !state.detached.load(); }
  PlaybackState& state;
  std::lock_guard<std::mutex> lock;
};

struct PlaybackControl {
  std::atomic<int> playing{0};
  std::atomic<int> paused{0};
  int startRetriesLeft = 10;
  int startFailuresInRow = 0;  // entries that could not be started since the last that could
  std::shared_ptr<PlaybackState> current;  // the track from StartSource to Stop
  Worker decodeThread;
  Worker readerThread;
  int tablesBuilt = 0;
  // While Play opens a source (a stream connects and fills on the UI thread, which keeps
  // handling messages): a Stop or Play made meanwhile gives the start up, and such a Play then
  // starts again once the first has returned.
  int starting = 0;
  std::atomic<int> startAbandoned{0};
  int playAfterStart = 0;
  // The track that ended last lost its output (a WAV file that could not be written): the list
  // does not go on by itself. Cleared by the next Play.
  int outputFailed = 0;
};

PlaybackControl& Playback();

}  // namespace plovex
