// The network stream's side of playback: the mirrored ring the reader thread fills and the stream
// decode thread reads, and the network source that fills it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plovex {

struct PlaybackState;
struct WorkerState;

inline constexpr int STREAM_RING_SIZE = 32768;
// The stream decoder decodes only while at least this many bytes lie ahead of its read offset.
inline constexpr uint64_t STREAM_DECODE_AHEAD = 2048;

// StreamRing::ended.
enum : int { STREAM_GOING = 0, STREAM_ENDED = 1, STREAM_GIVEN_UP = 2 };
// Refill's answers besides a count of bytes.
enum : int { REFILL_ENDED = -1, REFILL_GIVEN_UP = -2 };

// Every byte at ring offset p is stored at p and p + STREAM_RING_SIZE, so any run of up to
// STREAM_RING_SIZE bytes starting in the first half reads without wrapping. The offsets count
// all bytes ever stored and consumed.
struct StreamRing {
  std::vector<uint8_t> bytes;  // 2 * STREAM_RING_SIZE
  std::atomic<uint64_t> writeOffset{0};
  std::atomic<uint64_t> readOffset{0};
  void* connection = nullptr;  // the network source's own record
  // The server's Content-Type, lower case, without its parameters ("audio/ogg"); set by Open.
  std::string contentType;
  // STREAM_ENDED once the reader has stored the stream's last byte (the server closed, or fell
  // silent too long), STREAM_GIVEN_UP when a wait for bytes was given up.
  std::atomic<int> ended{STREAM_GOING};
  // Set before the threads start when the decode thread plays the stream's end out itself (its
  // decoder takes every byte, as an Ogg stream's does): the reader then only marks the end.
  int decoderEnds = 0;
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
  // UI thread, after Open and before the reader thread starts (while the decoder's library reads
  // a stream's headers): receives more of the stream into the ring, as Open's pre-fill does, never
  // more than the ring has room for. The bytes stored (0 when only metadata came), REFILL_ENDED
  // at the end of the stream or on a fault, REFILL_GIVEN_UP when the wait was given up.
  virtual int Refill(StreamRing& ring) = 0;
  // Any thread: a title the stream's own data names (the comments of an Ogg stream's song)
  // becomes the stream's title, as a metadata title does; the caller posts WM_STREAM_TITLE.
  virtual void SetStreamTitle(StreamRing& ring, const std::string& title) = 0;
};

// The source without a network: no location opens (StartSource skips it), so there is nothing to
// close or read.
class SilentStreamSource : public StreamSource {
 public:
  int Open(StreamRing&, const char*) override { return -1; }
  void Close(StreamRing&) override {}
  void ReaderThread(WorkerState&, std::shared_ptr<PlaybackState>) override {}
  int Refill(StreamRing&) override { return REFILL_ENDED; }
  void SetStreamTitle(StreamRing&, const std::string&) override {}
};

// The source in force, wired by WirePlayer (app/wiring.cpp); null puts the source without a network
// back.
void SetStreamSource(StreamSource* source);
// Any thread.
StreamSource& CurrentStreamSource();
// True once a network source is wired (locations can be opened at all).
bool HaveStreamSource();

}  // namespace plovex
