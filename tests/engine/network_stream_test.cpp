// The network stream against a server of the test on 127.0.0.1: the request, the header, the
// metadata, redirects, the proxy, TLS, the save file, and each fault a server can cause.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/headless_host.h"
#include "engine/network_stream.h"
#include "platform/threads.h"
#include "platform/tls_session.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/headless_wiring.h"
#include "tests/engine/http_test_server.h"
#include "tests/platform/tls_trust.h"

namespace plovex {
namespace {

// Gives no length, so the body ends when the server closes the connection.
const char* const OK_HEADER = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";

std::string Body(size_t n) {
  std::string b(n, '\0');
  // Since 131 is odd, the pattern runs through all 256 byte values before it repeats (7, 138, 13,
  // ...), so shifted or swapped data shows up in a comparison.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return b;
}

// Reads until the end of the stream (or limit bytes).
std::string ReadAll(StreamConnection& c, size_t limit = 1 << 24, int timeoutMs = 5000,
                    const NetWait& wait = {}) {
  std::string out;
  uint8_t buf[700];
  while (out.size() < limit) {
    const int n = ReadStream(c, buf, sizeof buf, timeoutMs, wait);
    // A time-out, a give-up and the end of the stream all stop the loop alike, so callers compare
    // the result with the whole body to tell a cut stream.
    if (n < 0) break;
    out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  return out;
}

std::unique_ptr<StreamConnection> Open(const std::string& url, const std::string& proxy = "",
                                       const std::string& save = "", const NetWait& wait = {}) {
  StreamOpenOptions o;
  o.proxy = proxy;
  o.saveFile = save;
  o.wait = wait;
  return OpenStream(url, o);
}

std::vector<HeadlessMessageBox> Boxes() {
  return HeadlessSnapshot().boxes;
}

class NetworkStream : public ::testing::Test {
 protected:
  // The record starts empty for each test, so the counts of message boxes belong to that test
  // alone.
  void SetUp() override { WireHeadlessHost(); }
};

TEST_F(NetworkStream, PlainStreamIsReceivedWholeAfterItsHeader) {
  const std::string body = Body(100000);
  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send(OK_HEADER);
    r.SendPaced(body, 1400, 0, false);
  });
  auto c = Open(server.Url("/live.mp3?x=1"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
  CloseStream(std::move(c));
  ASSERT_EQ(server.Requests().size(), 1u);
  // Pins the request byte for byte, order of the fields included; a new or moved field must be
  // changed here too.
  EXPECT_EQ(server.Requests()[0],
            "GET /live.mp3?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nAccept: */*\r\nUser-Agent: Plovex/1.72\r\nIcy-MetaData: 1\r\n\r\n");
  EXPECT_TRUE(Boxes().empty());
}

// What the server receives for a name with dot segments (as a playlist may hold): the path with
// them taken out, never a climb above its root.
TEST_F(NetworkStream, DotSegmentsNeverReachTheServer) {
  TestHttpServer server([&](const std::string&, TestReply& r) { r.Send(OK_HEADER + Body(100)); });
  // Both paths come down to /etc/passwd: at the root ".." has nothing left to remove, and in the
  // second one it removes "music".
  for (const char* path : {"/../../../../etc/passwd", "/music/./../etc/passwd"}) {
    auto c = Open(server.Url(path));
    ASSERT_NE(c, nullptr) << path;
    ReadAll(*c);
    CloseStream(std::move(c));
  }
  ASSERT_EQ(server.Requests().size(), 2u);
  for (const std::string& request : server.Requests())
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /etc/passwd HTTP/1.0");
}

TEST_F(NetworkStream, BytesWithoutAStatusLineAreAllAudio) {
  // These first bytes arrive where a status line is expected, so the comparison shows that they
  // are handed on as audio and not swallowed.
  const std::string body = "\xff\xfb\x90\x64" + Body(5000);
  TestHttpServer server([&](const std::string&, TestReply& r) { r.Send(body); });
  auto c = Open(server.Url("/"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
}

TEST_F(NetworkStream, MetadataIsTakenOutAndTheTitleKeptWhileTheSaveFileGetsTheAudio) {
  std::string wire, audio;
  const std::string titles[] = {"First Song", "Second 'Song'"};
  for (int block = 0; block < 6; ++block) {
    // Each part starts one byte later in the pattern, so the blocks differ from one another.
    const std::string part = Body(1000 + block).substr(block, 1000);
    wire += part;
    audio += part;
    // Only the first two blocks carry a title; the four empty ones must leave the second title
    // standing. That title holds quotes itself, so it ends at the closing quote and semicolon, not
    // at the first quote.
    std::string meta = block < 2 ? "StreamTitle='" + titles[block] + "';" : "";
    meta.resize((meta.size() + 15) / 16 * 16, '\0');
    wire += static_cast<char>(meta.size() / 16);
    wire += meta;
  }
  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send("ICY 200 OK\r\nicy-name: Test Radio\r\nicy-metaint: 1000\r\n\r\n");
    // Pieces of 333 bytes do not line up with the interval of 1000, so blocks arrive split over
    // several sends.
    r.SendPaced(wire, 333, 0, false);
  });
  const std::string save = TestTempDir() + "/icy.mp3";
  auto c = Open(server.Url("/icy"), "", save);
  ASSERT_NE(c, nullptr);
  int changes = 0;
  EXPECT_EQ(StreamTitle(*c, &changes), "Test Radio") << "the station until a title comes";
  EXPECT_EQ(ReadAll(*c), audio);
  EXPECT_EQ(StreamTitle(*c, &changes), "Second 'Song'");
  // Three changes match the station name and the two titles; the empty blocks add none.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(c->response.stationName, "Test Radio");
  CloseStream(std::move(c));
  const auto saved = ReadWholeFile(save);
  EXPECT_EQ(std::string(saved.begin(), saved.end()), audio);
}

TEST_F(NetworkStream, RedirectsAreFollowedUpToFive) {
  const std::string body = Body(3000);
  // Captured by reference, because the port is known only once the server exists; it is set before
  // the first request comes in.
  int port = 0;
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    // "/hop/N" sends on to N-1; "/hop/0" is the stream. Odd hops use relative targets.
    const size_t at = req.find("/hop/");
    const int n = at == std::string::npos ? -1 : std::atoi(req.c_str() + at + 5);
    if (n > 0) {
      const std::string next = "/hop/" + std::to_string(n - 1);
      // From /hop/5 the targets are 4 (relative), 3 (absolute), 2 (relative), 1 (absolute) and 0
      // (relative), so both forms are followed in one chain.
      r.Send("HTTP/1.1 302 Found\r\nLocation: " +
             (n % 2 ? next : "http://127.0.0.1:" + std::to_string(port) + next) + "\r\n\r\n");
    } else if (n == 0) {
      r.Send(OK_HEADER + body);
    } else {
      r.Send("HTTP/1.0 404 Not Found\r\n\r\n");
    }
  });
  port = server.port();
  auto c = Open(server.Url("/hop/5"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
  EXPECT_EQ(c->location, server.Url("/hop/0"));
  // Five redirects and the stream itself make six requests; /hop/6 would need a sixth redirect and
  // is refused.
  EXPECT_EQ(server.Requests().size(), 6u);
  EXPECT_TRUE(Boxes().empty());

  EXPECT_EQ(Open(server.Url("/hop/6")), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Error: too many redirects\n");
}

TEST_F(NetworkStream, ProxyGetsTheWholeLocationAndTheServerItsHost) {
  const std::string body = Body(4000);
  TestHttpServer proxy([&](const std::string&, TestReply& r) { r.Send(OK_HEADER + body); });
  // The second setting starts with a space and a tab, which must be skipped before the host is
  // read.
  for (const std::string& setting : {"127.0.0.1:" + std::to_string(proxy.port()),
                                     " \t127.0.0.1:" + std::to_string(proxy.port())}) {
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    auto c = Open("http://radio.invalid:8000/live", setting);
    ASSERT_NE(c, nullptr) << setting;
    EXPECT_EQ(ReadAll(*c), body);
  }
  ASSERT_EQ(proxy.Requests().size(), 2u);
  EXPECT_EQ(proxy.Requests()[0].substr(0, proxy.Requests()[0].find("Accept")),
            "GET http://radio.invalid:8000/live HTTP/1.0\r\nHost: radio.invalid:8000\r\n");
  // A proxy named without a port is asked on 8080: here nothing listens there.
  EXPECT_EQ(Open("http://radio.invalid/live", "127.0.0.1"), nullptr);
  // A single box also shows that the two proxied opens above reported nothing.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Error connecting to 127.0.0.1:8080\n");
}

TEST_F(NetworkStream, FaultsOfTheServerGiveOneClearMessage) {
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    if (req.find("/404") != std::string::npos) r.Send("HTTP/1.0 404 Not Found\r\n\r\n");
    if (req.find("/500") != std::string::npos)
      r.Send("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nbad");
    if (req.find("/nolocation") != std::string::npos) r.Send("HTTP/1.0 302 Found\r\n\r\n");
    if (req.find("/endless") != std::string::npos) {
      r.Send("HTTP/1.0 200 OK\r\nX-Long: ");
      // The header never gets its blank line; the repeats go on until the client hangs up or the
      // server stops.
      r.SendPaced(std::string(4096, 'a'), 4096, 0, true);
    }
  });
  int closedPort;
  {
    // Lives just long enough to be given a port; once it is destroyed nothing of the test listens
    // there, which gives the refused connection below.
    TestHttpServer gone([](const std::string&, TestReply&) {});
    closedPort = gone.port();
  }
  struct Case {
    std::string url;
    std::string message;
  };
  const std::string at = "127.0.0.1:" + std::to_string(closedPort);
  // The last case fails as a URL and not as a connection, because 99999 is above the highest port,
  // 65535.
  const Case cases[] = {
      {server.Url("/404"), "Error: the server answered\nHTTP/1.0 404 Not Found\n"},
      {server.Url("/500"), "Error: the server answered\nHTTP/1.1 500 Internal Server Error\n"},
      {server.Url("/nolocation"), "Error: the server answered\nHTTP/1.0 302 Found\n"},
      {server.Url("/endless"), "Error: the server's answer has no end\n"},
      {"http://" + at + "/x", "Error connecting to " + at + "\n"},
      {"http://no-such-host.invalid/x", "Error resolving host\n"},
      {"http://host:99999/x", "Invalid URL (Only http, https and mms are supported)"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count of one below means that this fault alone gave exactly
    // one message.
    HeadlessClear();
    EXPECT_EQ(Open(c.url), nullptr) << c.url;
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.url;
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].ownedByMain, 0);
  }
}

TEST_F(NetworkStream, CloseMidwayEndsTheStreamAndTheSaveFileKeepsEveryByte) {
  const std::string body = Body(77777);
  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send(OK_HEADER);
    // 77777 bytes make fifteen pieces of 5000 and a last one of 2777, with a pause after each, so
    // the client has to put the body together from many reads.
    r.SendPaced(body, 5000, 1, false);
  });
  const std::string save = TestTempDir() + "/midway.mp3";
  auto c = Open(server.Url("/"), "", save);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
  // Before the stream is closed: every byte is in the file as soon as it was read.
  const auto saved = ReadWholeFile(save);
  EXPECT_EQ(std::string(saved.begin(), saved.end()), body);
  CloseStream(std::move(c));
}

TEST_F(NetworkStream, StallsEndByTheTimeLimitOrAtOnceWhenGivenUp) {
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    // A path with "/silent" gets no answer at all, which tests the wait for the header; the others
    // get 100 bytes and then silence, which tests the wait for audio.
    if (req.find("/silent") == std::string::npos) r.Send(OK_HEADER + Body(100));
    r.Stall();
  });
  auto c = Open(server.Url("/"));
  ASSERT_NE(c, nullptr);
  uint8_t buf[512];
  // The read returns the 100 bytes there are and does not wait to fill the buffer of 512.
  EXPECT_EQ(ReadStream(*c, buf, sizeof buf, 1000, {}), 100);
  EXPECT_EQ(ReadStream(*c, buf, sizeof buf, 200, {}), -1) << "nothing within the time limit";

  // Given up from another thread while the header or the audio is awaited.
  std::atomic<int> stop{0};
  // The callback captures nothing and reaches the flag through the pointer, so stop must outlive
  // each use of wait.
  NetWait wait{[](void* s) { return static_cast<std::atomic<int>*>(s)->load() != 0; }, &stop};
  std::thread giveUp([&] {
    SleepMs(300);
    stop = 1;
  });
  HeadlessClear();
  EXPECT_EQ(Open(server.Url("/silent"), "", "", wait), nullptr);
  EXPECT_TRUE(Boxes().empty()) << "giving up shows nothing";
  // The thread must be joined before its object goes out of scope, or the program would be
  // terminated.
  giveUp.join();
  // No answer within the time limit: said so.
  StreamOpenOptions quick;
  quick.headerTimeoutMs = 300;
  EXPECT_EQ(OpenStream(server.Url("/silent"), quick), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Error: no answer from 127.0.0.1:" + std::to_string(server.port()) + "\n");
  auto d = Open(server.Url("/"));
  ASSERT_NE(d, nullptr);
  // The flag is still set here: bytes that have arrived are expected all the same, and only the
  // next read, which would have to wait, gives up.
  EXPECT_EQ(ReadStream(*d, buf, sizeof buf, 1000, wait), 100);
  EXPECT_EQ(ReadStream(*d, buf, sizeof buf, STREAM_PLAY_TIMEOUT_MS, wait), -1);
}

class SecureStream : public NetworkStream {
 protected:
  void SetUp() override {
    NetworkStream::SetUp();
    dir = TestTempDir() + "/certs";
    std::string why;
    // The certificates are made once and shared by the tests of the run; server.pem is the output
    // of the last step, so its presence stands for the whole set.
    if (!std::filesystem::exists(dir + "/server.pem") && !MakeTestCertificates(dir, &why))
      GTEST_SKIP() << why;
  }
  // Puts the trust setting back even after a failed assertion, so later tests do not go on
  // trusting the test authority.
  void TearDown() override { TlsSetTrustFile(""); }
  std::string dir;
};

TEST_F(SecureStream, TrustedCertificateStreamsAndAnUntrustedOneIsRefused) {
  const std::string body = Body(50000);
  TestHttpServer server(
      [&](const std::string&, TestReply& r) {
        r.Send(OK_HEADER);
        r.SendPaced(body, 3000, 0, false);
      },
      dir + "/server.pem", dir + "/server.key");
  // Must be set before the stream is opened, as the test authority is not in the system's store.
  TlsSetTrustFile(dir + "/ca.pem");
  auto c = Open(server.Url("/secure"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
  CloseStream(std::move(c));
  EXPECT_EQ(server.Requests().back().substr(0, 21), "GET /secure HTTP/1.0\r");

  // The system's store does not know the test authority.
  TlsSetTrustFile("");
  HeadlessClear();
  EXPECT_EQ(Open(server.Url("/secure")), nullptr);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // With position 0, rfind only matches at the start, so this checks the prefix; the reason after
  // it is searched for one phrase and not compared whole.
  EXPECT_EQ(boxes[0].text.rfind("Error: the secure connection to 127.0.0.1 failed:\n", 0), 0u)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("issuer is unknown"), std::string::npos) << boxes[0].text;
}

TEST_F(SecureStream, ProxyTunnelCarriesTheSecureStream) {
  const std::string body = Body(20000);
  TestHttpServer server([&](const std::string&, TestReply& r) { r.Send(OK_HEADER + body); },
                        dir + "/server.pem", dir + "/server.key");
  TlsSetTrustFile(dir + "/ca.pem");
  // A tunnelling proxy: after CONNECT it relays bytes both ways to the server.
  TestHttpServer proxy([&](const std::string& req, TestReply& r) {
    // The space after the port makes the match exact, so a longer port number beginning with the
    // same digits is turned away. Any request other than this CONNECT gets a 403 and so fails the
    // open below.
    if (req.rfind("CONNECT 127.0.0.1:" + std::to_string(server.port()) + " ", 0) != 0) {
      r.Send("HTTP/1.0 403 Forbidden\r\n\r\n");
      return;
    }
    NetConnection up;
    if (NetConnect(up, "127.0.0.1", server.port(), 2000, {}) != NET_OK) return;
    // Sent only after the upstream connection stands, because the client may begin its TLS
    // handshake as soon as it reads this answer.
    r.Send("HTTP/1.0 200 Connection established\r\n\r\n");
    TestRelay(r, up.fd);
  });
  // The proxy speaks plain HTTP and has no certificate; the handshake runs through the relay, so
  // the certificate checked is that of the server behind it.
  auto c = Open(server.Url("/s"), "127.0.0.1:" + std::to_string(proxy.port()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ReadAll(*c), body);
}

}  // namespace
}  // namespace plovex
