// Wiring of the real main window for window tests, as the window front end does at start-up,
// with the test's own commands, remote front end and playlist events.
#pragma once

#include "app/wiring.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "ui/main/main_window.h"

namespace plovex {

// Resets the engine and empties the list (tag reading off), then wires every seam; the caller
// creates the window. UnwirePlayer undoes it.
inline void WireWindowForTest(CommandWindow& commands, RemoteFrontEnd& remote,
                              PlaylistEvents& events) {
  ResetEngineForTest(false);
  settings.readInfoOnLoad = 0;
  PlaylistClear();
  PlayerPieces p = CorePieces();
  p.shell = &MainWindowShell();
  p.commands = &commands;
  p.remote = &remote;
  p.playlistEvents = &events;
  WirePlayer(p);
}

}  // namespace plovex
