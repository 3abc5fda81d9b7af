// The player's entry: settings and the saved playlist, the main window, the names of the command
// line, and the one message loop. (The single-instance hand-over and the remote channel join
// here as the start-up grows.)
#include "engine/shell_hooks.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "ui/main_window.h"
#include "ui/player_link.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace plovex;
  QApplication app(argc, argv);
  app.setApplicationName(PRODUCT_NAME);
  std::vector<std::string> names(argv + 1, argv + argc);
  startup.commandLine = CommandLineText(names);
  StartupLoadSettings(nullptr);
  LinkRealPlayer();
  InstallMainWindowHooks();
  mainRemoteHandlers.saveSettings = [] { SettingsSave(true); };
  CreateMainWindow();
  StartupOpenCommandLine(nullptr, [] { LinkPlay(); });
  if (!LinkPlaying()) LinkStop();  // the stopped displays for the current entry
  return app.exec();
}
