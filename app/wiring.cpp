/*
 * Gathers pointers to the parts of the player in one struct and passes each to the setter of the
 * subsystem that uses it. A front end starts from CorePieces, adds or replaces pieces, then calls
 * WirePlayer, which checks the required ones before setting anything. UnwirePlayer passes null to
 * the same setters.
 */
#include "app/wiring.h"

#include <cstdio>
#include <cstdlib>

#include "commands/command_dispatch.h"
#include "commands/engine_player.h"
#include "commands/front_end_playlist_events.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "engine/stream_reader.h"
#include "engine/stream_source.h"
#include "eq/eq_presets.h"
#include "mpris/mpris_qt.h"
#include "playlist/playlist_events.h"
#include "plugins/plugin_front_end.h"
#include "plugins/plugin_host.h"
#include "remote/remote_control.h"
#include "settings/plugin_page.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/eq/eq_window.h"
#include "ui/main/main_window.h"
#include "vis/vis_display.h"
#include "vis/vis_frame_clock.h"

namespace plovex {

namespace {

// Taking const void* lets one check serve unrelated piece types. The name completes "missing the
// ...", so it carries no article of its own.
void Require(const void* piece, const char* name) {
  if (piece != nullptr) return;
  std::fprintf(stderr, "Plovex: start-up is missing the %s\n", name);
  // abort runs no destructors or atexit handlers, so nothing half-wired is used on the way out.
  std::abort();
}

}  // namespace

PlayerPieces CorePieces() {
  PlayerPieces p;
  // One engine player object fills three pieces, each seen through its own interface.
  p.transport = &TheEnginePlayer();
  p.list = &TheEnginePlayer();
  p.adding = &TheEnginePlayer();
  // Only a default: the window front end puts its own events object here before wiring.
  p.playlistEvents = &TheFrontEndPlaylistEvents();
  p.plugins = &ThePluginHost();
  p.streamSource = &TheNetworkSource();
  p.playlistDownloader = &TheNetworkPlaylists();
  return p;
}

void WirePlayer(const PlayerPieces& p) {
  Require(p.shell, "engine's view of the shell");
  Require(p.commands, "window of the command dispatcher");
  Require(p.remote, "front end of the remote requests");
  Require(p.transport, "player's transport");
  Require(p.list, "player's playlist control");
  Require(p.adding, "player's adding");
  Require(p.playlistEvents, "playlist events");
  // No setter runs until all the checks above have passed.
  SetEngineShell(p.shell);
  SetCommandWindow(p.commands);
  SetRemoteFrontEnd(p.remote);
  SetTransportControl(p.transport);
  SetPlaylistControl(p.list);
  SetAddControl(p.adding);
  SetPlaylistEvents(p.playlistEvents);
  // From here on a piece may be null, and its setter then gets the same null that UnwirePlayer
  // passes.
  SetStreamSource(p.streamSource);
  SetPlaylistDownloader(p.playlistDownloader);
  SetPluginHost(p.plugins);
  SetNetworkStreamHost(p.streamDialogs);
  SetPluginFrontEnd(p.pluginFrontEnd);
  SetPluginPageHost(p.pluginPage);
  SetEqPresetEvents(p.eqPresetEvents);
  SetEditorHost(p.editor);
  SetMainWindowHost(p.mainWindowHost);
  SetMprisHost(p.mpris);
  SetVisPictureSink(p.visPicture);
  SetVisFrameClock(p.visClock);
}

// Keep this list matched to WirePlayer's setters: one left out here would keep its piece after
// unwiring.
void UnwirePlayer() {
  SetEngineShell(nullptr);
  SetCommandWindow(nullptr);
  SetRemoteFrontEnd(nullptr);
  SetTransportControl(nullptr);
  SetPlaylistControl(nullptr);
  SetAddControl(nullptr);
  SetPlaylistEvents(nullptr);
  SetStreamSource(nullptr);
  SetPlaylistDownloader(nullptr);
  SetPluginHost(nullptr);
  SetNetworkStreamHost(nullptr);
  SetPluginFrontEnd(nullptr);
  SetPluginPageHost(nullptr);
  SetEqPresetEvents(nullptr);
  SetEditorHost(nullptr);
  SetMainWindowHost(nullptr);
  SetMprisHost(nullptr);
  SetVisPictureSink(nullptr);
  SetVisFrameClock(nullptr);
}

}  // namespace plovex
