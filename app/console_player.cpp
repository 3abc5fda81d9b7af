#include "app/console_player.h"

#include "app/startup.h"
#include "app/wiring.h"
#include "console/console_frontend.h"

namespace plovex {

int RunConsolePlayer(const std::vector<std::string>& names) {
  ConsoleBegin(!names.empty());
  PlayerPieces pieces = CorePieces();
  pieces.shell = &ConsoleShell();
  pieces.commands = &ConsoleCommandWindow();
  pieces.remote = &ConsoleRemoteFrontEnd();
  pieces.pluginFrontEnd = &ConsolePluginFrontEnd();
  WirePlayer(pieces);

  // The settings; the first run prints its notice and opens no windows.
  StartupLoadSettings([] { ConsolePrintMessage(FIRST_RUN_NOTICE, "Notice:"); });
  // There is no window here; the remote channel stands in for it.
  std::string remoteFailure;
  if (StartupOpenRemote(&remoteFailure) != 0) ConsolePrintMessage(remoteFailure.c_str(), "Warning");
  ConsoleUseRemote(startup.serverOpen ? &startup.server : nullptr);
  // The command line's names, with the play-first request as the main window would get it.
  StartupOpenCommandLine(nullptr, [] { ConsolePlayFirst(); }, ConsoleNothingAdded);
  StartupFinish();
  const int code =
      ConsoleRun(startup.serverOpen ? &startup.server : nullptr,
                 [](std::string* failure) { return SaveSettingsAndPlaylist(failure); });
  StartupEnd();
  return code;
}

}  // namespace plovex
