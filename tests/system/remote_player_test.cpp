// plovex-remote against a player: the real program talks through the real channel to this test,
// which answers on its own "UI thread" with the real engine (on the simulated device, which plays
// in real time), playlist and dispatcher.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "commands/command_dispatch.h"
#include "commands/engine_player.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device_sim.h"
#include "platform/protocol.h"
#include "platform/remote_channel.h"
#include "playlist/playlist.h"
#include "remote/remote_control.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"
#include "tests/engine/headless_wiring.h"
#include "tests/system/test_process.h"
#include "tests/system/test_runtime_dir.h"

namespace plovex {
namespace {

const std::string REMOTE = PLOVEX_BINARY_DIR "/tools/plovex-remote";

// Commands from the channel go straight to the dispatcher, as the main window would send them.
struct DispatchingFrontEnd : SilentRemoteFrontEnd {
  int32_t SendToMain(uint32_t message, uint64_t wParam, int64_t) override {
    if (message == WM_COMMAND) DispatchCommand(static_cast<int>(wParam & 0xffff));
    return 0;
  }
};

class RemotePlayerTest : public ::testing::Test {
 protected:
  DispatchingFrontEnd dispatching;
  TestRuntimeDir runtime;
  RemoteServer server;
  std::atomic<bool> stop{false};
  std::thread ui;
  std::mutex uiLock;  // held while the stand-in UI thread works; the test reads under it
  std::filesystem::path dir;
  std::filesystem::path savedCwd = std::filesystem::current_path();

  void SetUp() override {
    if (access(REMOTE.c_str(), X_OK) != 0) GTEST_SKIP() << "plovex-remote not built";
    settings = DefaultSettings();
    UseSimAudio(false);
    WireHeadlessHost();
    WirePlayerControlForTest(&TheEnginePlayer());
    SetCommandWindow(nullptr);
    remoteControlState = RemoteControlState();
    SetRemoteFrontEnd(&dispatching);
    PlaylistClear();
    ASSERT_EQ(RemoteServerOpen(&server), 0);
    ui = std::thread([this] {
      while (!stop) {
        pollfd p{server.wakeFd, POLLIN, 0};
        bool ready = poll(&p, 1, 10) > 0;
        std::lock_guard<std::mutex> hold(uiLock);
        if (ready) RemoteServerDrain(&server, HandleRemoteRequest);
        // Messages the engine posted to the main window (the end of a track).
        for (const HeadlessPosted& m : HeadlessTakePosted())
          if (m.message == WM_END_OF_TRACK) HandleEndOfTrack();
      }
      if (PlaybackPlaying()) Stop();
    });
    dir = runtime.path + "/music";
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    stop = true;
    if (ui.joinable()) ui.join();
    RemoteServerClose(&server);
    SetRemoteFrontEnd(nullptr);
    UnwirePlayerControlForTest();
    PlaylistClear();
    std::filesystem::current_path(savedCwd);  // record 103 moved it
  }
  template <typename F>
  auto OnUi(F f) {
    std::lock_guard<std::mutex> hold(uiLock);
    return f();
  }
  int Count() {
    return OnUi([] { return static_cast<int>(PlaylistCount()); });
  }
  // Runs plovex-remote; returns its printed answer as a number (or -9999 when it printed none).
  static int Remote(const std::string& args, int* exitCode = nullptr) {
    std::string out;
    int rc = RunCommand(REMOTE + " " + args + " 2>/dev/null", &out);
    if (exitCode != nullptr) *exitCode = rc;
    return out.empty() ? -9999 : std::atoi(out.c_str());
  }
};

TEST_F(RemotePlayerTest, StatusPositionSeekAndTheList) {
  EXPECT_EQ(Remote("version"), 5890);
  EXPECT_EQ(Remote("status"), 0) << "stopped";
  EXPECT_EQ(Remote("position"), -1) << "nothing plays";
  EXPECT_EQ(Remote("seek 1000"), -1) << "nothing plays";
  EXPECT_EQ(Remote("clear"), 0) << "empty list";

  // Twenty seconds of silence, its name sent one character at a time, then the zero.
  std::string song = (dir / "song.mp3").string();
  WriteSilentMp3(song, 770);
  for (char c : song) ASSERT_EQ(Remote("raw 1024 " + std::to_string(c) + " 100"), 1);
  EXPECT_EQ(Count(), 0) << "nothing before the zero";
  EXPECT_EQ(Remote("raw 1024 0 100"), 1);
  ASSERT_EQ(Count(), 1);

  EXPECT_EQ(Remote("play-first"), 1);
  EXPECT_EQ(Remote("status"), 1) << "playing";
  EXPECT_GE(Remote("position"), 0);
  EXPECT_EQ(Remote("length"), 20);
  EXPECT_EQ(Remote("seek 10000"), 0);
  EXPECT_TRUE(WaitFor([] { return Remote("position") >= 10000; }, 30000)) << "the seek landed";
  EXPECT_EQ(Remote("command pause"), 0);
  EXPECT_EQ(Remote("status"), 3) << "paused";
  EXPECT_EQ(Remote("command 40046"), 0);
  EXPECT_EQ(Remote("status"), 1) << "resumed";
  Remote("command stop");
  EXPECT_EQ(Remote("status"), 0);
  EXPECT_EQ(Remote("position"), -1);
  EXPECT_EQ(Remote("clear"), 1) << "the list had an entry";
  EXPECT_EQ(Count(), 0);
}

TEST_F(RemotePlayerTest, AddResolvesRelativeNamesInTheSendersDirectory) {
  WriteSilentMp3((dir / "a.mp3").string(), 10);
  WriteSilentMp3((dir / "b.mp3").string(), 10);
  int rc = -1;
  std::string out;
  rc = RunCommand(
      "cd '" + dir.string() + "' && " + REMOTE + " add a.mp3 " + (dir / "b.mp3").string(), &out);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "1\n1\n");
  ASSERT_EQ(Count(), 2);
  std::string file, title;
  OnUi([&] { return PlaylistGetEntry(0, &file, &title); });
  EXPECT_EQ(file, (dir / "a.mp3").string());
}

TEST_F(RemotePlayerTest, IdentityIsTheProgramFileInAnyLetterCase) {
  std::string own = OwnProgramFile();
  std::string other = own;
  for (char& c : other) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  EXPECT_EQ(Remote("raw 1024 0 666"), 1) << "no record 109 yet";
  EXPECT_EQ(Remote("identity '" + other + "'"), 0);
  EXPECT_NE(Remote("identity /usr/bin/true"), 0);
}

TEST(RemoteClient, NoPlayerRunning) {
  if (access(REMOTE.c_str(), X_OK) != 0) GTEST_SKIP() << "plovex-remote not built";
  TestRuntimeDir runtime;
  std::string err;
  int rc = RunCommand(REMOTE + " status 2>&1", &err);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "plovex-remote: no player is running\n");
  EXPECT_EQ(RunCommand(REMOTE + " frobnicate 2>/dev/null"), 2);
}

}  // namespace
}  // namespace plovex
