// What the playlist tells the rest of the player, and the one thing it asks of the network. The
// front ends implement the events (commands/front_end_playlist_events.h); the network source
// implements the downloader. Until they are wired, silent defaults answer: nothing is shown and a
// playlist on the network cannot be fetched.
#pragma once

#include <string>

#include "playlist/playlist_add.h"

namespace plovex {

class PlaylistEvents {
 public:
  virtual ~PlaylistEvents() = default;

  // The current entry's length changed: the editor recomputes its playing-time line.
  virtual void LengthChanged() = 0;
  // On while a tree or a playlist is being added or loaded, off afterwards.
  virtual void WaitCursor(bool on) = 0;
  // PlaylistAddFile appended an entry (a long add shows its progress and keeps the windows drawn).
  virtual void EntryAdded() = 0;
  // A playlist file replaced the list (mode 0 or negative): playback stops...
  virtual void StopPlayback() = 0;
  // ...the main window's title shows the new current entry (PlaylistGetCurrent)...
  virtual void RefreshTitle() = 0;
  // ...and, in mode 0, the new current entry plays.
  virtual void Play() = 0;
};

// The events before a front end is wired: nothing is shown and nothing follows a replaced list.
class SilentPlaylistEvents : public PlaylistEvents {
 public:
  void LengthChanged() override {}
  void WaitCursor(bool) override {}
  void EntryAdded() override {}
  void StopPlayback() override {}
  void RefreshTitle() override {}
  void Play() override {}
};

class PlaylistDownloader {
 public:
  virtual ~PlaylistDownloader() = default;

  // Stores the body of the network playlist at location into file; 0 on success. Without a
  // network nothing can be fetched: 1, and file is not touched.
  virtual int DownloadPlaylist(const std::string& location, const std::string& file) = 0;
};

// Without a network nothing can be fetched.
class SilentPlaylistDownloader : public PlaylistDownloader {
 public:
  int DownloadPlaylist(const std::string&, const std::string&) override { return 1; }
};

// The pieces in force, wired by WirePlayer (app/wiring.cpp); null puts the silent default back. UI
// thread.
void SetPlaylistEvents(PlaylistEvents* events);
PlaylistEvents& CurrentPlaylistEvents();
void SetPlaylistDownloader(PlaylistDownloader* downloader);
PlaylistDownloader& CurrentPlaylistDownloader();

// The wait cursor for as long as it lives: on while a list is added or loaded, which is one add
// (the add begins before the cursor comes on, so a front end may stop it from there).
class WaitCursorScope {
 public:
  WaitCursorScope() { CurrentPlaylistEvents().WaitCursor(true); }
  ~WaitCursorScope() { CurrentPlaylistEvents().WaitCursor(false); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

 private:
  AddingScope adding;
};

}  // namespace plovex
