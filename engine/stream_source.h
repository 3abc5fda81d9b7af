// The network stream's side of playback: the mirrored ring the reader thread fills and the stream
// decode thread reads, and the network source that fills it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace plovex {

struct PlaybackState;
struct WorkerState;

inline constexpr int STREAM_RING_SIZE = 32768;
// The stream decoder decodes only while at least this many bytes lie ahead of its read offset.
inline constexpr uint64_t STREAM_DECODE_AHEAD = 2048;

// Every byte at ring offset p is stored at p and p + STREAM_RING_SIZE, so any run of up to
// STREAM_RING_SIZE bytes starting in the first half reads without wrapping. The offsets count
// all bytes ever stored and consumed.
struct StreamRing {
  std::vector<uint8_t> bytes;  // 2 * STREAM_RING_SIZE
  std::atomic<uint64_t> writeOffset{0};
  std::atomic<uint64_t> readOffset{0};
  void* connection = nullptr;  // the network source's own record
};

// The network source: the net code implements it. Until it is wired, a source without a network
// answers and a location cannot be opened (StartSource skips it).
class StreamSource {
 public:
  virtual ~StreamSource() = default;

  // UI thread, from StartSource: connect, offer to save, pre-fill the ring (captions and messages
  // as the network source gives them). 0, or -1 with everything released.
  virtual int Open(StreamRing& ring, const char* location) = 0;
  // Closes the connection (and a save file). Called once per successful open, on whichever thread
  // lets the track go last.
  virtual void Close(StreamRing& ring) = 0;
  // The reader thread's body: receives into the ring until self.stop is set or the stream ends
  // (then it flushes the output, waits for it and posts the end of the track). The state is the
  // thread's own reference.
  virtual void ReaderThread(WorkerState& self, std::shared_ptr<PlaybackState> state) = 0;
};

// The source without a network: no location opens (StartSource skips it), so there is nothing to
// close or read.
class SilentStreamSource : public StreamSource {
 public:
  int Open(StreamRing&, const char*) override { return -1; }
  void Close(StreamRing&) override {}
  void ReaderThread(WorkerState&, std::shared_ptr<PlaybackState>) override {}
};

// The source in force, wired by WirePlayer (app/wiring.cpp); null puts the source without a network
// back.
void SetStreamSource(StreamSource* source);
// Any thread.
StreamSource& CurrentStreamSource();
// True once a network source is wired (locations can be opened at all).
bool HaveStreamSource();

}  // namespace plovex
