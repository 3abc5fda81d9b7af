// The media controls' view of the real engine and playlist.
#pragma once

#include "mpris/mpris_host.h"

namespace plovex {

// Command, CanRaise and Raise are left for the front end.
class EngineMprisHost : public MprisHost {
 public:
  int Status() override;
  MprisTrack Track() override;
  int64_t PositionUs() override;
  bool CanSeek() override;
  int Volume() override;
  void SetVolume(int volume) override;
  bool Shuffle() override;
  bool Repeat() override;
  int Entries() override;
  void SeekMs(int64_t ms) override;
  void Open(const std::string& name) override;
  bool NotifySongs() override;
};

}  // namespace plovex
