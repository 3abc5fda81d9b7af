// Where the player's pieces meet: every seam between the subsystems is wired here, once, at
// start-up, by the front end that runs (the window or the terminal). A missing required piece
// ends the program at once, naming it, before anything runs.
#pragma once

namespace plovex {

class CommandWindow;
class EngineShell;
class PlayerControl;
class PlaylistDownloader;
class PlaylistEvents;
class PluginHost;
class RemoteFrontEnd;
class StreamSource;

struct PlayerPieces {
  // From the front end (required).
  EngineShell* shell = nullptr;       // the engine's view of the shell
  CommandWindow* commands = nullptr;  // the window the command dispatcher serves
  RemoteFrontEnd* remote = nullptr;   // what remote requests show and forward
  // Shared by both front ends (required; CorePieces fills them).
  PlayerControl* player = nullptr;           // the engine and playlist behind every command
  PlaylistEvents* playlistEvents = nullptr;  // what the playlist tells the front end
  // Pieces of subsystems that may be absent; without them their silent defaults answer.
  StreamSource* streamSource = nullptr;              // network streams
  PlaylistDownloader* playlistDownloader = nullptr;  // playlists on the network
  PluginHost* plugins = nullptr;                     // visualization and DSP plug-ins
};

// The pieces both front ends share: the engine player, the playlist events, and the network
// source and the plug-in host once they exist.
PlayerPieces CorePieces();

// Wires every seam from the pieces. A required piece that is missing is reported on standard error
// ("Plovex: start-up is missing the ...") and the program aborts.
void WirePlayer(const PlayerPieces& pieces);

// Puts every seam back to its silent default (tests, and the end of a run).
void UnwirePlayer();

}  // namespace plovex
