// Desktop notifications of the song that starts, through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): each one replaces the one before rather than
// stacking up.
#pragma once

#include <string>

namespace plovex {

struct SongNotice {
  std::string title;
  std::string artist;     // may be empty
  std::string album;      // may be empty
  std::string imagePath;  // the cover's file; empty for the player's icon
};

// The notification's texts: the summary is the title; the body the artist and the album, a line
// each, with the markup characters some services read escaped.
std::string SongNoticeBody(const SongNotice& n);

// Sends the notification without waiting; the id the service answers is kept and given as
// replaces_id next time. UI thread. 0, or -1 when there is no session bus.
int ShowSongNotification(const SongNotice& n);

}  // namespace plovex
