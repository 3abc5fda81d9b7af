// Where the player's pieces meet: every seam between the subsystems is wired here, in WirePlayer,
// once, at start-up, by the front end that runs (the window or the terminal); nothing else sets a
// seam. A missing required piece ends the program at once, naming it, before anything runs.
#pragma once

namespace plovex {

class AddControl;
class CommandWindow;
class EditorHost;
class EngineShell;
class EqPresetEvents;
class MainWindowHost;
class MprisHost;
class NetworkStreamHost;
class PlaylistControl;
class PlaylistDownloader;
class PlaylistEvents;
class PluginFrontEnd;
class PluginHost;
class PluginPageHost;
class RemoteFrontEnd;
class StreamSource;
class TransportControl;
class VisFrameClock;
class VisPictureSink;

struct PlayerPieces {
  // From the front end (required).
  EngineShell* shell = nullptr;       // the engine's view of the shell
  CommandWindow* commands = nullptr;  // the window the command dispatcher serves
  RemoteFrontEnd* remote = nullptr;   // what remote requests show and forward
  // Shared by both front ends (required; CorePieces fills them).
  TransportControl* transport = nullptr;     // the engine behind every command
  PlaylistControl* list = nullptr;           // the playlist and its navigation
  AddControl* adding = nullptr;              // adding to the playlist
  PlaylistEvents* playlistEvents = nullptr;  // what the playlist tells the front end
  // Pieces of subsystems that may be absent; without them their silent defaults answer.
  StreamSource* streamSource = nullptr;              // network streams
  PlaylistDownloader* playlistDownloader = nullptr;  // playlists on the network
  PluginHost* plugins = nullptr;                     // visualization and DSP plug-ins
  // The window front end's own; the terminal has none, and their silent defaults answer there.
  NetworkStreamHost* streamDialogs = nullptr;  // the save dialog of a stream
  PluginFrontEnd* pluginFrontEnd = nullptr;    // the plug-ins' parent window and fault box
  PluginPageHost* pluginPage = nullptr;        // the plug-in host behind the preferences page
  EqPresetEvents* eqPresetEvents = nullptr;    // the equalizer window following a preset
  EditorHost* editor = nullptr;                // the playlist editor's view of the main window
  MainWindowHost* mainWindowHost = nullptr;    // the start-up behind the main window
  MprisHost* mpris = nullptr;                  // the player as the media controls see it
  VisPictureSink* visPicture = nullptr;        // the main window's visualization area
  VisFrameClock* visClock = nullptr;           // the visualization's frames on the UI thread
};

// The pieces both front ends share: the engine player (transport, list and adding), the playlist
// events, and the network
// source and the plug-in host once they exist.
PlayerPieces CorePieces();

// Wires every seam from the pieces. A required piece that is missing is reported on standard error
// ("Plovex: start-up is missing the ...") and the program aborts.
void WirePlayer(const PlayerPieces& pieces);

// Puts every seam back to its silent default (tests; a run ends with its pieces still wired).
void UnwirePlayer();

}  // namespace plovex
