// The start-up's main window and the remote channel, each test in a process of its own (the
// window is made once per process): the channel answers the moment the window shows, and a
// request whose handler opens a modal message box neither keeps its sender waiting nor stops the
// channel's other requests and a second start's hand-over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/hand_over.h"
#include "app/startup.h"
#include "app/startup_qt.h"
#include "commands/engine_player.h"
#include "commands/front_end_playlist_events.h"
#include "engine/engine_shell.h"
#include "platform/protocol.h"
#include "platform/remote_channel.h"
#include "playlist/playlist.h"
#include "remote/remote_control.h"
#include "tests/system/test_runtime_dir.h"
#include "tests/ui/no_modal_commands.h"
#include "tests/ui/window_wiring.h"
#include "ui/main/main_window.h"
#include "ui/main/remote_channel_qt.h"

namespace plovex {
namespace {

struct WindowRemote : SilentRemoteFrontEnd {};

int32_t Ask(const std::string& socket, uint32_t message, int64_t lParam) {
  RemoteConnection c;
  if (RemoteConnect(socket, &c) != 0) return -100;
  RemoteRequest r;
  r.message = message;
  r.lParam = lParam;
  int32_t answer = -101;
  if (RemoteSend(&c, r, &answer) != 0) answer = -102;
  RemoteDisconnect(&c);
  return answer;
}

std::string OwnSocket() {
  std::string dir;
  EXPECT_EQ(RemoteDirectory(&dir), 0);
  return RemoteSocketPath(dir, getpid());
}

class StartupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    WireWindowForTest(commands, remote, events);
  }
  void TearDown() override {
    RemoteServerDetachQt();
    if (startup.serverOpen) RemoteServerClose(&startup.server);
    startup.serverOpen = false;
    UnwirePlayer();
  }
  TestRuntimeDir runtime;
  NoModalCommands commands;
  WindowRemote remote;
  FrontEndPlaylistEvents events;
};

// Looks at the channel when the main window is shown, before the loop runs again.
struct ShowWatch : QObject {
  bool shown = false, socketThere = false, connected = false;
  std::thread asker;
  std::atomic<int32_t> answer{-1};
  std::atomic<bool> answered{false};
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o == MainWindowWidget() && !shown) {
      shown = true;
      const std::string socket = OwnSocket();
      socketThere = std::filesystem::exists(socket);
      RemoteConnection probe;
      connected = RemoteConnect(socket, &probe) == 0;
      if (connected) RemoteDisconnect(&probe);
      asker = std::thread([this, socket] {
        answer = Ask(socket, WM_USER, REMOTE_VERSION);
        answered = true;
      });
    }
    return false;
  }
};

TEST_F(StartupWindowTest, TheChannelAnswersTheMomentTheWindowShows) {
  ShowWatch watch;
  qApp->installEventFilter(&watch);
  std::string failure = "unset";
  ASSERT_EQ(StartupShowMainWindow(&failure), 0);
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(watch.shown);
  EXPECT_TRUE(watch.socketThere) << "the socket exists when the window appears";
  EXPECT_TRUE(watch.connected) << "a sender reaches the player when the window appears";
  // The request sent at that moment is answered by the loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.answered.load(); }, 10000));
  watch.asker.join();
  EXPECT_EQ(watch.answer.load(), REMOTE_PROTOCOL_MARK);
}

// A request whose handler opens the main window's error box, as a failed start of playback does.
constexpr int64_t REQUEST_WITH_BOX = 7001;

int32_t HandlerWithBox(const RemoteRequest& r) {
  if (r.message == WM_USER && r.lParam == REQUEST_WITH_BOX) {
    MainWindowShell().MessageBox("Could not open the device", "Error", MESSAGE_ICON_ERROR, 1);
    return 42;
  }
  return HandleRemoteRequest(r);
}

TEST_F(StartupWindowTest, RequestsAndAHandOverAreServedWhileAMessageBoxIsOpen) {
  ASSERT_EQ(StartupShowMainWindow(nullptr), 0);
  // The start-up attached the real handler; this test's handler adds the box.
  RemoteServerAttachQt(&startup.server, HandlerWithBox);
  const std::string socket = OwnSocket();
  PlaylistClear();

  std::atomic<int> step{0};
  std::atomic<int32_t> boxAnswer{-1}, versionAnswer{-1}, handOverResult{-1};
  std::atomic<bool> boxStillOpen{false};
  std::thread sender([&] {
    boxAnswer = Ask(socket, WM_USER, REQUEST_WITH_BOX);
    step = 1;
    versionAnswer = Ask(socket, WM_USER, REMOTE_VERSION);
    step = 2;
    // A second start with "/ADD": the identity walk, then the names.
    RemoteConnection player;
    if (FindRunningPlayer(&player) == 0) {
      InitLock noLock;
      handOverResult = HandOver(&player, "/ADD /music/handed.mp3", &noLock);
    }
    step = 3;
  });
  // The box runs its own loop inside the handler: this timer, served by that loop, watches the
  // other requests being answered while the box stays open, then closes it.
  bool sawBox = false, closed = false;
  QElapsedTimer waited;
  waited.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box != nullptr) sawBox = true;
    if (box != nullptr && (step.load() == 3 || waited.elapsed() > 20000)) {
      boxStillOpen = true;
      box->close();
      closed = true;
      watch.stop();
    }
  });
  watch.start(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 30000));
  sender.join();
  EXPECT_TRUE(sawBox);
  EXPECT_TRUE(boxStillOpen.load());
  EXPECT_EQ(boxAnswer.load(), 0) << "answered as the box showed, not after it closed";
  EXPECT_EQ(versionAnswer.load(), REMOTE_PROTOCOL_MARK);
  EXPECT_EQ(handOverResult.load(), 0);
  ASSERT_EQ(PlaylistCount(), 1) << "the handed-over name is in the list while the box is open";
}

}  // namespace
}  // namespace plovex
