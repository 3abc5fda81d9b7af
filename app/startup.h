// The start-up of the player in its fixed order, shared by the window and the terminal front
// ends: the start-up lock, the hand-over to a running player, the settings, the command line, the
// general-purpose plug-ins and the exit.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/remote_channel.h"

namespace plovex {

struct Startup {
  InitLock initLock;
  std::string commandLine;  // the command-line text the arguments make
  RemoteServer server;
  bool serverOpen = false;
  bool saveFailed = false;  // the exit's save failed: the process ends with 1
  pid_t silentPid = 0;      // the player that did not answer the hand-over
};

extern Startup startup;

// Takes the start-up lock (waiting while another copy starts), looks for a running player of this
// program file and, when there is one, hands the command line over. handedOver: the process then
// ends with 0; failed: the player went away before it took every name (the process says so and
// ends with 1); silent: a player of this program file does not answer within the time limit
// (startup.silentPid; the process says so and ends with 1, as no player took the names);
// noPlayer: this copy becomes the player.
enum class HandOverResult { noPlayer, handedOver, failed, silent };
HandOverResult StartupHandOver(const std::vector<std::string>& names);

// The settings, then the saved playlist: SettingsLoad; without names on the command line the saved
// playlist is appended and the saved current directory entered again. No file (the first run):
// `firstRun`, then the empty saved playlist and a fresh configuration file are written.
void LoadSettingsAndPlaylist(bool commandLineGiven, const std::function<void()>& firstRun);
// The exit's save: the saved playlist, then the configuration file. 0, or 1 when either could not
// be written (the old file then stays as it was); *failure (when given) then says which and why,
// for the front end to show.
int SaveSettingsAndPlaylist(std::string* failure = nullptr);

// LoadSettingsAndPlaylist, told whether this start's command line gave names; then the current
// entry into the shell's buffers.
void StartupLoadSettings(const std::function<void()>& firstRun);

// Before the main window shows: listens for remote requests, answered on the UI thread through
// `HandleRemoteRequest`. 0, or -1 when no channel could be opened (the player runs without one);
// *failure (when given) then says why, for the front end to show. Either way the start-up lock
// is let go: other copies decide from here, on this player's socket.
int StartupOpenRemote(std::string* failure = nullptr);

// The command line's names (after a leading "/ADD") are added here; then, with names,
// `playFirst` runs (the play-first request to the main window; not after a stopped add) and the
// directory of the settings becomes current again. Without names only the shuffle order and the
// current entry are set.
void StartupOpenCommandLine(const std::function<void()>& refreshEditor,
                            const std::function<void()>& playFirst,
                            const std::function<void(const std::string&)>& nothingAdded = {});

// Adds each name of the text here with PlaylistAddAny in mode 0, without resolving shortcuts; a
// stopped add leaves out the names after it. `nothingAdded` (when given) hears of each name that
// added no entry (a playlist that is a FIFO, a folder, empty...), for the front end to say why.
void OpenCommandLine(const std::string& text,
                     const std::function<void(const std::string&)>& nothingAdded = {});

// The general-purpose plug-ins; the start-up lock is let go if it is still held.
void StartupFinish();

// After the loop: the remote channel closes, the plug-ins are unloaded.
void StartupEnd();

}  // namespace plovex
