// TCP connections for the network stream: name lookup, connect, send and receive, optionally
// through TLS (platform/tls_session.h). Every call that can block waits in short slices and asks
// its NetWait between them, so the caller can give up at once (Stop, Escape) and, on the UI
// thread, keep the window painted; each has its own time limit.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace plovex {

// Polled about every NET_WAIT_SLICE_MS while a call waits; returns true to give up.
struct NetWait {
  bool (*abandon)(void* context) = nullptr;
  void* context = nullptr;
};
inline constexpr int NET_WAIT_SLICE_MS = 50;

enum NetResult : int {
  NET_OK = 0,
  NET_CLOSED = -1,          // the peer closed the connection
  NET_ERROR = -2,           // a socket or TLS error (from NetConnect: no socket could be made)
  NET_TIMEOUT = -3,         // the time limit passed
  NET_ABANDONED = -4,       // the NetWait gave up
  NET_RESOLVE_FAILED = -5,  // the name does not resolve
  NET_CONNECT_FAILED = -6,  // no address of the name accepted the connection
  NET_TLS_FAILED = -7,      // the handshake or the certificate check failed (see error)
};

struct TlsSession;

struct NetConnection {
  NetConnection() = default;
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;
  ~NetConnection();
  int fd = -1;
  TlsSession* tls = nullptr;
  std::string error;  // a description of the last failure, for messages
};

// Resolves host (a name or a numeric address) and connects to the first address that answers.
int NetConnect(NetConnection& c, const std::string& host, int port, int timeoutMs,
               const NetWait& wait);
// Runs the TLS handshake over the connection and checks the server's certificate for serverName.
int NetStartTls(NetConnection& c, const std::string& serverName, int timeoutMs,
                const NetWait& wait);
// Sends all bytes; NET_OK or a failure.
int NetSendAll(NetConnection& c, const void* bytes, size_t size, int timeoutMs,
               const NetWait& wait);
// Receives up to size bytes: the count (> 0), or NET_CLOSED, NET_ERROR, NET_TIMEOUT (nothing
// arrived within timeoutMs) or NET_ABANDONED.
int NetReceive(NetConnection& c, void* bytes, size_t size, int timeoutMs, const NetWait& wait);
// Waits until fd is ready for the poll events: NET_OK, NET_TIMEOUT, NET_ABANDONED or NET_ERROR.
int NetWaitReady(int fd, short events, int timeoutMs, const NetWait& wait);
// Closes the TLS session and the socket; the record may be connected again.
void NetClose(NetConnection& c);

}  // namespace plovex
