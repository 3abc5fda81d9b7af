// The playlist's events as both front ends answer them: the wait cursor through the engine's view
// of the shell, and a playlist file that replaced the list stops playback, shows the new current
// entry's title and (mode 0) plays it.
#pragma once

#include "playlist/playlist_events.h"

namespace plovex {

class FrontEndPlaylistEvents : public PlaylistEvents {
 public:
  // Without an editor there is no playing-time line to recompute, and an add shows no progress;
  // the window's events (app/startup_qt.cpp) add both.
  void LengthChanged() override {}
  void EntryAdded() override {}
  void WaitCursor(bool on) override;
  void StopPlayback() override;
  void RefreshTitle() override;
  void Play() override;
};

FrontEndPlaylistEvents& TheFrontEndPlaylistEvents();

}  // namespace plovex
