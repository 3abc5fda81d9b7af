/*
 * Turns a location into an open audio connection and then hands out its bytes. OpenStream loops
 * over connecting, an optional proxy tunnel, TLS, the request and the header until an answer is
 * not a redirect, and leaves any audio that came with the header in pending. ReadStream serves
 * pending before the socket, takes the metadata out and saves what remains. The title and its
 * change count are shared with other threads under titleLock, while the rest of the connection is
 * used without a lock.
 */
#include "engine/network_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine_shell.h"
#include "engine/stream_location.h"
#include "platform/file_read.h"
#include "platform/threads.h"

namespace plovex {

namespace {

void ShowNetError(const std::string& text, int icon = MESSAGE_ICON_ERROR) {
  Shell().MessageBox(text, "Error", icon, 0);
}

// fmt must take a string and then an int, in that order; text beyond 1199 characters is cut.
std::string Printf(const char* fmt, const std::string& a, int n) {
  char buf[1200];
  std::snprintf(buf, sizeof buf, fmt, a.c_str(), n);
  return buf;
}

// These share one int with the NetResult codes, so their values must stay distinct from them. The
// failure is negative, so OpenStream has to test for it before its general r < 0 branch.
enum : int { READ_HEADER_DONE = 1, READ_HEADER_NONE = 2, READ_HEADER_TOO_LONG = -100 };

// Reads until the response header has ended (READ_HEADER_DONE, headerLength set), the bytes turn
// out to carry no header (READ_HEADER_NONE), or a failure: READ_HEADER_TOO_LONG or a NetResult.
// received holds every byte read.
int ReadHeader(StreamConnection& c, std::string* received, size_t* headerLength, int timeoutMs,
               const NetWait& wait) {
  // One deadline covers the whole header, so a server sending a byte at a time cannot stretch it:
  // with 15000 ms allowed and 4000 used, the next receive waits at most 11000.
  const int64_t end = ClockMs() + timeoutMs;
  char block[4096];
  for (;;) {
    size_t length = 0;
    const int scan = received->empty() ? HEADER_SCAN_MORE : ScanResponseHeader(*received, &length);
    if (scan == HEADER_SCAN_DONE) {
      *headerLength = length;
      return READ_HEADER_DONE;
    }
    if (scan == HEADER_SCAN_NONE) return READ_HEADER_NONE;
    if (scan == HEADER_SCAN_TOO_LONG) return READ_HEADER_TOO_LONG;
    const int left = static_cast<int>(end - ClockMs());
    if (left <= 0) return NET_TIMEOUT;
    // Never more than the limit allows, so an endless header stops at it.
    const size_t room =
        RESPONSE_HEADER_LIMIT + 1 - std::min(received->size(), RESPONSE_HEADER_LIMIT);
    // room is at least 1 even when received has reached the limit, so a receive of zero bytes is
    // never asked for.
    const int n = NetReceive(c.net, block, std::min(sizeof block, room), left, wait);
    if (n < 0) return n;
    received->append(block, static_cast<size_t>(n));
  }
}

// Loops because write may take only part of the bytes. Once saveFd is -1, later calls do nothing.
void WriteSaved(StreamConnection& c, const uint8_t* bytes, size_t n) {
  while (c.saveFd >= 0 && n > 0) {
    const ssize_t w = write(c.saveFd, bytes, n);
    if (w > 0) {
      bytes += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      // A full disk ends the saving, not the playing.
      close(c.saveFd);
      c.saveFd = -1;
    }
  }
}

// Called by IcyFeed during ReadStream, with the connection as context.
void OnMetadata(void* context, std::string_view text) {
  auto& c = *static_cast<StreamConnection*>(context);
  std::string title;
  if (!IcyStreamTitle(text, &title)) return;
  std::lock_guard<std::mutex> hold(c.titleLock);
  // A repeated title leaves the count alone, so a changed count means a different title.
  if (title == c.streamTitle) return;
  c.streamTitle = std::move(title);
  ++c.titleChanges;
}

}  // namespace

std::unique_ptr<StreamConnection> OpenStream(const std::string& location,
                                             const StreamOpenOptions& options) {
  auto c = std::make_unique<StreamConnection>();
  const NetWait& wait = options.wait;
  std::string current = location;
  const ProxyAddress proxy = ParseProxy(options.proxy);
  const bool viaProxy = !proxy.host.empty();
  for (int hop = 0;; ++hop) {
    StreamLocation loc;
    if (!ParseLocation(current, &loc)) {
      ShowNetError("Invalid URL (Only http, https and mms are supported)", MESSAGE_ICON_WARNING);
      return nullptr;
    }
    // With a proxy set, the socket goes to the proxy on every hop; loc still names the server for
    // the tunnel, the TLS handshake and the request.
    const std::string& host = viaProxy ? proxy.host : loc.host;
    const int port = viaProxy ? proxy.port : loc.port;
    int r = NetConnect(c->net, host, port, STREAM_CONNECT_TIMEOUT_MS, wait);
    if (r == NET_ABANDONED) return nullptr;
    if (r == NET_RESOLVE_FAILED) {
      ShowNetError("Error resolving host\n");
      return nullptr;
    }
    if (r == NET_ERROR) {
      ShowNetError("Error creating socket");
      return nullptr;
    }
    if (r != NET_OK) {
      ShowNetError(Printf("Error connecting to %s:%d\n", host, port));
      return nullptr;
    }
    std::string received;
    size_t headerLength = 0;
    const bool secure = loc.scheme == SCHEME_HTTPS;
    if (secure && viaProxy) {
      // The proxy opens a tunnel; TLS then runs with the server itself.
      const std::string tunnel = BuildTunnelRequest(loc);
      r = NetSendAll(c->net, tunnel.data(), tunnel.size(), options.headerTimeoutMs, wait);
      if (r == NET_OK) r = ReadHeader(*c, &received, &headerLength, options.headerTimeoutMs, wait);
      if (r == NET_ABANDONED) return nullptr;
      StreamResponse answer;
      if (r != READ_HEADER_DONE ||
          !ParseResponseHeader(received.substr(0, headerLength), &answer) ||
          answer.status / 100 != 2) {
        ShowNetError("Error: the proxy refused the connection to " + loc.host + "\n" +
                     (answer.statusLine.empty() ? "" : answer.statusLine + "\n"));
        return nullptr;
      }
      // ReadHeader scans whatever received already holds, so the proxy's answer left here would be
      // taken for the server's.
      received.clear();
    }
    if (secure) {
      r = NetStartTls(c->net, loc.host, options.headerTimeoutMs, wait);
      if (r == NET_ABANDONED) return nullptr;
      if (r != NET_OK) {
        ShowNetError("Error: the secure connection to " + loc.host + " failed:\n" + c->net.error +
                     "\n");
        return nullptr;
      }
    }
    // Inside a tunnel the request is written as for a direct connection; only a plain request is
    // read by the proxy itself.
    const std::string request = BuildStreamRequest(loc, viaProxy && !secure, options.askMetadata);
    r = NetSendAll(c->net, request.data(), request.size(), options.headerTimeoutMs, wait);
    if (r == NET_OK) r = ReadHeader(*c, &received, &headerLength, options.headerTimeoutMs, wait);
    if (r == NET_ABANDONED) return nullptr;
    if (r == READ_HEADER_NONE) {
      // No status line: everything the server sends is the stream.
      c->pending = std::move(received);
    } else if (r == READ_HEADER_TOO_LONG) {
      ShowNetError("Error: the server's answer has no end\n");
      return nullptr;
    } else if (r == NET_TIMEOUT) {
      ShowNetError(Printf("Error: no answer from %s:%d\n", host, port));
      return nullptr;
    } else if (r < 0) {
      // Closed before the header ended: no audio came (the fill reports it).
      c->ended = true;
    } else {
      StreamResponse& answer = c->response;
      if (!ParseResponseHeader(received.substr(0, headerLength), &answer)) {
        ShowNetError("Error: the server's answer is not understood\n");
        return nullptr;
      }
      if (answer.status / 100 == 3 && !answer.location.empty()) {
        // hop counts from 0, so with a limit of 5 five redirects are followed and a sixth is an
        // error.
        if (hop >= STREAM_MAX_REDIRECTS) {
          ShowNetError("Error: too many redirects\n");
          return nullptr;
        }
        // The new location is parsed at the top of the loop, so a redirect to an unsupported
        // scheme ends in the invalid URL message.
        current = ResolveRedirect(loc, answer.location);
        NetClose(c->net);
        continue;
      }
      if (answer.status / 100 != 2) {
        ShowNetError("Error: the server answered\n" + answer.statusLine + "\n");
        return nullptr;
      }
      c->pending = received.substr(headerLength);
    }
    break;
  }
  c->location = current;
  // Must come before the first ReadStream. The bytes in pending also pass through the
  // demultiplexer, so the metadata interval is counted from the first byte after the header.
  IcyStart(c->icy, options.askMetadata ? c->response.metaInterval : 0);
  // Until the stream names its first title the entry shows the station's name.
  if (options.askMetadata && !c->response.stationName.empty()) {
    std::string name = c->response.stationName;
    for (char& ch : name) {
      // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and being
      // blanked.
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    }
    c->streamTitle = std::move(name);
    // No lock is needed yet, as the connection has not been handed to anyone. Starting at 1 makes
    // the station's name show as a change to a reader that begins at 0.
    c->titleChanges = 1;
  }
  if (!options.saveFile.empty()) {
    // Opened only once the server's answer is accepted, because O_TRUNC empties an existing file.
    // A failure only warns: saveFd stays negative and the stream plays unsaved.
    c->saveFd = OpenRegularFile(options.saveFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (c->saveFd < 0) {
      ShowNetError("Error: could not create " + options.saveFile + "\n", MESSAGE_ICON_WARNING);
    }
  }
  return c;
}

int ReadStream(StreamConnection& c, uint8_t* buffer, int size, int timeoutMs, const NetWait& wait) {
  if (size <= 0) return 0;
  int n;
  if (!c.pending.empty()) {
    // Pending bytes may take several calls: 3000 held and a size of 1000 make three reads before
    // the socket is touched.
    n = static_cast<int>(std::min(c.pending.size(), static_cast<size_t>(size)));
    std::memcpy(buffer, c.pending.data(), static_cast<size_t>(n));
    c.pending.erase(0, static_cast<size_t>(n));
  } else {
    if (c.ended) return -1;
    n = NetReceive(c.net, buffer, static_cast<size_t>(size), timeoutMs, wait);
    if (n < 0) {
      // Any failure is final, a timeout or an abandoned wait included: later calls return -1
      // without trying the socket again.
      c.ended = true;
      return -1;
    }
  }
  // IcyFeed closes up the audio at the front of buffer, so only the first audio bytes are valid
  // afterwards, for the save file and the caller alike.
  const size_t audio = IcyFeed(c.icy, buffer, static_cast<size_t>(n), OnMetadata, &c);
  WriteSaved(c, buffer, audio);
  return static_cast<int>(audio);
}

// Takes ownership, so the connection is destroyed on return; no other thread may still be reading
// it or asking for its title.
void CloseStream(std::unique_ptr<StreamConnection> c) {
  if (!c) return;
  if (c->saveFd >= 0) close(c->saveFd);
  c->saveFd = -1;
  NetClose(c->net);
}

std::string StreamTitle(StreamConnection& c, int* changes) {
  // OnMetadata changes title and count under this same lock, so the two returned here belong
  // together.
  std::lock_guard<std::mutex> hold(c.titleLock);
  if (changes) *changes = c.titleChanges.load();
  return c.streamTitle;
}

}  // namespace plovex
