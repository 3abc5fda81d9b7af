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
  virtual void LengthChanged() {}
  // On while a tree or a playlist is being added or loaded, off afterwards.
  virtual void WaitCursor(bool /*on*/) {}
  // PlaylistAddFile appended an entry (a long add shows its progress and keeps the windows drawn).
  virtual void EntryAdded() {}
  // A playlist file replaced the list (mode 0 or negative): playback stops...
  virtual void StopPlayback() {}
  // ...the main window's title shows the new current entry (PlaylistGetCurrent)...
  virtual void RefreshTitle() {}
  // ...and, in mode 0, the new current entry plays.
  virtual void Play() {}
};

class PlaylistDownloader {
 public:
  virtual ~PlaylistDownloader() = default;

  // Stores the body of the network playlist at location into file; 0 on success. Without a
  // network nothing can be fetched: 1, and file is not touched.
  virtual int DownloadPlaylist(const std::string& /*location*/, const std::string& /*file*/) {
    return 1;
  }
};

// The pieces in force, wired once at start-up; null puts the silent default back. UI thread.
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
