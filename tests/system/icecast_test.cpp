// A real server: Icecast 2 (Debian's icecast2) on 127.0.0.1, fed by a small source client of the
// test (the PUT method) with MPEG audio or a chained Ogg Opus stream, played through the engine
// directly and through a proxy of the test. Skips, saying why, when icecast2 is not installed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pwd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "platform/net_socket.h"
#include "platform/protocol.h"
#include "platform/threads.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/http_test_server.h"
#include "tests/sources/encoded_formats.h"

extern char** environ;

namespace plovex {
namespace {

constexpr const char* SOURCE_PASSWORD = "plovex-source";
constexpr const char* ADMIN_PASSWORD = "plovex-admin";

std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint8_t(in[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string FindProgram(const char* name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/usr/sbin"}) {
    const std::string p = std::string(dir) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// One request to the server, answered whole (for the admin page).
std::string Ask(int port, const std::string& request) {
  NetConnection c;
  if (NetConnect(c, "127.0.0.1", port, 2000, {}) != NET_OK) return "";
  NetSendAll(c, request.data(), request.size(), 2000, {});
  std::string out;
  char buf[4096];
  for (;;) {
    const int n = NetReceive(c, buf, sizeof buf, 2000, {});
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

class Icecast : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string program = FindProgram("icecast2");
    if (program.empty()) GTEST_SKIP() << "icecast2 is not installed (apt-get install icecast2)";
    if (!std::filesystem::exists(std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode"))
      GTEST_SKIP() << "plovex-decode is not built";
    // A folder of its own: the server may run as another user, who cannot enter the test's.
    char tmpl[] = "/tmp/plovex-icecast-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::string security;
    if (getuid() == 0) {
      // Icecast refuses to run as root; it takes the user of its package instead.
      if (getpwnam("icecast2") == nullptr)
        GTEST_SKIP() << "running as root and the icecast2 user does not exist";
      security =
          "<security><chroot>0</chroot><changeowner><user>icecast2</user><group>icecast</group>"
          "</changeowner></security>";
      chmod(dir.c_str(), 0777);
    }
    // A port that was free a moment ago may be taken by another test before the server binds it:
    // the server is started again on another until the one answering is this Icecast.
    for (int attempt = 0; attempt < 5 && !IcecastAnswers(); ++attempt) {
      StopServer();
      port = FreePort();
      SpawnServer(program, security);
    }
    ASSERT_TRUE(IcecastAnswers()) << "icecast2 did not come up: " << ErrorLog();
    StartSource();
    ResetEngineForStreams();
  }

  void SpawnServer(const std::string& program, const std::string& security) {
    std::ofstream(dir + "/icecast.xml")
        << "<icecast><limits><clients>10</clients><sources>2</sources>"
           "<burst-size>65536</burst-size></limits>"
        << "<authentication><source-password>" << SOURCE_PASSWORD
        << "</source-password><admin-user>admin</admin-user><admin-password>" << ADMIN_PASSWORD
        << "</admin-password></authentication><hostname>127.0.0.1</hostname>"
        << "<listen-socket><port>" << port
        << "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
        << "<fileserve>0</fileserve>" << security << "<paths><basedir>" << dir
        << "</basedir><logdir>" << dir << "</logdir></paths><logging><accesslog>access.log"
        << "</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging></icecast>";
    const std::string config = dir + "/icecast.xml";
    const char* argv[] = {program.c_str(), "-c", config.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawn(&server, program.c_str(), &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) server = -1;
  }

  void StopServer() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    server = -1;
  }

  // True when the server on the port is this test's Icecast (it names itself in its answer).
  bool IcecastAnswers() {
    if (server <= 0) return false;
    const int64_t end = ClockMs() + 5000;
    while (ClockMs() < end) {
      if (waitpid(server, nullptr, WNOHANG) == server) {
        server = -1;
        return false;
      }
      if (Ask(port, "GET /plovex-probe HTTP/1.0\r\n\r\n").find("Icecast") != std::string::npos)
        return true;
      SleepMs(50);
    }
    return false;
  }

  std::string ErrorLog() {
    std::ifstream log(dir + "/error.log");
    return std::string(std::istreambuf_iterator<char>(log), {});
  }

  void TearDown() override {
    Stop();
    SetStreamSource(nullptr);
    sourceStop = true;
    for (std::thread& t : sources) t.join();
    StopServer();
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }

  // A source client on `mount`: PUT with the source password, then `bytes` over and over, `piece`
  // bytes every 100 ms (the clip's frames a little faster than they play), until the test ends.
  void StartSource(const std::string& mount = "/live.mp3", const std::string& type = "audio/mpeg",
                   std::string bytes = "", size_t piece = 4000) {
    if (bytes.empty()) {
      const auto frames = ClipFrames(400000);
      bytes.assign(frames.begin(), frames.end());
    }
    auto up = std::make_shared<std::atomic<bool>>(false);
    // The server may still be starting (its port answers before it takes sources): the source
    // tries again until it is let in.
    sources.emplace_back([this, mount, type, bytes, piece, up] {
      while (!sourceStop) {
        NetConnection c;
        if (NetConnect(c, "127.0.0.1", port, 2000, {}) != NET_OK) {
          SleepMs(100);
          continue;
        }
        const std::string put =
            "PUT " + mount + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
            Base64(std::string("source:") + SOURCE_PASSWORD) + "\r\nContent-Type: " + type +
            "\r\nIce-Name: Plovex test\r\nIce-Public: 0\r\nExpect: 100-continue\r\n\r\n";
        char answer[512] = {};
        if (NetSendAll(c, put.data(), put.size(), 2000, {}) != NET_OK ||
            NetReceive(c, answer, sizeof answer - 1, 2000, {}) <= 0 ||
            (std::strstr(answer, " 100") == nullptr && std::strstr(answer, " 200") == nullptr)) {
          SleepMs(100);
          continue;
        }
        *up = true;
        size_t at = 0;
        while (!sourceStop) {
          const size_t n = std::min<size_t>(piece, bytes.size() - at);
          if (NetSendAll(c, bytes.data() + at, n, 2000, {}) != NET_OK) break;
          at = (at + n) % bytes.size();
          SleepMs(100);
        }
      }
    });
    const int64_t end = ClockMs() + 15000;
    while (!*up && ClockMs() < end) SleepMs(20);
    ASSERT_TRUE(*up) << "the source was not let in: " << [&] {
      std::ifstream log(dir + "/error.log");
      return std::string(std::istreambuf_iterator<char>(log), {});
    }();
    SleepMs(300);  // a first second of audio on the server
  }

  void SetTitle(const std::string& escapedTitle) {
    Ask(port, "GET /admin/metadata?mount=/live.mp3&mode=updinfo&song=" + escapedTitle +
                  " HTTP/1.0\r\nAuthorization: Basic " +
                  Base64(std::string("admin:") + ADMIN_PASSWORD) + "\r\n\r\n");
  }

  // Plays the location until the title has come and some seconds of audio are decoded; the
  // decoded samples equal plovex-decode's of the bytes the save file received.
  void PlayAndCheck(const std::string& location, const std::string& saveDir) {
    std::filesystem::create_directories(saveDir);
    ASSERT_EQ(chdir(saveDir.c_str()), 0);
    settings.saveStream.Set(1);
    PlayEntry(location);
    ASSERT_TRUE(PlaybackPlaying())
        << (HeadlessSnapshot().boxes.empty() ? "" : HeadlessSnapshot().boxes[0].text);
    const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
    SetTitle("Ice%20Test%20Title");
    // The station's name comes first, then the title set on the server; each is posted and
    // taken on the UI thread (here the test's).
    std::string title;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const auto& p : HeadlessTakePosted()) {
            if (p.message == static_cast<int>(WM_STREAM_TITLE)) StreamTitleArrived();
          }
          std::string file;
          PlaylistGetEntry(0, &file, &title);
          return title == "Ice Test Title";
        },
        10000))
        << "the entry's title is " << title;
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(wav) > 400000; }, 20000));
    Stop();
    std::string saved;
    for (const auto& e : std::filesystem::directory_iterator(saveDir)) saved = e.path();
    ASSERT_FALSE(saved.empty());
    const std::vector<uint8_t> want = DecodeWithTool(saved);
    const auto got = ReadWholeFile(wav);
    ASSERT_GT(got.size(), 44u);
    ASSERT_LE(got.size() - 44, want.size());
    EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), want.begin()));
  }

  std::string dir;
  int port = 0;
  pid_t server = -1;
  std::vector<std::thread> sources;
  std::atomic<bool> sourceStop{false};
};

TEST_F(Icecast, PlaysTheLiveStreamWithItsTitle) {
  PlayAndCheck("http://127.0.0.1:" + std::to_string(port) + "/live.mp3", TestTempDir() + "/ice1");
}

TEST_F(Icecast, PlaysTheLiveStreamThroughAProxy) {
  // A forwarding proxy: the whole location in the request line, sent on to the server with its
  // path only.
  std::atomic<int> forwarded{0};
  TestHttpServer proxy([&](const std::string& req, TestReply& r) {
    const std::string prefix = "GET http://127.0.0.1:" + std::to_string(port) + "/";
    if (req.rfind(prefix, 0) != 0) {
      r.Send("HTTP/1.0 400 Bad Request\r\n\r\n");
      return;
    }
    NetConnection up;
    if (NetConnect(up, "127.0.0.1", port, 2000, {}) != NET_OK) return;
    const std::string onward = "GET /" + req.substr(prefix.size());
    NetSendAll(up, onward.data(), onward.size(), 2000, {});
    ++forwarded;
    TestRelay(r, up.fd);
  });
  settings.saveStream.Set(0);
  SetSettingsText(settings.proxy, "127.0.0.1:" + std::to_string(proxy.port()));
  PlayAndCheck("http://127.0.0.1:" + std::to_string(port) + "/live.mp3", TestTempDir() + "/ice2");
  EXPECT_EQ(forwarded.load(), 1);
}

TEST_F(Icecast, PlaysAChainedOggOpusStreamWithEachSongsTitle) {
  if (!testing::HaveFormatTools()) GTEST_SKIP() << "sox or opusenc missing";
  // Two songs, each with its comments, one after the other as a radio sends them: the server
  // forwards each song's new headers, and a listener that comes in later gets the current ones.
  const std::string songs = dir + "/songs";
  std::filesystem::create_directories(songs);
  const std::string make = "cd '" + songs +
                           "' && sox -q -n -r 48000 -c 2 -b 16 a.wav synth 2 sine 440 vol 0.4 "
                           "&& sox -q -n -r 48000 -c 2 -b 16 b.wav synth 2 sine 660 vol 0.4 && "
                           "opusenc --quiet --artist Ice --title One a.wav a.opus && opusenc "
                           "--quiet --artist Ice --title Two b.wav b.opus && cat a.opus b.opus > "
                           "radio.opus";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const auto radio = ReadWholeFile(songs + "/radio.opus");
  StartSource("/radio.opus", "audio/ogg", std::string(radio.begin(), radio.end()), 3000);
  PlayEntry("http://127.0.0.1:" + std::to_string(port) + "/radio.opus");
  ASSERT_TRUE(PlaybackPlaying()) << (HeadlessSnapshot().boxes.empty()
                                         ? ""
                                         : HeadlessSnapshot().boxes[0].text);
  const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
  // Both songs' titles come, each time its song begins.
  std::set<std::string> titles;
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const auto& p : HeadlessTakePosted()) {
          if (p.message != static_cast<int>(WM_STREAM_TITLE)) continue;
          StreamTitleArrived();
          std::string file, title;
          PlaylistGetEntry(0, &file, &title);
          titles.insert(title);
        }
        return titles.count("Ice - One") && titles.count("Ice - Two");
      },
      20000));
  titles.erase("Plovex test");  // the station's name, until the first song's title replaces it
  EXPECT_EQ(titles, (std::set<std::string>{"Ice - One", "Ice - Two"}));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(wav) > 400000; }, 20000));
}

}  // namespace
}  // namespace plovex
