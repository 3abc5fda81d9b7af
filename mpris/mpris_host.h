// What the desktop's media controls (the MPRIS 2 adaptor, mpris/mpris_qt.h) ask of the player:
// its state, the current track and position, and the commands to act with. Handed to StartMpris
// at start-up; an operation not given answers "stopped", "nothing" or does nothing.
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
// The volume when volume control is off.
constexpr int MPRIS_VOLUME_OFF = 255;

class MprisHost {
 public:
  virtual ~MprisHost() = default;
  // MPRIS_STOPPED, MPRIS_PLAYING or MPRIS_PAUSED.
  virtual int Status() { return MPRIS_STOPPED; }
  // The current entry and its texts; index -1 for none.
  virtual MprisTrack Track() { return {}; }
  // The position in the playing track; 0 when stopped.
  virtual int64_t PositionUs() { return 0; }
  // True while a file of known length is playing.
  virtual bool CanSeek() { return false; }
  // 0..51, MPRIS_VOLUME_OFF when volume control is off.
  virtual int Volume() { return MPRIS_VOLUME_OFF; }
  // Sets the volume (0..51) as the window's slider does.
  virtual void SetVolume(int /*volume*/) {}
  // Whether the playlist plays shuffled.
  virtual bool Shuffle() { return false; }
  // Whether the playlist starts again after its last entry.
  virtual bool Repeat() { return false; }
  // The number of playlist entries.
  virtual int Entries() { return 0; }
  // A command of the main menu (play 40045, pause 40046, ...), as a click on the window sends it.
  virtual void Command(int /*id*/) {}
  // Moves the playing track to a position in milliseconds.
  virtual void SeekMs(int64_t /*ms*/) {}
  // Whether Raise brings the main window to the front.
  virtual bool CanRaise() { return false; }
  // Brings the main window to the front, restored.
  virtual void Raise() {}
  // Opens a file name or a network location as a drop on the window does: the list is replaced
  // by it and it plays.
  virtual void Open(const std::string& /*name*/) {}
};

}  // namespace plovex
