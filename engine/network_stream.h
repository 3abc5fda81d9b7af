// One network stream: the connection (direct or through the proxy, plain or TLS), the request,
// the response header (redirects followed), the metadata taken out of the audio, and the save
// file that receives every audio byte as it arrives. Used by the stream source of playback and by
// the download of playlists named by a location.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/stream_response.h"
#include "platform/net_socket.h"

namespace plovex {

// Time limits, in milliseconds.
inline constexpr int STREAM_CONNECT_TIMEOUT_MS = 10000;  // name lookup and connect, each address
inline constexpr int STREAM_HEADER_TIMEOUT_MS = 15000;   // the TLS handshake, the response header
inline constexpr int STREAM_FILL_TIMEOUT_MS = 15000;     // silence while the ring fills first
inline constexpr int STREAM_PLAY_TIMEOUT_MS = 30000;     // silence while playing: the stream ended
inline constexpr int STREAM_MAX_REDIRECTS = 5;

struct StreamConnection {
  NetConnection net;
  std::string location;     // after redirects
  StreamResponse response;  // of the final request
  std::string pending;      // audio bytes that came with the header
  bool ended = false;       // the server closed before any audio
  IcyDemux icy;
  int saveFd = -1;
  // The latest StreamTitle (at first the station's name), set by whoever reads the stream;
  // titleChanges counts the changes.
  std::mutex titleLock;
  std::string streamTitle;
  std::atomic<int> titleChanges{0};
};

struct StreamOpenOptions {
  std::string saveFile;  // empty: nothing is saved
  std::string proxy;     // the proxy setting's text
  bool askMetadata = true;
  int headerTimeoutMs = STREAM_HEADER_TIMEOUT_MS;  // the TLS handshake and each response header
  NetWait wait;
};

// Connects, sends the request and reads the response header, following redirects. Failures are
// shown in a message box (nothing is shown when the wait gave up) and return null.
std::unique_ptr<StreamConnection> OpenStream(const std::string& location,
                                             const StreamOpenOptions& options);
// Up to size audio bytes into buffer: their count (0 when a block held only metadata), or -1 at
// the end of the stream, on an error, after timeoutMs without data, or when the wait gave up.
// The bytes are written to the save file before they are returned.
int ReadStream(StreamConnection& c, uint8_t* buffer, int size, int timeoutMs, const NetWait& wait);
// Closes the save file and the connection.
void CloseStream(std::unique_ptr<StreamConnection> c);

// The latest stream title and its change count.
std::string StreamTitle(StreamConnection& c, int* changes);

}  // namespace plovex
