// The terminal front end: the player without a window, for machines without a display or users
// who want one. The same start-up, settings, playlist, engine, command dispatcher and remote
// channel as the window; one status line instead of the skin, keys instead of the mouse.
#pragma once

#include <functional>
#include <string>

#include "platform/remote_channel.h"

namespace plovex {

class CommandWindow;
class EngineShell;
class PluginFrontEnd;
class RemoteFrontEnd;

// The notice of the first run, printed instead of the first-run dialogs.
inline constexpr const char* FIRST_RUN_NOTICE =
    "Since this is the first time running\nPlovex, some dialogs will appear to\nget you started. "
    "Enjoy!\n";

// The terminal's stand-ins for the main window, wired by the start-up: the engine's view of the
// shell (a status line and printed messages), the command dispatcher's window (no windows of its
// own) and the remote requests' front end (the terminal's window procedure).
EngineShell& ConsoleShell();
CommandWindow& ConsoleCommandWindow();
RemoteFrontEnd& ConsoleRemoteFrontEnd();

// Prints a message as the window shows it in a box: "Caption: text" on a line of its own.
void ConsolePrintMessage(const char* text, const char* caption);

// Before the start-up: finds out whether keys and the status line have a terminal, and opens the
// queue of messages the engine posts. exitAtListEnd: names were given, so the end of the list
// (repeat off) ends the program.
void ConsoleBegin(bool exitAtListEnd);

// The remote channel once it is open (null: none): from then on its requests are answered also
// while a stream connects and fills, as the window answers them, so another copy's hand-over
// never waits for this one's start.
void ConsoleUseRemote(RemoteServer* server);

// What the plug-in host asks of the terminal (plugins/plugin_front_end.h): a plug-in turned off is
// said in one line.
PluginFrontEnd& ConsolePluginFrontEnd();

// A name of the command line that added nothing to the list: says why in one line ("x.m3u:
// cannot be opened (not a regular file)" for a FIFO, device or folder, "... (empty playlist)").
void ConsoleNothingAdded(const std::string& name);

// The play-first request, as the main window gets it after the command line's names are added.
void ConsolePlayFirst();

// After the start-up: reads keys, the remote channel's requests (server, or null without a
// channel) and the posted messages until the player exits; `save` is the exit's save (0, or 1
// with *failure saying why). Returns the exit code: 0 at the end, 1 when names were given and none
// of them could be played, or the save failed.
int ConsoleRun(RemoteServer* server, std::function<int(std::string*)> save);

}  // namespace plovex
