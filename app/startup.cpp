// The start-up order of the player, without any window code.
#include "app/startup.h"
#include "platform/protocol.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/command_line.h"
#include "app/hand_over.h"
#include "engine/engine_shell.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/general_plugins.h"
#include "plugins/vis_plugin_host.h"
#include "remote/remote_control.h"
#include "settings/settings.h"

namespace plovex {

Startup startup;

namespace {
int OpenRemote(std::string* failure);
}  // namespace

HandOverResult StartupHandOver(const std::vector<std::string>& names) {
  startup.commandLine = CommandLineText(names);
  // Without the lock start-up goes on unserialised.
  InitLockAcquire(&startup.initLock);
  // A running player of this program file takes the command line.
  RemoteConnection player;
  const int found = FindRunningPlayer(&player, &startup.silentPid);
  if (found < 0) return HandOverResult::noPlayer;
  if (found > 0) {
    InitLockRelease(&startup.initLock);
    return HandOverResult::silent;
  }
  switch (HandOver(&player, startup.commandLine, &startup.initLock)) {
    case 0:
      return HandOverResult::handedOver;
    case 1:
      startup.silentPid = player.peerPid;
      return HandOverResult::silent;
    default:
      return HandOverResult::failed;
  }
}

void LoadSettingsAndPlaylist(bool commandLineGiven, const std::function<void()>& firstRun) {
  switch (SettingsLoad()) {
    case SETTINGS_FIRST_RUN:
      if (firstRun) firstRun();
      SaveSettingsAndPlaylist();
      break;
    case SETTINGS_LOADED:
      if (commandLineGiven) break;
      PlaylistLoadM3u(settingsFiles.playlist, PLAYLIST_APPEND);
      if (settings.currentDirectory[0] != '\0' && chdir(settings.currentDirectory) != 0) {
        // The directory may be gone; the player then keeps the one it was started in.
      }
      break;
    default:
      break;
  }
}

int SaveSettingsAndPlaylist(std::string* failure) {
  if (settingsFiles.config.empty()) SettingsBuildFileNames();
  std::string text;
  if (PlaylistSaveM3u(settingsFiles.playlist) != 0) {
    text += "Could not save the playlist to " + settingsFiles.playlist + ":\n" +
            std::strerror(errno) + "\n";
  }
  if (SettingsSave() != 0) {
    text += "Could not save the settings to " + settingsFiles.config + ":\n" +
            std::strerror(errno) + "\n";
  }
  if (failure) *failure = text;
  return text.empty() ? 0 : 1;
}

void StartupLoadSettings(const std::function<void()>& firstRun) {
  LoadSettingsAndPlaylist(!startup.commandLine.empty(), firstRun);
  ShellTexts& texts = CurrentShellTexts();
  PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
}

int StartupOpenRemote(std::string* failure) {
  const int opened = OpenRemote(failure);
  // The other copies' decision is made from here: this player's socket answers them (or there is
  // none to find). The start-up lock goes now, not after the command line's first entry started,
  // so a copy never waits for this one's stream to connect or its list to be read.
  InitLockRelease(&startup.initLock);
  return opened;
}

namespace {

int OpenRemote(std::string* failure) {
  if (RemoteServerOpen(&startup.server) != 0) {
    const int why = errno;
    if (failure) {
      std::string dir;
      const std::string reason =
          RemoteDirectory(&dir) != 0
              ? "/tmp/plovex-" + std::to_string(geteuid()) +
                    " (or $XDG_RUNTIME_DIR/plovex) is not a folder of this user closed to others"
              : "cannot listen in " + dir + ": " + std::strerror(why);
      *failure =
          "Other programs cannot reach this player, and a second start will play on its "
          "own:\n" +
          reason + ".";
    }
    return -1;
  }
  startup.serverOpen = true;
  return 0;
}

}  // namespace

void OpenCommandLine(const std::string& text,
                     const std::function<void(const std::string&)>& nothingAdded) {
  for (const std::string& name : SplitCommandLine(text)) {
    const int32_t before = PlaylistCount();
    PlaylistAddAny(name, PLAYLIST_REPLACE_PLAY, false);
    if (PlaylistAddStopped()) break;  // Stop or exit during the add: the rest is left out
    if (nothingAdded && PlaylistCount() == before) nothingAdded(name);
  }
}

void StartupOpenCommandLine(const std::function<void()>& refreshEditor,
                            const std::function<void()>& playFirst,
                            const std::function<void(const std::string&)>& nothingAdded) {
  ShellTexts& texts = CurrentShellTexts();
  if (startup.commandLine.empty()) {
    if (settings.shuffle) PlaylistShuffleStep(SHUFFLE_RESTART);
    PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
    return;
  }
  bool addOnly = false;
  std::string rest(StripAddSwitch(startup.commandLine, &addOnly));
  OpenCommandLine(rest, nothingAdded);
  if (refreshEditor) refreshEditor();
  if (settings.shuffle) PlaylistShuffleStep(SHUFFLE_RESTART);
  PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
  if (playFirst && !PlaylistAddStopped()) playFirst();
  if (settings.currentDirectory[0] != 0 && chdir(settings.currentDirectory) != 0) {
    // A directory that is gone: stay where the program was started.
  }
}

void StartupFinish() {
  LoadGeneralPlugins();
  InitLockRelease(&startup.initLock);  // let go already when the remote channel opened
}

void StartupEnd() {
  if (startup.serverOpen) RemoteServerClose(&startup.server);
  startup.serverOpen = false;
  // The window's teardown has done these already; the terminal front end has none.
  StopVisPlugin();
  UnloadDspPlugin();
  UnloadGeneralPlugins();
}

}  // namespace plovex
