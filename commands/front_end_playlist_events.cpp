/*
 * Passes playlist events to the controls and the window in force, looked up anew at each event.
 * RefreshTitle has to come before Play, because it fills the buffers that Play starts from.
 */
#include "commands/front_end_playlist_events.h"

#include "commands/command_dispatch.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"

namespace plovex {

void FrontEndPlaylistEvents::WaitCursor(bool on) {
  Shell().WaitCursor(on ? 1 : 0);
}

void FrontEndPlaylistEvents::StopPlayback() {
  Transport().Stop();
}

void FrontEndPlaylistEvents::RefreshTitle() {
  ListControl().GetCurrent();
  CurrentCommandWindow().Refresh(REFRESH_TITLE);
}

void FrontEndPlaylistEvents::Play() {
  Transport().Play();
}

FrontEndPlaylistEvents& TheFrontEndPlaylistEvents() {
  static FrontEndPlaylistEvents events;
  return events;
}

}  // namespace plovex
