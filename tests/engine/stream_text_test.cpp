// The texts of the network stream without sockets: locations, the proxy setting, the request,
// redirect targets, the response header and the metadata taken out of the audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/stream_location.h"
#include "engine/stream_reader.h"
#include "engine/stream_response.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

TEST(StreamLocation, PartsOfLocations) {
  struct Case {
    const char* text;
    bool ok;
    StreamScheme scheme;
    const char* host;
    int port;
    const char* target;
  };
  // Rows with false stop after the second value, which leaves their host and target null. In the
  // accepted rows a query without a path gets a "/" before it, a space becomes %20, the fragment
  // and the user part are dropped, and the brackets around an IPv6 address are not part of the
  // host. Ports 0 and 65536 lie just outside the valid range at either end. A line break is
  // refused because it would end the request line and begin a header line of its own.
  const Case cases[] = {
      {"http://radio.example", true, SCHEME_HTTP, "radio.example", 80, "/"},
      {"HTTP://radio.example:8000/live.mp3", true, SCHEME_HTTP, "radio.example", 8000, "/live.mp3"},
      {"https://radio.example/a?b=1#frag", true, SCHEME_HTTPS, "radio.example", 443, "/a?b=1"},
      {"mms://media.example/clip", true, SCHEME_MMS, "media.example", 80, "/clip"},
      {"http://[::1]:8080/x", true, SCHEME_HTTP, "::1", 8080, "/x"},
      {"http://user@radio.example/x", true, SCHEME_HTTP, "radio.example", 80, "/x"},
      {"http://user:pw@radio.example:81/x", true, SCHEME_HTTP, "radio.example", 81, "/x"},
      {"http://radio.example?x=1", true, SCHEME_HTTP, "radio.example", 80, "/?x=1"},
      {"http://radio.example/a b", true, SCHEME_HTTP, "radio.example", 80, "/a%20b"},
      // Dot segments go before anything is sent; the query keeps its own.
      {"http://radio.example/../../../../etc/passwd", true, SCHEME_HTTP, "radio.example", 80,
       "/etc/passwd"},
      {"http://radio.example/a/./b/../c/?q=../x", true, SCHEME_HTTP, "radio.example", 80,
       "/a/c/?q=../x"},
      {"http://radio.example/..", true, SCHEME_HTTP, "radio.example", 80, "/"},
      {"http://", false},
      {"http://:80/x", false},
      {"http://host:0/", false},
      {"http://host:65536/", false},
      {"http://host:8o/", false},
      {"ftp://host/", false},
      {"http://host/a\r\nX-Evil: 1", false},
  };
  for (const Case& c : cases) {
    StreamLocation loc;
    ASSERT_EQ(ParseLocation(c.text, &loc), c.ok) << c.text;
    // A refused row has null strings for host and target, which must not reach the comparisons
    // below.
    if (!c.ok) continue;
    EXPECT_EQ(loc.scheme, c.scheme) << c.text;
    EXPECT_EQ(loc.host, c.host) << c.text;
    EXPECT_EQ(loc.port, c.port) << c.text;
    EXPECT_EQ(loc.target, c.target) << c.text;
  }
}

TEST(StreamLocation, ProxySetting) {
  struct Case {
    const char* setting;
    const char* host;
    int port;
  };
  // Without a colon the port is 8080; with a colon and nothing after it, it is 0. Blanks and tabs
  // before the host are skipped, and a setting of nothing else gives an empty host.
  const Case cases[] = {
      {"", "", 8080},
      {" \t ", "", 8080},
      {"proxy.example:81", "proxy.example", 81},
      {"\t proxy.example", "proxy.example", 8080},
      {"proxy.example:", "proxy.example", 0},  // no port: refused when connecting
  };
  for (const Case& c : cases) {
    const ProxyAddress p = ParseProxy(c.setting);
    EXPECT_EQ(p.host, c.host) << c.setting;
    EXPECT_EQ(p.port, c.port) << c.setting;
  }
}

// The dot-segment removal of RFC 3986 (5.2.4), on its own examples and on the edges.
TEST(StreamLocation, DotSegmentsRemoved) {
  // In the first row "." just goes, then the two ".." take away c and b, which leaves /a and /g.
  // In "/a//../b" the ".." removes the empty segment between the two slashes, not a. A ".." or "."
  // at the end leaves a trailing slash, and one with nothing left above it is dropped. Names that
  // merely begin or end with points, such as "..x", are kept.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"/../../../../etc/passwd", "/etc/passwd"},
      {"/a/b/..", "/a/"},
      {"/a/b/.", "/a/b/"},
      {"/./", "/"},
      {"/.hidden/..x/x..", "/.hidden/..x/x.."},
      {"..", ""},
      {"../a", "a"},
      {"/a//../b", "/a/b"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RemoveDotSegments(in), out) << in;
}

TEST(StreamLocation, RequestTexts) {
  // One object is used for all the locations, so ParseLocation() has to replace what the previous
  // one left in it. Of the two flags of BuildStreamRequest(), the first asks for the proxy form
  // and the second for metadata in the stream.
  StreamLocation loc;
  ASSERT_TRUE(ParseLocation("http://radio.example:8000/live", &loc));
  // A port that is not the scheme's own goes into the Host line, for servers with several names.
  EXPECT_EQ(BuildStreamRequest(loc, false, true),
            "GET /live HTTP/1.0\r\nHost: radio.example:8000\r\nAccept: */*\r\n"
            "User-Agent: Plovex/1.72\r\nIcy-MetaData: 1\r\n\r\n");
  // Through a proxy the request line carries the whole location.
  EXPECT_EQ(BuildStreamRequest(loc, true, false),
            "GET http://radio.example:8000/live HTTP/1.0\r\nHost: radio.example:8000\r\n"
            "Accept: */*\r\nUser-Agent: Plovex/1.72\r\n\r\n");
  // The scheme's own port is left out, as written or not.
  for (const char* text : {"http://radio.example:80/live", "https://radio.example:443/live"}) {
    ASSERT_TRUE(ParseLocation(text, &loc));
    // The line breaks on both sides belong to the search: with them "Host: radio.example:80" does
    // not match.
    EXPECT_NE(BuildStreamRequest(loc, false, false).find("\r\nHost: radio.example\r\n"),
              std::string::npos)
        << text;
  }
  // The host is stored without its brackets, so they must be put back here, or the port could not
  // be told from the address.
  ASSERT_TRUE(ParseLocation("http://[::1]:8080/x", &loc));
  EXPECT_NE(BuildStreamRequest(loc, false, false).find("\r\nHost: [::1]:8080\r\n"),
            std::string::npos);
  // A proxy gets the location with the same clean path; the fragment is never sent.
  ASSERT_TRUE(ParseLocation("http://u@radio.example:81/a/../b?x=/../#f", &loc));
  // The whole location keeps the user part and the port, while the path is cleaned from /a/../b to
  // /b. The "/../" in the query stays as it is.
  EXPECT_EQ(loc.whole, "http://u@radio.example:81/b?x=/../");
  ASSERT_TRUE(ParseLocation("mms://media.example/clip", &loc));
  // The mms form takes no Icy-MetaData line although the flag is set, and from User-Agent on its
  // lines end in a bare line feed.
  EXPECT_EQ(BuildStreamRequest(loc, false, true),
            "GET /clip HTTP/1.0\r\nHost: media.example\r\nAccept: */*\r\n"
            "User-Agent: NSPlayer/2.0\nPragma: no-cache,rate=1.000000,stream-time=0,"
            "stream-offset=0:0,request-context=0\n\n");
  ASSERT_TRUE(ParseLocation("https://secure.example/s", &loc));
  // The tunnel request names the port even when it is the scheme's own, unlike the Host line of an
  // ordinary request.
  EXPECT_EQ(BuildTunnelRequest(loc),
            "CONNECT secure.example:443 HTTP/1.0\r\nHost: secure.example:443\r\n\r\n");
}

TEST(StreamLocation, RedirectTargets) {
  StreamLocation from;
  ASSERT_TRUE(ParseLocation("http://a.example:8000/dir/list.pls?x=1", &from));
  EXPECT_EQ(ResolveRedirect(from, "https://b.example/s"), "https://b.example/s");
  EXPECT_EQ(ResolveRedirect(from, "/other"), "http://a.example:8000/other");
  // A relative target replaces what follows the last slash of the path, and the old query goes
  // with it: /dir/list.pls?x=1 becomes /dir/next.mp3.
  EXPECT_EQ(ResolveRedirect(from, "next.mp3"), "http://a.example:8000/dir/next.mp3");
  // Only the scheme is taken over; the port 8000 belonged to the old host.
  EXPECT_EQ(ResolveRedirect(from, "//c.example/x"), "http://c.example/x");
  EXPECT_EQ(ResolveRedirect(from, "ftp://c.example/x"), "ftp://c.example/x") << "refused later";
  ASSERT_TRUE(ParseLocation("https://a.example/x", &from));
  EXPECT_EQ(ResolveRedirect(from, "/y"), "https://a.example/y");
}

TEST(StreamResponse, HeaderScanning) {
  struct Case {
    std::string bytes;
    int result;
    size_t length;
  };
  // The length covers the header and its empty line, so it is where the audio begins: 17 + 6 + 2 =
  // 25 bytes in the first row, and 22 when lines end in a bare line feed. "HTT" can still grow
  // into a status line and asks for more bytes, whereas bytes that cannot begin one are reported
  // at once as no header. The last row passes the limit without an empty line.
  const std::vector<Case> cases = {
      {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nDATA", HEADER_SCAN_DONE, 25},
      {"ICY 200 OK\r\nicy-metaint: 16\r\n\r\n\xff\xfb", HEADER_SCAN_DONE, 31},
      {"HTTP/1.0 200 OK\nA: b\n\nDATA", HEADER_SCAN_DONE, 22},
      {"HTTP/1.0 200 OK\r\nA: b\r\n", HEADER_SCAN_MORE, 0},
      {"HTT", HEADER_SCAN_MORE, 0},
      {"\xff\xfb\x90\x00 audio", HEADER_SCAN_NONE, 0},
      {"GARBAGE", HEADER_SCAN_NONE, 0},
      {"HTTP/1.0 200 OK\r\nX: " + std::string(RESPONSE_HEADER_LIMIT, 'x'), HEADER_SCAN_TOO_LONG, 0},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(ScanResponseHeader(c.bytes, &length), c.result) << c.bytes.substr(0, 40);
    if (c.result == HEADER_SCAN_DONE) EXPECT_EQ(length, c.length) << c.bytes.substr(0, 40);
  }
}

TEST(StreamResponse, HeaderFields) {
  StreamResponse r;
  // Field names match in any case, the space after the colon may be missing, and blanks around a
  // value are cut off.
  ASSERT_TRUE(ParseResponseHeader(
      "ICY 200 OK\r\nicy-name: Test FM \r\nICY-METAINT:8192\r\nContent-Type: audio/mpeg\r\n\r\n",
      &r));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.metaInterval, 8192);
  EXPECT_EQ(r.stationName, "Test FM");
  EXPECT_EQ(r.contentType, "audio/mpeg");
  ASSERT_TRUE(ParseResponseHeader("HTTP/1.1 302 Found\r\nLocation:  /next\r\n\r\n", &r));
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "/next");
  EXPECT_EQ(r.statusLine, "HTTP/1.1 302 Found");
  ASSERT_TRUE(ParseResponseHeader("HTTP/1.0 200 OK\r\nicy-metaint: -5\r\n\r\n", &r));
  // r held 8192 from the first header, so the 0 also shows that a new parse does not keep the old
  // interval.
  EXPECT_EQ(r.metaInterval, 0) << "a bad interval takes nothing out";
  EXPECT_FALSE(ParseResponseHeader("HTTP/1.0 OK\r\n\r\n", &r));
}

// Audio with metadata blocks after every `interval` bytes, and the audio alone.
struct IcyStream {
  std::string wire;
  std::string audio;
};
IcyStream MakeIcyStream(long interval, const std::vector<std::string>& titles, size_t audioBytes) {
  IcyStream s;
  size_t block = 0;
  for (size_t i = 0; i < audioBytes; ++i) {
    // The pattern repeats only after 256 bytes, so an audio byte lost, doubled or mixed with
    // metadata shows up in the comparison.
    const char c = static_cast<char>(i * 7 + 3);
    s.wire += c;
    s.audio += c;
    if ((i + 1) % static_cast<size_t>(interval) == 0) {
      std::string meta;
      if (block < titles.size() && !titles[block].empty())
        meta = "StreamTitle='" + titles[block] + "';StreamUrl='';";
      ++block;
      // The length byte counts units of 16, rounded up, and the text is filled up with zeros. The
      // block for "One" is 31 characters long, so n = (31 + 15) / 16 = 2 and one zero is added. An
      // empty title gives n = 0, a single zero byte with no text after it. A text must stay within
      // 255 units.
      const size_t n = (meta.size() + 15) / 16;
      meta.resize(n * 16, '\0');
      s.wire += static_cast<char>(n);
      s.wire += meta;
    }
  }
  return s;
}

TEST(StreamResponse, MetadataIsTakenOutAtEverySplit) {
  const IcyStream s = MakeIcyStream(100, {"One", "", "Rock 'n' Roll", "Three"}, 450);
  // Size 1 cuts at every possible place, 15 to 17 lie around the metadata unit, 100 and 101 around
  // the interval, and 4096 takes the whole stream at once. The 450 audio bytes hold four blocks,
  // with 50 bytes after the last.
  for (size_t piece : {1u, 2u, 15u, 16u, 17u, 100u, 101u, 4096u}) {
    // The demultiplexer lives across the pieces of one pass, since a length byte or a title may be
    // split between two of them; the next size starts with a fresh one.
    IcyDemux d;
    IcyStart(d, 100);
    std::string audio;
    std::vector<std::string> titles;
    for (size_t at = 0; at < s.wire.size(); at += piece) {
      std::string chunk = s.wire.substr(at, piece);
      // The audio is moved together at the front of the chunk itself, which is why the chunk is a
      // copy, and the result says how many bytes of it are audio. The lambda captures nothing; the
      // list of titles reaches it through the context pointer.
      const size_t n = IcyFeed(
          d, reinterpret_cast<uint8_t*>(chunk.data()), chunk.size(),
          [](void* c, std::string_view text) {
            std::string t;
            if (IcyStreamTitle(text, &t)) static_cast<std::vector<std::string>*>(c)->push_back(t);
          },
          &titles);
      audio.append(chunk.data(), n);
    }
    EXPECT_EQ(audio, s.audio) << "pieces of " << piece;
    // Three titles from four blocks, as the empty one reports none. The quotes inside "Rock 'n'
    // Roll" do not end the value.
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "Rock 'n' Roll", "Three"}))
        << "pieces of " << piece;
  }
}

TEST(StreamResponse, StreamTitleValues) {
  std::string t;
  EXPECT_TRUE(IcyStreamTitle("StreamTitle='A - B';", &t));
  EXPECT_EQ(t, "A - B");
  EXPECT_TRUE(IcyStreamTitle(std::string("StreamTitle='Bad\x1b[2J';\0\0", 22), &t));
  // The escape character becomes a space, while the printable "[2J" after it stays.
  EXPECT_EQ(t, "Bad [2J") << "no control characters";
  // Without a closing quote the value runs to the end of the text.
  EXPECT_TRUE(IcyStreamTitle("StreamTitle='Open", &t));
  EXPECT_EQ(t, "Open");
  EXPECT_FALSE(IcyStreamTitle("StreamUrl='x';", &t));
}

TEST(StreamSaveName, MadeSafeAndNeverReplacing) {
  const std::string dir = TestTempDir() + "/save-names";
  // The name is built from host and path, with points and slashes made underscores and the port
  // left out.
  std::filesystem::create_directories(dir);
  EXPECT_EQ(StreamSaveFileName("http://radio.example:8000/live.mp3", dir),
            dir + "/radio_example_live.mp3");
  // Named for what is asked of the server: the path without its dot segments.
  EXPECT_EQ(StreamSaveFileName("http://evil.example/../../etc/passwd", dir),
            dir + "/evil_example_etc_passwd.mp3");
  // The same location now meets a file of that name, so a number goes in before the extension. The
  // earlier check relies on this file not being there yet.
  WriteWholeFile(dir + "/radio_example_live.mp3", {1});
  EXPECT_EQ(StreamSaveFileName("http://radio.example:8000/live.mp3", dir),
            dir + "/radio_example_live-1.mp3");
}

}  // namespace
}  // namespace plovex
