// The bases of tests' playlist events and downloaders that follow a few operations: every other
// one does what the silent default's does.
#pragma once

#include "playlist/playlist_events.h"

namespace plovex {

class QuietPlaylistEvents : public PlaylistEvents {
 public:
  void LengthChanged() override {}
  void WaitCursor(bool) override {}
  void EntryAdded() override {}
  void StopPlayback() override {}
  void RefreshTitle() override {}
  void Play() override {}
};

class QuietPlaylistDownloader : public PlaylistDownloader {
 public:
  int DownloadPlaylist(const std::string&, const std::string&) override { return 1; }
};

}  // namespace plovex
