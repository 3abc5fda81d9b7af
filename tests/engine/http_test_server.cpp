/*
 * Serves HTTP on the loopback address with one accepting thread and one thread for each
 * connection. Run accepts and starts Serve, which makes the TLS handshake if there are
 * credentials, reads and records the request, and calls the handler with a reply bound to that
 * connection. Handlers can run on several threads at once, so what they capture must allow that
 * and outlive the server. The waits here are cut into 20 ms polls that look at stopping_, which
 * lets Stop join the threads; lock_ guards the lists of requests and connections.
 */
#include "tests/engine/http_test_server.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace plovex {

// Lives on the stack of Serve, so a TestReply is valid only until the handler returns. A null tls
// means a plain connection.
struct TestPeer {
  int fd = -1;
  gnutls_session_t tls = nullptr;
  TestHttpServer* server = nullptr;
};

bool TestReply::Send(const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // departed client into an error instead of a SIGPIPE that would end the test process.
    ssize_t w =
        peer->tls ? gnutls_record_send(peer->tls, p, n) : send(peer->fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) {
      if (!peer->tls && w < 0 && errno == EINTR) continue;
      if (peer->tls && (w == GNUTLS_E_AGAIN || w == GNUTLS_E_INTERRUPTED)) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool TestReply::Send(const std::string& bytes) {
  return Send(bytes.data(), bytes.size());
}

bool TestReply::Stopping() const {
  return peer->server->stopping_.load();
}

void TestReply::SendPaced(const std::string& body, size_t piece, int pauseMs, bool repeat) {
  size_t at = 0;
  while (!Stopping()) {
    if (at >= body.size()) {
      if (!repeat) return;
      at = 0;
    }
    const size_t n = std::min(piece, body.size() - at);
    if (!Send(body.data() + at, n)) return;
    at += n;
    if (pauseMs > 0) usleep(static_cast<useconds_t>(pauseMs) * 1000);
  }
}

void TestReply::Stall() {
  while (!Stopping()) {
    pollfd p{peer->fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char c;
      // Peeking leaves the byte in the socket; only a close or an error ends the stall, not
      // further data from the client.
      if (recv(peer->fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return;  // the client went
    }
  }
}

TestHttpServer::TestHttpServer(Handler handler, const std::string& certFile,
                               const std::string& keyFile)
    : handler_(std::move(handler)) {
  if (!certFile.empty()) {
    gnutls_certificate_credentials_t c = nullptr;
    gnutls_certificate_allocate_credentials(&c);
    gnutls_certificate_set_x509_key_file(c, certFile.c_str(), keyFile.c_str(), GNUTLS_X509_FMT_PEM);
    tlsCredentials_ = c;
  }
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listenFd_, 16);
  socklen_t len = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Started last, because the thread uses the listening socket and Serve reads the credentials
  // without a lock.
  acceptThread_ = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
  Stop();
  if (tlsCredentials_)
    gnutls_certificate_free_credentials(
        static_cast<gnutls_certificate_credentials_t>(tlsCredentials_));
}

std::string TestHttpServer::Url(const std::string& path) const {
  return std::string(tlsCredentials_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         path;
}

std::vector<std::string> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

void TestHttpServer::Stop() {
  if (stopping_.exchange(true)) return;
  shutdown(listenFd_, SHUT_RDWR);
  // Joined before the socket is closed and before the list is taken, so no connection can be added
  // afterwards.
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listenFd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The threads are joined outside the lock, since Serve takes it to record its request and
    // would otherwise never finish.
    threads.swap(connections_);
  }
  for (auto& t : threads) t.join();
}

void TestHttpServer::Run() {
  while (!stopping_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestHttpServer::Serve(int fd) {
  TestPeer peer;
  peer.fd = fd;
  peer.server = this;
  if (tlsCredentials_) {
    gnutls_init(&peer.tls, GNUTLS_SERVER);
    gnutls_set_default_priority(peer.tls);
    gnutls_credentials_set(peer.tls, GNUTLS_CRD_CERTIFICATE,
                           static_cast<gnutls_certificate_credentials_t>(tlsCredentials_));
    gnutls_transport_set_int(peer.tls, fd);
    gnutls_handshake_set_timeout(peer.tls, 5000);
    int r;
    do {
      r = gnutls_handshake(peer.tls);
    } while (r < 0 && gnutls_error_is_fatal(r) == 0);
    // A client that refuses the certificate ends here, so its attempt does not appear in
    // Requests().
    if (r < 0) {
      gnutls_deinit(peer.tls);
      close(fd);
      return;
    }
  }
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos &&
         request.find("\n\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    // GnuTLS may already hold decrypted bytes from an earlier record; the socket would not poll
    // readable for those, so the poll is skipped.
    if (!peer.tls || gnutls_record_check_pending(peer.tls) == 0) {
      if (poll(&p, 1, 20) <= 0) {
        if (stopping_.load()) break;
        continue;
      }
    }
    const ssize_t n =
        peer.tls ? gnutls_record_recv(peer.tls, buf, sizeof buf) : recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Recorded before the handler answers, so a client that has its answer finds its request here.
    // A connection that closes without sending leaves an empty entry, and the handler is not
    // called for it.
    requests_.push_back(request);
  }
  TestReply reply{&peer};
  if (!request.empty()) handler_(request, reply);
  if (peer.tls) {
    gnutls_bye(peer.tls, GNUTLS_SHUT_WR);
    gnutls_deinit(peer.tls);
  }
  close(fd);
}

void TestRelay(TestReply& reply, int upstream) {
  // Works on the bare socket, so the reply's own connection must be plain; TLS inside the tunnel
  // passes through unchanged. The upstream socket stays open for the caller to close.
  const int client = reply.peer->fd;
  char buf[8192];
  while (!reply.Stopping()) {
    pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    if (poll(p, 2, 20) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      const int to = i == 0 ? upstream : client;
      if (send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  }
}

bool MakeTestCertificates(const std::string& dir, std::string* why) {
  if (std::system("openssl version >/dev/null 2>&1") != 0) {
    *why = "openssl is not installed";
    return false;
  }
  std::filesystem::create_directories(dir);
  const std::string d = "'" + dir + "'";
  const std::string script =
      "cd " + d +
      " && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' > ext.cnf"
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
      " -subj '/CN=Plovex test authority' >/dev/null 2>&1"
      " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
      " -subj '/CN=localhost' >/dev/null 2>&1"
      " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
      " -out server.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
  if (std::system(script.c_str()) != 0) {
    *why = "openssl could not make the test certificates";
    return false;
  }
  return true;
}

std::string WithMetadata(const std::string& audio, size_t interval, size_t titleAt,
                         const std::string& title) {
  std::string wire;
  bool named = false;
  for (size_t at = 0; at < audio.size(); at += interval) {
    wire += audio.substr(at, interval);
    // A last part shorter than the interval gets no block: 2500 bytes at interval 1000 have blocks
    // after 1000 and 2000 only.
    if (at + interval > audio.size()) break;
    std::string meta;
    if (!named && at + interval >= titleAt) {
      meta = "StreamTitle='" + title + "';";
      named = true;
    }
    // Padded to whole units of 16, which the length byte counts: the title "First Song" makes 25
    // bytes, padded to 32, with length 2. An empty block is a single zero byte.
    meta.resize((meta.size() + 15) / 16 * 16, '\0');
    wire += static_cast<char>(meta.size() / 16);
    wire += meta;
  }
  return wire;
}

}  // namespace plovex
