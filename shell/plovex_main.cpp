// The player's entry. "--console" as the first argument runs the terminal front end instead of
// the window. Either way: the start-up lock and the hand-over to a running player first, then the
// settings and the saved playlist, the main window (or the terminal), the remote channel, the
// names of the command line, and the one loop; the settings are saved when the window closes.
#include "engine/shell_hooks.h"
#include "platform/remote_channel_qt.h"
#include "settings/settings.h"
#include "shell/console_frontend.h"
#include "shell/player_wiring.h"
#include "shell/remote_control.h"
#include "shell/startup.h"
#include "ui/main_controls.h"
#include "ui/main_window.h"
#include "ui/player_link.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace plovex;
  std::vector<std::string> names(argv + 1, argv + argc);
  bool console = !names.empty() && names[0] == "--console";
  if (console) names.erase(names.begin());
  if (StartupHandOver(names)) return 1;
  if (console) return RunConsoleFrontend(names);

  QApplication app(argc, argv);
  app.setApplicationName(PRODUCT_NAME);
  StartupLoadSettings(nullptr);
  WirePlayerLink();
  InstallMainWindowHooks();
  remoteControlHost = EngineRemoteControlHost();
  remoteControlHost.sendToMain = [](uint32_t message, uint64_t wParam, int64_t lParam) {
    return static_cast<int32_t>(MainWindowProc(message, wParam, lParam));
  };
  remoteControlHost.showPlayTime = [](int32_t seconds) { ShowPlayTime(seconds, 0); };
  mainRemoteHandlers.user = RemoteUserRequest;
  mainRemoteHandlers.copyData = RemoteCopyData;
  mainRemoteHandlers.saveSettings = [] { SettingsSave(true); };
  CreateMainWindow();
  if (StartupOpenRemote() == 0) RemoteServerAttachQt(&startup.server, HandleRemoteRequest);
  StartupOpenCommandLine(nullptr, [] { MainWindowProc(WM_USER, 0, 102); });
  if (!LinkPlaying()) LinkStop();  // the stopped displays of the current entry
  StartupFinish();
  int rc = app.exec();
  RemoteServerDetachQt();
  StartupEnd();
  return rc;
}
