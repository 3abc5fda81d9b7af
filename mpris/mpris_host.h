// What the desktop's media controls (the MPRIS 2 adaptor, mpris/mpris_qt.h) ask of the player:
// its state, the current track and position, and the commands to act with. WirePlayer wires it;
// until then SilentMprisHost answers "stopped" and "nothing".
#pragma once

#include <cstdint>
#include <string>

namespace plovex {

struct MprisTrack {
  int index = -1;      // the playlist entry, -1 for none
  std::string title;   // the tag's title, else the playlist's title
  std::string artist;  // from the tag; may be empty
  std::string album;
  std::string url;          // file:// or the location as it is
  int64_t lengthUs = 0;     // 0 when unknown
  int trackNumber = 0;      // from the tag; 0 when it has none
  std::string genre;        // from the tag; may be empty
  std::string albumArtist;  // from the ID3v2 tag; may be empty
  std::string artUrl;       // file:// of the cover's copy in the cache; empty without a cover
  std::string artPath;      // that copy's path
};

// Play states as the remote interface counts them.
enum : int { MPRIS_STOPPED = 0, MPRIS_PLAYING = 1, MPRIS_PAUSED = 3 };
// The volume when volume control is off.
constexpr int MPRIS_VOLUME_OFF = 255;

class MprisHost {
 public:
  virtual ~MprisHost() = default;
  // MPRIS_STOPPED, MPRIS_PLAYING or MPRIS_PAUSED.
  virtual int Status() = 0;
  // The current entry and its texts; index -1 for none.
  virtual MprisTrack Track() = 0;
  // The position in the playing track; 0 when stopped.
  virtual int64_t PositionUs() = 0;
  // True while a file of known length is playing.
  virtual bool CanSeek() = 0;
  // 0..51, MPRIS_VOLUME_OFF when volume control is off.
  virtual int Volume() = 0;
  // Sets the volume (0..51) as the window's slider does.
  virtual void SetVolume(int volume) = 0;
  // Whether the playlist plays shuffled.
  virtual bool Shuffle() = 0;
  // Whether the playlist starts again after its last entry.
  virtual bool Repeat() = 0;
  // The number of playlist entries.
  virtual int Entries() = 0;
  // A command of the main menu (play 40045, pause 40046, ...), as a click on the window sends it.
  virtual void Command(int id) = 0;
  // Moves the playing track to a position in milliseconds.
  virtual void SeekMs(int64_t ms) = 0;
  // Whether Raise brings the main window to the front.
  virtual bool CanRaise() = 0;
  // Brings the main window to the front, restored.
  virtual void Raise() = 0;
  // Opens a file name or a network location as a drop on the window does: the list is replaced
  // by it and it plays.
  virtual void Open(const std::string& name) = 0;
  // Whether each new song is shown in a desktop notification (the preferences' choice).
  virtual bool NotifySongs() = 0;
};

// The player as the media controls see it before one is wired: stopped, with nothing to play.
class SilentMprisHost : public MprisHost {
 public:
  int Status() override { return MPRIS_STOPPED; }
  MprisTrack Track() override { return {}; }
  int64_t PositionUs() override { return 0; }
  bool CanSeek() override { return false; }
  int Volume() override { return MPRIS_VOLUME_OFF; }
  void SetVolume(int) override {}
  bool Shuffle() override { return false; }
  bool Repeat() override { return false; }
  int Entries() override { return 0; }
  void Command(int) override {}
  void SeekMs(int64_t) override {}
  bool CanRaise() override { return false; }
  void Raise() override {}
  void Open(const std::string&) override {}
  bool NotifySongs() override { return false; }
};

}  // namespace plovex
