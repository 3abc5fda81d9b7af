/*
 * Connects to a host by name and moves bytes over the socket, in the clear or through a TLS
 * session. NetConnect has the name looked up on a separate thread, then tries the addresses in
 * turn until one connects. NetStartTls may follow; once c.tls is set, sending and receiving go
 * through the session. Sockets are non-blocking, so a plain transfer is tried first and waits in
 * NetWaitReady only when there is no room or no data.
 */
#include "platform/net_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "platform/tls_session.h"

namespace plovex {

namespace {

bool Abandoned(const NetWait& wait) {
  return wait.abandon != nullptr && wait.abandon(wait.context);
}

// The system's resolver blocks with no time limit of its own, so it runs on a thread of its own;
// a lookup that is given up finishes there unseen.
struct Lookup {
  // Guards the fields below until finished is true; after that the thread changes none of them, so
  // NetConnect reads the addresses without it.
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  int status = 0;
  std::vector<sockaddr_storage> addresses;
  std::vector<socklen_t> lengths;
};

int Resolve(const std::string& host, int port, int timeoutMs, const NetWait& wait,
            std::shared_ptr<Lookup>* out) {
  auto lookup = std::make_shared<Lookup>();
  // The thread holds its own reference to the Lookup and copies of host and port, so all three
  // outlive a caller that gave up.
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // Taken only once getaddrinfo has returned; held during the lookup, it would keep the waiting
    // caller from checking its callback and deadline.
    std::lock_guard<std::mutex> hold(lookup->lock);
    lookup->status = status;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      sockaddr_storage s{};
      std::memcpy(&s, a->ai_addr, a->ai_addrlen);
      lookup->addresses.push_back(s);
      lookup->lengths.push_back(a->ai_addrlen);
    }
    if (found) freeaddrinfo(found);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  const int64_t end = ClockMs() + timeoutMs;
  std::unique_lock<std::mutex> hold(lookup->lock);
  while (!lookup->finished) {
    if (Abandoned(wait)) return NET_ABANDONED;
    if (ClockMs() >= end) return NET_TIMEOUT;
    lookup->done.wait_for(hold, std::chrono::milliseconds(NET_WAIT_SLICE_MS));
  }
  if (lookup->status != 0 || lookup->addresses.empty()) return NET_RESOLVE_FAILED;
  *out = lookup;
  return NET_OK;
}

int ConnectOne(const sockaddr_storage& address, socklen_t length, int timeoutMs,
               const NetWait& wait, int* fdOut) {
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return NET_ERROR;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return NET_CONNECT_FAILED;
  }
  const int r = NetWaitReady(fd, POLLOUT, timeoutMs, wait);
  if (r != NET_OK) {
    close(fd);
    return r == NET_ERROR ? NET_CONNECT_FAILED : r;
  }
  // A pending connect makes the socket writable when it fails as well as when it succeeds;
  // SO_ERROR tells the two apart.
  int failure = 0;
  socklen_t size = sizeof failure;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
    close(fd);
    return NET_CONNECT_FAILED;
  }
  *fdOut = fd;
  return NET_OK;
}

}  // namespace

int NetWaitReady(int fd, short events, int timeoutMs, const NetWait& wait) {
  const int64_t end = ClockMs() + timeoutMs;
  for (;;) {
    if (Abandoned(wait)) return NET_ABANDONED;
    const int64_t left = end - ClockMs();
    // A limit of 0 or less gives NET_TIMEOUT without a poll. With 120 ms and nothing happening,
    // the slices are about 50, 50 and 20 ms.
    if (left <= 0) return NET_TIMEOUT;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, NET_WAIT_SLICE_MS)));
    // poll also returns above 0 for an error or a hang-up, so NET_OK does not promise success; the
    // caller's next socket call finds the failure.
    if (r > 0) return NET_OK;
    if (r < 0 && errno != EINTR) return NET_ERROR;
  }
}

NetConnection::~NetConnection() {
  NetClose(*this);
}

int NetConnect(NetConnection& c, const std::string& host, int port, int timeoutMs,
               const NetWait& wait) {
  NetClose(c);
  // One deadline covers the lookup and the connection attempts: of 5000 ms, a lookup of 1200
  // leaves 3800 for the first address, and the next gets what that one left.
  const int64_t end = ClockMs() + timeoutMs;
  std::shared_ptr<Lookup> lookup;
  int r = Resolve(host, port, timeoutMs, wait, &lookup);
  if (r != NET_OK) {
    c.error = r == NET_TIMEOUT ? "the name lookup timed out" : "the name does not resolve";
    return r == NET_TIMEOUT ? NET_RESOLVE_FAILED : r;
  }
  r = NET_CONNECT_FAILED;
  for (size_t i = 0; i < lookup->addresses.size(); ++i) {
    const int left = static_cast<int>(end - ClockMs());
    if (left <= 0) {
      r = NET_TIMEOUT;
      break;
    }
    int fd = -1;
    r = ConnectOne(lookup->addresses[i], lookup->lengths[i], left, wait, &fd);
    if (r == NET_OK) {
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      c.fd = fd;
      return NET_OK;
    }
    if (r == NET_ABANDONED) return r;
  }
  c.error = r == NET_TIMEOUT ? "the connection timed out" : "the connection was refused";
  return r == NET_TIMEOUT ? NET_CONNECT_FAILED : r;
}

int NetStartTls(NetConnection& c, const std::string& serverName, int timeoutMs,
                const NetWait& wait) {
  if (c.fd < 0) return NET_ERROR;
  return TlsHandshake(c.fd, serverName, timeoutMs, wait, &c.tls, &c.error);
}

int NetSendAll(NetConnection& c, const void* bytes, size_t size, int timeoutMs,
               const NetWait& wait) {
  if (c.fd < 0) return NET_ERROR;
  if (c.tls) return TlsSendAll(c.tls, c.fd, bytes, size, timeoutMs, wait);
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    // With MSG_NOSIGNAL a send to a closed peer fails with EPIPE; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t n = send(c.fd, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // timeoutMs starts anew for each wait, so here it bounds a stall and not the whole send.
      const int r = NetWaitReady(c.fd, POLLOUT, timeoutMs, wait);
      if (r != NET_OK) return r;
      continue;
    }
    return NET_ERROR;
  }
  return NET_OK;
}

int NetReceive(NetConnection& c, void* bytes, size_t size, int timeoutMs, const NetWait& wait) {
  if (c.fd < 0) return NET_ERROR;
  // recv may return 0 for a zero size too, which would be taken for NET_CLOSED below.
  if (size == 0) return 0;
  if (c.tls) return TlsReceive(c.tls, c.fd, bytes, size, timeoutMs, wait);
  for (;;) {
    const ssize_t n = recv(c.fd, bytes, size, 0);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return NET_CLOSED;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return NET_ERROR;
    const int r = NetWaitReady(c.fd, POLLIN, timeoutMs, wait);
    if (r != NET_OK) return r;
  }
}

// Does nothing on a record already closed, which NetConnect and the destructor rely on: null and
// -1 mark what is gone. The session goes first, while its descriptor is still open.
void NetClose(NetConnection& c) {
  if (c.tls) TlsClose(c.tls);
  c.tls = nullptr;
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
}

}  // namespace plovex
