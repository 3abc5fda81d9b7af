// A small HTTP server for the network tests: it listens on 127.0.0.1 on a port the system picks,
// reads each request's header and hands the connection to the test's handler, which answers as
// the case needs (a stream, a redirect, an error, a stall, garbage...). With certificate and key
// files it speaks TLS.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plovex {

struct TestPeer;

// The handler's side of one connection.
struct TestReply {
  TestPeer* peer;
  // Sends bytes; false once the client has gone.
  bool Send(const std::string& bytes);
  bool Send(const void* bytes, size_t n);
  // Sends body in pieces of `piece` bytes, pausing pauseMs between them, until the client goes,
  // stop is set or (when not repeating) the body has been sent once.
  void SendPaced(const std::string& body, size_t piece, int pauseMs, bool repeat);
  // Sends nothing until the client closes or the server stops.
  void Stall();
  // True once the server is being stopped.
  bool Stopping() const;
};

class TestHttpServer {
 public:
  using Handler = std::function<void(const std::string& request, TestReply& reply)>;
  explicit TestHttpServer(Handler handler, const std::string& certFile = "",
                          const std::string& keyFile = "");
  ~TestHttpServer();
  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  // Every request header received so far, in order.
  std::vector<std::string> Requests();
  void Stop();

 private:
  void Run();
  void Serve(int fd);
  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex lock_;
  std::vector<std::thread> connections_;
  std::vector<std::string> requests_;
  void* tlsCredentials_ = nullptr;
  friend struct TestReply;
};

// A stream as a server sends it with "icy-metaint: interval": a metadata block after every
// `interval` audio bytes, each empty but the first at or after byte `titleAt`, which names the
// title (StreamTitle='title';).
std::string WithMetadata(const std::string& audio, size_t interval, size_t titleAt,
                         const std::string& title);

// Relays bytes between the reply's client and the upstream socket until either side closes (a
// tunnelling proxy).
void TestRelay(TestReply& reply, int upstream);

// Writes a test certificate authority and a server certificate for 127.0.0.1 / localhost signed
// by it into dir (ca.pem, server.pem, server.key) with openssl; false (and why) when openssl is
// not there.
bool MakeTestCertificates(const std::string& dir, std::string* why);

}  // namespace plovex
