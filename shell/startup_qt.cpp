// The program entry's decisions and the window front end: the start-up steps around the Qt main
// window and its event loop.
#include "shell/startup_qt.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "about/about_dialog.h"
#include "engine/shell_hooks.h"
#include "platform/remote_channel_qt.h"
#include "platform/window_messages.h"
#include "playlist/playlist.h"
#include "playlist/playlist_editor_window.h"
#include "plugins/plugin_host.h"
#include "plugins/plugin_shell_qt.h"
#include "settings/preferences_dialog.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "shell/console_frontend.h"
#include "shell/hand_over.h"
#include "shell/mpris_qt.h"
#include "shell/player_wiring.h"
#include "shell/remote_control.h"
#include "shell/splash_dialog.h"
#include "shell/startup.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/editor_link.h"
#include "ui/jump_dialogs.h"
#include "ui/main_controls.h"
#include "ui/main_window.h"
#include "ui/player_link.h"
#include "ui/tray_icon.h"

namespace plovex {

namespace {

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

// The dialogs of this subsystem behind the window commands.
int OpenWindowFor(int id) {
  switch (id) {
    case CMD_PREFERENCES:
      PreferencesDialog(MainWindowWidget());
      return 0;
    case CMD_ABOUT:
      AboutDialog(MainWindowWidget());
      return 0;
    case CMD_EDITOR_WINDOW:
      ToggleEditor();
      return 0;
    case CMD_JUMP_TO_TIME:
      return JumpToTimeDialog(MainWindowWidget(), LinkLengthSeconds(), LinkOutputTimeMs());
    case CMD_JUMP_TO_FILE:
      return JumpToFileDialog(MainWindowWidget());
    default:
      return -1;
  }
}

// The playlist editor: its host, the requests the engine, the playlist and the commands send it,
// and the wait cursor of long adds.
void WireEditor() {
  SetEditorHost(&MainWindowEditorHost());
  playerLink.refillEditor = [] { EditorRefill(); };
  ShellHooks hooks = CurrentShellHooks();
  hooks.refreshPlaylistEditor = [](void*) { EditorShowEntry(PlaylistMoveCurrent(0)); };
  SetShellHooks(hooks);
  playlistHooks.lengthChanged = [] { EditorRecomputeTime(); };
  playlistHooks.waitCursor = LongAddWaitCursor;
  playlistHooks.entryAdded = LongAddProgress;
}

int32_t SendToMainWindow(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message == MSG_RAISE_PLAYER) {
    RestoreMainToFront();
    return 0;
  }
  return static_cast<int32_t>(
      MainWindowProc(message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}

int FailStart(const char* text) {
  QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
  box.exec();
  InitLockRelease(&startup.initLock);
  return 0;
}

int RunWindowFrontend(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(PRODUCT_NAME);
  app.setQuitOnLastWindowClosed(false);  // the player ends by its exit command only
  WirePlayerLink();
  NetworkStreamHost streams;
  streams.askSaveFile = [](void*, const std::string&) { return SaveStreamDialog(); };
  WireNetworkStreams(streams);
  // Step 5, with the first-run dialogs; step 6, the splash when asked for.
  StartupLoadSettings(FirstRunDialogs);
  if (settings.showSplash) ShowSplash(2000);
  // Steps 8 and 9: Qt needs no window classes; the window shows itself as its modes say.
  InstallMainWindowHooks();
  InstallPluginHost();
  InstallPluginShellQt();
  laterWindowHandler = OpenWindowFor;
  WireEditor();
  mainRemoteHandlers.user = RemoteUserRequest;
  mainRemoteHandlers.copyData = RemoteCopyData;
  mainRemoteHandlers.tray = HandleTrayNotify;
  mainRemoteHandlers.saveSettings = [] { SettingsSave(true); };
  if (CreateMainWindow() != 0 || !MainWindowExists()) return FailStart("Could not create window");
  // Step 10: a window that was minimized when the settings were saved starts minimized.
  if (settings.minimized) MinimizeMainWindow();
  remoteControlHost = EngineRemoteControlHost();
  remoteControlHost.sendToMain = SendToMainWindow;
  remoteControlHost.refreshEditor = [] { EditorRefill(); };
  remoteControlHost.showPlayTime = [](int32_t seconds) { ShowPlayTime(seconds, 0); };
  if (StartupOpenRemote() == 0) RemoteServerAttachQt(&startup.server, HandleRemoteRequest);
  // The desktop's media controls, where a session bus runs.
  MprisHost mpris = EngineMprisHost();
  mpris.command = [](int id) { SendMainCommand(id); };
  mpris.raise = [] { RestoreMainToFront(); };
  StartMpris(mpris);
  // Step 11: request 102 goes to the window as from any other sender.
  StartupOpenCommandLine([] { EditorRefill(); }, [] { MainWindowProc(WM_USER, 0, 102); });
  if (!LinkPlaying()) LinkStop();  // the stopped displays of the current entry
  // Steps 12 to 15.
  StartupFinish();
  int code = app.exec();
  // Step 16.
  StopMpris();
  RemoteServerDetachQt();
  StartupEnd();
  return code;
}

}  // namespace

bool DisplayAvailable() {
  auto set = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
  // A chosen Qt platform (offscreen, vnc, ...) needs no display of ours to check.
  if (!set("QT_QPA_PLATFORM").empty()) return true;
  std::string wayland = set("WAYLAND_DISPLAY");
  if (!wayland.empty()) {
    std::string path = wayland[0] == '/' ? wayland : set("XDG_RUNTIME_DIR") + "/" + wayland;
    if (access(path.c_str(), F_OK) == 0) return true;
  }
  std::string x = set("DISPLAY");
  if (x.empty()) return false;
  // A local display ":N" has its socket; a display on another host is taken on trust.
  if (x[0] != ':') return true;
  std::string number =
      x.substr(1, x.find('.') == std::string::npos ? std::string::npos : x.find('.') - 1);
  return access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0;
}

int PlovexMain(int argc, char** argv) {
  std::vector<std::string> names;
  bool console = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--console") == 0 && !console)
      console = true;
    else
      names.push_back(argv[i]);
  }
  // Steps 1 to 4: a running player of this program file takes the names. In a terminal the
  // copy says so, since it ends at once with 1 and the player may be in another terminal.
  const bool terminal = console || !DisplayAvailable();
  const HandOverResult handOver = StartupHandOver(names);
  if (handOver == HandOverResult::failed) {
    // Said whether or not a terminal is there: the names did not arrive, and the exit code says so.
    std::fputs("Plovex: the running player went away before it took the names.\n", stderr);
    return 2;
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
    return 1;
  }
  if (terminal) return RunConsoleFrontend(names);
  // Qt takes the program name only; the names are ours.
  int qtArgc = 1;
  return RunWindowFrontend(qtArgc, argv);
}

}  // namespace plovex
