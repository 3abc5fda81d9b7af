// What the desktop's media controls (the MPRIS 2 adaptor, shell/mpris_qt.h) ask of the player:
// its state, the current track and position, and the commands to act with. Filled once at
// start-up; every pointer may be empty (an empty query answers "stopped", "nothing").
#pragma once

#include <cstdint>
#include <string>

namespace plovex {

struct MprisTrack {
  int index = -1;      // the playlist entry, -1 for none
  std::string title;   // the tag's title, else the playlist's title
  std::string artist;  // from the tag; may be empty
  std::string album;
  std::string url;       // file:// or the location as it is
  int64_t lengthUs = 0;  // 0 when unknown
};

// Play states as the remote interface counts them.
enum : int { MPRIS_STOPPED = 0, MPRIS_PLAYING = 1, MPRIS_PAUSED = 3 };

struct MprisHost {
  int (*status)() = nullptr;
  MprisTrack (*track)() = nullptr;
  int64_t (*positionUs)() = nullptr;  // of the playing track; 0 when stopped
  bool (*canSeek)() = nullptr;        // a file of known length is playing
  int (*volume)() = nullptr;          // 0..51, 255 when volume control is off
  void (*setVolume)(int volume) = nullptr;
  bool (*shuffle)() = nullptr;
  bool (*repeat)() = nullptr;
  int (*entries)() = nullptr;  // playlist entries
  // A command of the main menu (play 40045, pause 40046, ...), as a click on the window sends it.
  void (*command)(int id) = nullptr;
  // Moves the playing track to a position in milliseconds.
  void (*seekMs)(int64_t ms) = nullptr;
  void (*raise)() = nullptr;
  // Opens a file name or a network location as a drop on the window does: the list is replaced
  // by it and it plays.
  void (*open)(const std::string& name) = nullptr;
};

}  // namespace plovex
