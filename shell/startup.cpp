// The start-up order of the player, without any window code.
#include "shell/startup.h"

#include <unistd.h>

#include "engine/shell_hooks.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/general_plugins.h"
#include "plugins/vis_plugin_host.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/remote_control.h"

namespace plovex {

// State the steps share: StartupHandOver stores the command line the later ones read, and
// serverOpen tells StartupEnd whether there is a server to close.
Startup startup;

HandOverResult StartupHandOver(const std::vector<std::string>& names) {
  startup.commandLine = CommandLineText(names);
  // Step 1: without the lock start-up goes on unserialised.
  InitLockAcquire(&startup.initLock);
  // Step 4.
  RemoteConnection player;
  // With no player to take the names, the lock is not released here; StartupFinish does that at
  // the end of this copy's own start-up.
  if (FindRunningPlayer(&player) != 0) return HandOverResult::noPlayer;
  return HandOver(&player, startup.commandLine, &startup.initLock) == 0 ? HandOverResult::handedOver
                                                                        : HandOverResult::failed;
}

void StartupLoadSettings(const std::function<void()>& firstRun) {
  settingsHooks.firstRun = firstRun;
  SettingsLoad(!startup.commandLine.empty());
  ShellTexts& texts = CurrentShellTexts();
  PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
}

int StartupOpenRemote() {
  if (RemoteServerOpen(&startup.server) != 0) return -1;
  // Set on success alone, so a failed open leaves StartupEnd nothing to close.
  startup.serverOpen = true;
  return 0;
}

void OpenCommandLine(const std::string& text) {
  for (const std::string& name : SplitCommandLine(text))
    PlaylistAddAny(name, PLAYLIST_REPLACE_PLAY, false);
}

void StartupOpenCommandLine(const std::function<void()>& refreshEditor,
                            const std::function<void()>& playFirst) {
  ShellTexts& texts = CurrentShellTexts();
  // Without names the playlist stays as loaded: no refill, no playing, no change of directory. The
  // shuffle step comes before the texts are read, so that they name the entry it leaves current.
  if (startup.commandLine.empty()) {
    if (settings.shuffle) PlaylistShuffleStep(-1000000000);
    PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
    return;
  }
  bool addOnly = false;
  std::string rest(StripAddSwitch(startup.commandLine, &addOnly));
  OpenCommandLine(rest);
  if (refreshEditor) refreshEditor();
  if (settings.shuffle) PlaylistShuffleStep(-1000000000);
  PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
  if (playFirst) playFirst();
  // Done last, so the names above are added before the saved directory takes effect. An empty
  // setting skips the change.
  if (settings.currentDirectory[0] != 0 && chdir(settings.currentDirectory) != 0) {
    // A directory that is gone: stay where the program was started.
  }
}

void StartupFinish() {
  LoadGeneralPlugins();
  InitLockRelease(&startup.initLock);
}

void StartupEnd() {
  if (startup.serverOpen) RemoteServerClose(&startup.server);
  // Cleared so that a second call does not close the server again.
  startup.serverOpen = false;
  // The window's teardown has done these already; the terminal front end has none.
  StopVisPlugin();
  UnloadDspPlugin();
  UnloadGeneralPlugins();
}

}  // namespace plovex
