// A long folder add in the real window, with the real dispatcher and playlist: the user's Stop
// (the button, the V key) ends it with the entries found so far while every other click, key and
// drop is ignored, and an exit during it (the window manager's close, the close button, Exit)
// waits for the add to return and then ends the program with what was found saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "commands/command_table.h"
#include "commands/front_end_playlist_events.h"
#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "platform/remote_channel.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "remote/remote_control.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/system/test_runtime_dir.h"
#include "tests/ui/editor_probes.h"
#include "tests/ui/no_modal_commands.h"
#include "tests/ui/window_wiring.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/long_add.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_window.h"
#include "ui/main/remote_channel_qt.h"

namespace plovex {
namespace {

constexpr int FOLDERS = 20, FILES_PER_FOLDER = 20, TREE_FILES = FOLDERS * FILES_PER_FOLDER;
constexpr int ACT_AT = 50;  // the entry at which the user acts

// A tree of FOLDERS folders of FILES_PER_FOLDER small files each.
std::string MakeTree(const std::string& name) {
  const std::string root = TestTempDir() + "/" + name;
  for (int f = 0; f < FOLDERS; ++f) {
    const std::string dir = root + "/folder" + std::to_string(100 + f);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < FILES_PER_FOLDER; ++i)
      std::ofstream(dir + "/song" + std::to_string(100 + i) + ".mp3") << "x";
  }
  return root;
}

// The window front end's events, with a slow disk: at entry ACT_AT the user acts, and the add
// waits for its next pass (where the windows answer what was queued) before it goes on.
struct SlowedAdd : FrontEndPlaylistEvents {
  int added = 0;
  std::function<void()> act;
  std::string progressText;
  void LengthChanged() override { EditorRecomputeTime(); }
  void WaitCursor(bool on) override { LongAddWaitCursor(on); }
  void EntryAdded() override {
    if (++added != ACT_AT || !act) {
      LongAddProgress();
      return;
    }
    act();
    QElapsedTimer waited;
    waited.start();
    while (!LongAddProgress() && waited.elapsed() < 30000) QThread::msleep(5);
    progressText = EditorTimeText();
  }
};

// Input as the window system hands it to the application (through the main window's native
// window and every event filter), at skin point (x, y).
QPoint At(int x, int y) {
  const int s = settings.doubleSize ? 2 : 1;
  return QPoint(x * s + s / 2, y * s + s / 2);
}
void Click(int x, int y) {
  QTest::mouseClick(MainWindowWidget()->windowHandle(), Qt::LeftButton, Qt::NoModifier, At(x, y));
}
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(MainWindowWidget()->windowHandle(), static_cast<Qt::Key>(key), mods);
}
// A drop as it arrives from another program, queued.
void PostDrop(QWidget* w, const std::string& name) {
  auto* data = new QMimeData;  // lives as long as the window
  data->setParent(w);
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
  const QPoint at(20, 20);
  QCoreApplication::postEvent(
      w, new QDragEnterEvent(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      w, new QDropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier));
}

// Skin points of the main window's controls.
constexpr int PLAY_X = 48, STOP_X = 95, TRANSPORT_Y = 96, SHADE_STOP_X = 198, SHADE_Y = 6;

std::vector<int> commands;
// Every command the window procedure dispatches, in order.
struct CommandWatch : MainCommandWatch {
  void Dispatching(int id) override { commands.push_back(id); }
} commandWatch;

class LongAddInTheWindow : public ::testing::Test {
 protected:
  SlowedAdd events;
  NoModalCommands window;
  SilentRemoteFrontEnd remote;
  SilentEditorHost editorHost;
  void SetUp() override {
    WireWindowForTest(window, remote, events);
    SetEditorHost(&editorHost);
    CreateMainWindow();
    mainMouse = MainMouse();
    commands.clear();
    SetMainCommandWatch(&commandWatch);
    if (!EditorIsOpen()) ToggleEditor();
    QApplication::processEvents();
  }
  void TearDown() override {
    SetMainCommandWatch(nullptr);
    settings.windowShade.Set(0);
    ApplyWindowModes();
    if (EditorIsOpen()) ToggleEditor();
    SetEditorHost(nullptr);
    Stop();
    UnwirePlayer();
    PlaylistClear();
  }
  // Dropped on the main window; with Shift they are appended without playing.
  void Drop(const std::vector<std::string>& names, bool shift = false) {
    DroppedFiles files{names};
    MainWindowProc(WM_DROPFILES, reinterpret_cast<uintptr_t>(&files), shift ? 1 : 0);
  }
};

bool AllUnder(const std::string& root) {
  for (int32_t i = 0; i < PlaylistCount(); ++i)
    if (playlist.entries[i].file.rfind(root + "/", 0) != 0) return false;
  return true;
}

// Stop by the button (in both window modes) or by its key: the add ends with what it found, the
// second dropped tree is left out, nothing plays, and the other input sent meanwhile (a click on
// Play, keys, the editor's keys, drops, a queued command) was ignored, not kept for later.
TEST_F(LongAddInTheWindow, StopEndsTheAddWithTheEntriesFoundAndIgnoresOtherInput) {
  const std::string first = MakeTree("first"), second = MakeTree("second"),
                    third = MakeTree("third");
  struct Case {
    const char* how;
    bool shade;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {"the Stop button", false, [] { Click(STOP_X, TRANSPORT_Y); }},
      {"the Stop button of the shade", true, [] { Click(SHADE_STOP_X, SHADE_Y); }},
      {"the V key", false, [] { Key(Qt::Key_V); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    settings.windowShade.Set(c.shade ? 1 : 0);
    ApplyWindowModes();
    PlaylistClear();
    commands.clear();
    events.added = 0;
    events.act = [&] {
      if (!c.shade) Click(PLAY_X, TRANSPORT_Y);
      Key(Qt::Key_X);
      Key(Qt::Key_P, Qt::ControlModifier);  // the preferences
      // The editor's Ctrl+Shift+Del (remove all) and a drop on it.
      QTest::keyClick(EditorWindow()->windowHandle(), Qt::Key_Delete,
                      Qt::ControlModifier | Qt::ShiftModifier);
      PostDrop(EditorWindow(), third);
      PostMainMessage(WM_COMMAND, CMD_SHUFFLE, 0);  // a command queued by a timer or a sender
      PostDrop(MainWindowWidget(), third);
      c.stop();
    };
    Drop({first, second});
    EXPECT_FALSE(LongAddRunning());
    EXPECT_EQ(events.progressText.rfind("Adding files: ", 0), 0u) << events.progressText;
    EXPECT_GE(PlaylistCount(), ACT_AT);
    EXPECT_LT(PlaylistCount(), TREE_FILES) << "the add ended early";
    EXPECT_TRUE(AllUnder(first)) << "the second tree and the dropped third were left out";
    EXPECT_EQ(commands, std::vector<int>{CMD_STOP}) << "only Stop got through";
    EXPECT_FALSE(PlaybackPlaying()) << "a stopped add starts nothing";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    EXPECT_EQ(EditorTimeText().rfind("Adding files", 0), std::string::npos)
        << "the editor shows its time line again: " << EditorTimeText();
    EXPECT_EQ(CurrentShellTexts().currentFile, playlist.entries[0].file)
        << "the first entry found is current";

    // Afterwards nothing that was ignored arrives late, and the list takes adds and clicks again.
    const int32_t kept = PlaylistCount();
    events.act = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(PlaylistCount(), kept);
    EXPECT_EQ(commands, std::vector<int>{CMD_STOP});
    PlaylistAddDirectory(second);
    EXPECT_EQ(PlaylistCount(), kept + TREE_FILES) << "the next add is not cut short";
    Key(Qt::Key_R);
    EXPECT_EQ(commands.back(), CMD_REPEAT);
    DispatchCommand(CMD_REPEAT);  // back as it was
  }
}

// Trees dropped on the editor: a Stop during the first keeps what it found and leaves out the
// second; the editor lists what was kept.
TEST_F(LongAddInTheWindow, AStopDuringADropOnTheEditorLeavesOutTheNamesAfterIt) {
  const std::string first = MakeTree("editor1"), second = MakeTree("editor2");
  events.act = [] { Click(STOP_X, TRANSPORT_Y); };
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  const QPoint at = EditorWindow()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(EditorWindow(), &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(EditorWindow(), &drop);
  EXPECT_GE(PlaylistCount(), ACT_AT);
  EXPECT_LT(PlaylistCount(), TREE_FILES);
  EXPECT_TRUE(AllUnder(first));
  EXPECT_EQ(EditorTimeText().rfind("Adding files", 0), std::string::npos) << EditorTimeText();
}

// A remote request other than Stop and exit (here the list's clear) sent during the add waits for
// it to end, then is answered: served from inside the add's passes it would change the list under
// the add (the event loop's socket notifiers run in those passes whatever they are asked).
TEST_F(LongAddInTheWindow, OtherRemoteRequestsWaitForTheAddToEnd) {
  TestRuntimeDir runtime;
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  int answered = 0, answeredDuringAdd = 0;
  RemoteServerAttachQt(&server, [&](const RemoteRequest&) {
    ++answered;
    if (LongAddRunning()) ++answeredDuringAdd;
    return 0;
  });
  std::thread sender;
  std::atomic<bool> replied{false};
  events.act = [&] {
    sender = std::thread([&] {
      RemoteConnection c;
      if (RemoteConnect(server.socketPath, &c) != 0) return;
      RemoteRequest r;
      r.message = WM_USER;
      r.lParam = REMOTE_CLEAR;
      int32_t result = -1;
      replied = RemoteSend(&c, r, &result) == 0;
      RemoteDisconnect(&c);
    });
    // The request waits in the channel before the add goes on.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(server.lock);
        if (!server.pending.empty() || waited.elapsed() > 30000) break;
      }
      QThread::msleep(2);
    }
  };
  Drop({MakeTree("remote")}, true);
  EXPECT_EQ(PlaylistCount(), TREE_FILES) << "the add ran to its end";
  EXPECT_EQ(answeredDuringAdd, 0);
  QElapsedTimer waited;
  waited.start();
  while (answered == 0 && waited.elapsed() < 30000) {
    QApplication::processEvents();
    QThread::msleep(2);
  }
  EXPECT_EQ(answered, 1) << "answered once the add had returned";
  if (sender.joinable()) sender.join();
  EXPECT_TRUE(replied);
  RemoteServerDetachQt();
  RemoteServerClose(&server);
}

// A message the add itself shows takes its clicks (the other windows stay closed to input).
TEST_F(LongAddInTheWindow, AMessageShownDuringTheAddTakesItsInput) {
  const std::string tree = MakeTree("message");
  bool answered = false;
  events.act = [&] {
    QMessageBox box(QMessageBox::Warning, "Error", "Something to confirm", QMessageBox::Ok);
    QTimer::singleShot(0, [&] {
      QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
      answered = !box.isVisible();
    });
    QTimer::singleShot(30000, &box, [&] { box.done(0); });  // the safety net
    box.exec();
  };
  Drop({tree}, true);
  EXPECT_TRUE(answered) << "the click reached the message";
  EXPECT_EQ(PlaylistCount(), TREE_FILES);
}

// A Stop with no add running does not cut the next add short, nor keep it from going on to the
// next dropped name.
TEST_F(LongAddInTheWindow, AStopBeforeTheAddIsNotTheAddsStop) {
  const std::string tree = MakeTree("before"), file = TestTempDir() + "/one.mp3";
  std::ofstream(file) << "x";
  SendMainCommand(CMD_STOP);
  Drop({file, tree, file}, true);
  EXPECT_EQ(PlaylistCount(), TREE_FILES + 2);
}

// Exit during the add by each way out: the add stops, the window is still there when it returns,
// and then the program ends normally with the entries found saved.
int ExitDuringTheAdd(const std::function<void()>& exitRoute) {
  static SlowedAdd events;
  static SilentRemoteFrontEnd remote;
  struct SavingHost : MainWindowHost {
    int saved = -1;
    void SaveSettings() override { saved = PlaylistCount(); }
  };
  static SavingHost host;
  WireWindowForTest(MainWindowCommands(), remote, events);
  SetMainWindowHost(&host);
  CreateMainWindow();
  QApplication::processEvents();
  const std::string tree = MakeTree("exit");
  events.act = exitRoute;
  DroppedFiles files{{tree}};
  MainWindowProc(WM_DROPFILES, reinterpret_cast<uintptr_t>(&files), 0);
  const int32_t found = PlaylistCount();
  const bool stillThere = MainWindowExists();
  QTimer::singleShot(30000, [] { std::_Exit(3); });
  const int code = QApplication::exec();
  std::fprintf(stderr, "window there after the add: %d; found %d, saved %d of %d; exit %d\n",
               stillThere ? 1 : 0, found, host.saved, TREE_FILES, code);
  return stillThere && found >= ACT_AT && found < TREE_FILES && host.saved == found && code == 0 &&
                 !MainWindowExists()
             ? 0
             : 1;
}

TEST(LongAddExitDeathTest, ExitDuringTheAddEndsTheProgramWithWhatWasFoundSaved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<const char*, std::function<void()>> routes[] = {
      {"the window manager's close",
       [] { QCoreApplication::postEvent(MainWindowWidget(), new QCloseEvent); }},
      {"the close button", [] { Click(268, 7); }},
      {"the Exit command", [] { PostMainMessage(WM_COMMAND, CMD_EXIT, 0); }},
  };
  for (const auto& [how, route] : routes) {
    SCOPED_TRACE(how);
    EXPECT_EXIT(std::exit(ExitDuringTheAdd(route)), ::testing::ExitedWithCode(0),
                "window there after the add: 1; found [0-9]+, saved [0-9]+ of 400; exit 0");
  }
}

}  // namespace
}  // namespace plovex
