// The program entry's decisions and the window front end: the start-up steps around the Qt main
// window and its event loop.
#include "app/startup_qt.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/console_player.h"
#include "app/display_loss.h"
#include "app/hand_over.h"
#include "app/plugin_listing.h"
#include "app/quit_signals.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/engine_player.h"
#include "commands/front_end_playlist_events.h"
#include "commands/player_control.h"
#include "console/console_frontend.h"
#include "engine/engine_shell.h"
#include "engine/stream_reader.h"
#include "mpris/mpris_engine.h"
#include "mpris/mpris_qt.h"
#include "platform/protocol.h"
#include "playlist/playlist.h"
#include "plugins/plugin_host.h"
#include "remote/remote_control.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "ui/about/about_dialog.h"
#include "ui/dialogs/splash_dialog.h"
#include "ui/editor/editor_link.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/eq/eq_window.h"
#include "ui/main/long_add.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_vis.h"
#include "ui/main/main_window.h"
#include "ui/main/plugin_front_end_qt.h"
#include "ui/main/remote_channel_qt.h"
#include "ui/main/secondary_windows.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/tray/tray_icon.h"

namespace plovex {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool XDisplayReachable() {
  std::string x = Env("DISPLAY");
  if (x.empty()) return false;
  // A local display ":N" has its socket; a display on another host is taken on trust.
  if (x[0] != ':') return true;
  std::string number =
      x.substr(1, x.find('.') == std::string::npos ? std::string::npos : x.find('.') - 1);
  return access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0;
}

// The first run: the splash, the notice, the About box and the preferences at the setup page.
// The main window does not exist yet, so the dialogs have no owner.
void FirstRunDialogs() {
  ShowSplash(2000);
  QMessageBox notice(QMessageBox::NoIcon, "Notice:", FIRST_RUN_NOTICE, QMessageBox::Ok);
  notice.exec();
  AboutDialog(nullptr);
  preferencesStartPage = PREFS_PAGE_SETUP;
  PreferencesDialog(nullptr);
}

int32_t SendToMainWindow(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message == MSG_RAISE_PLAYER) {
    RestoreMainToFront();
    return 0;
  }
  return static_cast<int32_t>(
      MainWindowProc(message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}

// Remote requests answered by the main window.
class WindowRemote : public RemoteFrontEnd {
 public:
  void ShowPlayTime(int32_t seconds) override { plovex::ShowPlayTime(seconds, 0); }
  void RefreshEditor() override { EditorRefill(); }
  int32_t SendToMain(uint32_t message, uint64_t wParam, int64_t lParam) override {
    return SendToMainWindow(message, wParam, lParam);
  }
};

// What the main window asks of the start-up.
class WindowHost : public MainWindowHost {
 public:
  void SaveSettings() override {
    DisplayLossSaves(false);  // saved here; the list is emptied after this
    std::string failure;
    if (SaveSettingsAndPlaylist(&failure) != 0) {
      startup.saveFailed = true;
      Shell().MessageBox(failure, "Error", MESSAGE_ICON_ERROR, 0);
    }
  }
};

// A stream saved while it plays goes to the file the save dialog names.
class WindowStreams : public NetworkStreamHost {
 public:
  std::string AskSaveFile(const std::string&) override { return SaveStreamDialog(); }
};

// The playlist's events, with the editor's playing-time line following a changed length and a
// long add counting its entries in the editor; its passes also answer the remote channel's Stop
// and Exit (other requests wait for the add to end, as they would change the list meanwhile).
class WindowPlaylistEvents : public FrontEndPlaylistEvents {
 public:
  void LengthChanged() override { EditorRecomputeTime(); }
  void WaitCursor(bool on) override { LongAddWaitCursor(on); }
  void EntryAdded() override {
    if (LongAddProgress() && startup.serverOpen)
      RemoteServerDrainMatching(&startup.server, HandleRemoteRequest, RemoteRequestEndsAdd);
  }
};

// The media controls on the real engine, acting through the main window.
class WindowMpris : public EngineMprisHost {
 public:
  void Command(int id) override { SendMainCommand(id); }
  bool CanRaise() override { return true; }
  void Raise() override { RestoreMainToFront(); }
};

// Every piece of the window front end, handed to WirePlayer before anything runs.
void WireWindowFrontend() {
  static WindowRemote remote;
  static WindowHost host;
  static WindowStreams streams;
  static WindowPlaylistEvents playlistEvents;
  static WindowMpris mpris;
  PlayerPieces pieces = CorePieces();
  pieces.playlistEvents = &playlistEvents;
  pieces.shell = &MprisNotifyingShell(MainWindowShell());
  pieces.commands = &MainWindowCommands();
  pieces.remote = &remote;
  pieces.streamDialogs = &streams;
  pieces.pluginFrontEnd = &TheWindowPluginFrontEnd();
  pieces.pluginPage = &ThePluginPage();
  pieces.eqPresetEvents = &EqWindowPresetEvents();
  pieces.editor = &MainWindowEditorHost();
  pieces.mainWindowHost = &host;
  pieces.mpris = &mpris;
  pieces.visPicture = &MainWindowVisPicture();
  pieces.visClock = &MainWindowVisClock();
  WirePlayer(pieces);
  RegisterSecondaryWindows();
}

int FailStart(const char* text) {
  RemoteServerDetachQt();
  if (startup.serverOpen) RemoteServerClose(&startup.server);
  startup.serverOpen = false;
  QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
  box.exec();
  InitLockRelease(&startup.initLock);
  return 0;
}

int RunWindowFrontend(int argc, char** argv) {
  // On a Wayland session the skinned windows run on XWayland when it is there: a Wayland window
  // cannot place itself, so dragging, docking, snapping and saved places would not work. Given
  // to Qt as its -platform argument, so programs the player starts keep the session's choice.
  static std::string platform = WindowPlatformFor(Env("QT_QPA_PLATFORM"), Env("WAYLAND_DISPLAY"),
                                                  Env("XDG_SESSION_TYPE"), XDisplayReachable());
  static char platformSwitch[] = "-platform";
  char* qtArgv[] = {argv[0], platformSwitch, platform.data(), nullptr};
  if (!platform.empty()) {
    argc = 3;
    argv = qtArgv;
  }
  // The windows are painted into images sent over the X connection, not through shared memory:
  // with it every repaint would wait on a round trip to the server before the next one, which
  // for the visualization's small frames costs more than the pixels. Only the player's own
  // connection is asked; the setting is gone again before anything else runs.
  const bool shmChosen = std::getenv("QT_XCB_NO_MITSHM") != nullptr;
  if (!shmChosen) setenv("QT_XCB_NO_MITSHM", "1", 1);
  QApplication app(argc, argv);
  if (!shmChosen) unsetenv("QT_XCB_NO_MITSHM");
  app.setApplicationName(PRODUCT_NAME);
  app.setQuitOnLastWindowClosed(false);  // the player ends by its exit command only
  WireWindowFrontend();
  // A session's end or a closed terminal exits as the Exit command does, saving the list. Caught
  // from here on, since the remote channel answers before the window shows and a program that saw
  // it answer may send one at once. One taken before the window exists (during the first start's
  // questions) ends the process at once, as the signal's own action would.
  QuitOnSignals([](int sig) {
    if (!MainWindowExists()) EndBySignal(sig);
    SendMainCommand(CMD_EXIT);
  });
  // Should the display go away, what is loaded is saved as at a normal exit.
  WatchForDisplayLoss([](std::string* failure) { return SaveSettingsAndPlaylist(failure); },
                      [] {
                        if (Transport().Playing() || Transport().Starting()) Transport().Stop();
                      });
  // The settings and the saved playlist, with the first-run dialogs; the splash when asked for.
  StartupLoadSettings(FirstRunDialogs);
  DisplayLossSaves(true);
  if (settings.showSplash) ShowSplash(2000);
  // The main window shows itself as its modes say, with the remote channel already listening.
  std::string remoteFailure;
  if (StartupShowMainWindow(&remoteFailure) != 0) return FailStart("Could not create window");
  // A window that was minimized when the settings were saved starts minimized.
  if (settings.minimized) MinimizeMainWindow();
  if (!remoteFailure.empty()) Shell().MessageBox(remoteFailure, "Warning", MESSAGE_ICON_WARNING, 1);
  // The desktop's media controls, where a session bus runs.
  StartMpris();
  // The command line's names; the play-first request goes to the window as from any other sender.
  StartupOpenCommandLine([] { EditorRefill(); },
                         [] { MainWindowProc(WM_USER, 0, REMOTE_PLAY_FIRST); });
  if (!Transport().Playing()) Transport().Stop();  // the stopped displays of the current entry
  // The general-purpose plug-ins.
  StartupFinish();
  // A window closed while the command line's first entry started (a stream connecting keeps the
  // window working) asked to quit before the loop ran: that request was lost, so there is no loop.
  int code = MainWindowExists() ? app.exec() : 0;
  DisplayLossSaves(false);
  // After the loop: media controls, remote channel and plug-ins are let go.
  StopMpris();
  RemoteServerDetachQt();
  StartupEnd();
  return code == 0 && startup.saveFailed ? 1 : code;
}

}  // namespace

int StartupShowMainWindow(std::string* remoteFailure) {
  // The channel listens before the window can be seen: a file manager's "Open with" or a script
  // that waits for the window then finds the player. Its requests wait on the channel's thread
  // until the notifier is attached below and the loop answers them.
  std::string failure;
  const bool channel = StartupOpenRemote(&failure) == 0;
  if (remoteFailure) *remoteFailure = channel ? std::string() : failure;
  if (CreateMainWindow() != 0 || !MainWindowExists()) return -1;
  if (channel) RemoteServerAttachQt(&startup.server, HandleRemoteRequest);
  return 0;
}

bool DisplayAvailable() {
  // A chosen Qt platform (offscreen, vnc, ...) needs no display of ours to check.
  if (!Env("QT_QPA_PLATFORM").empty()) return true;
  std::string wayland = Env("WAYLAND_DISPLAY");
  if (!wayland.empty()) {
    std::string path = wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland;
    if (access(path.c_str(), F_OK) == 0) return true;
  }
  return XDisplayReachable();
}

std::string WindowPlatformFor(std::string_view chosen, std::string_view waylandDisplay,
                              std::string_view sessionType, bool xReachable) {
  if (!chosen.empty() || !xReachable) return {};
  if (waylandDisplay.empty() && sessionType != "wayland") return {};
  return "xcb";
}

int PlovexMain(int argc, char** argv) {
  const CommandLineOptions options =
      ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (options.action) {
    case CommandLineOptions::help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLineOptions::version:
      std::fputs(VersionLine().c_str(), stdout);
      return 0;
    case CommandLineOptions::listPlugins:
      std::fputs(PluginListing().c_str(), stdout);
      return 0;
    case CommandLineOptions::badOption:
      std::fputs(BadOptionText(options.unknownOption).c_str(), stderr);
      return EXIT_USAGE;
    case CommandLineOptions::play:
      break;
  }
  const std::vector<std::string> names = StartupArguments(options);
  // A running player of this program file takes the names. In a terminal the
  // copy says so, since it ends at once and the player may be in another terminal.
  const bool terminal = options.console || !DisplayAvailable();
  const HandOverResult handOver = StartupHandOver(names);
  if (handOver == HandOverResult::failed) {
    // Said whether or not a terminal is there: the names did not arrive, and the exit code says so.
    std::fputs("plovex: the running player went away before it took the names.\n", stderr);
    return EXIT_HAND_OVER_FAILED;
  }
  if (handOver == HandOverResult::silent) {
    // A second player of the same program file is not started beside one that may wake up.
    std::fprintf(stderr, "plovex: %s.\n", SilentPlayerText(startup.silentPid).c_str());
    return EXIT_HAND_OVER_FAILED;
  }
  if (handOver == HandOverResult::handedOver) {
    if (terminal) {
      std::fputs(names.empty()
                     ? "Plovex is already running from this program file; it was brought to the "
                       "front.\n"
                     : "Plovex is already running from this program file; the names were handed "
                       "to it.\n",
                 stderr);
    }
    return EXIT_HANDED_OVER;
  }
  if (terminal) return RunConsolePlayer(names);
  // Qt takes the program name only; the names are ours.
  int qtArgc = 1;
  return RunWindowFrontend(qtArgc, argv);
}

}  // namespace plovex
