// The bases of tests' player controls that follow a few operations (every other one does what the
// silent control's does), and the wiring of one fake that implements all three.
#pragma once

#include "commands/player_control.h"

namespace plovex {

class QuietTransportControl : public TransportControl {
 public:
  void Play() override {}
  void Stop() override {}
  void Pause() override {}
  void Unpause() override {}
  void RequestSeek(int) override {}
  int OutputTimeMs() override { return 0; }
  void SetVolume(int) override {}
  void SetBalance(int) override {}
  int Playing() override { return 0; }
  int OutputFailed() override { return 0; }
  int Paused() override { return 0; }
  int Starting() override { return 0; }
  int IsStream() override { return 0; }
  int LengthSeconds() override { return 0; }
  int TotalFrames() override { return 0; }
  int SeekRequest() override { return -1; }
  void StreamTitleArrived() override {}
};

class QuietPlaylistControl : public PlaylistControl {
 public:
  int Count() override { return 0; }
  int MoveCurrent(int) override { return -1; }
  void SetCurrent(int) override {}
  void GetCurrent() override {}
  int CurrentLength() override { return -1; }
  int ShuffleStep(int) override { return 0; }
  void MarkChanged() override {}
  void Clear() override {}
  bool Next() override { return false; }
  bool Previous() override { return false; }
  bool AdvanceAtEnd() override { return false; }
  void ToStart() override {}
  void ToEnd() override {}
  bool JumpTo(int) override { return false; }
  void ShuffleSwitchedOn(bool) override {}
};

class QuietAddControl : public AddControl {
 public:
  void AddDirectory(const std::string&) override {}
  void AddAny(const std::string&, int, int) override {}
  void AddFile(const std::string&) override {}
  void LoadM3u(const std::string&, int) override {}
  void LoadPls(const std::string&, int) override {}
  void StopAdding() override {}
  bool AddingStopped() override { return false; }
};

// A fake of the transport, the list and the adding at once (the engine player, or a test's) as
// the three controls; null puts the silent ones back.
template <class Player>
void WirePlayerControlForTest(Player* player) {
  SetTransportControl(player);
  SetPlaylistControl(player);
  SetAddControl(player);
}
inline void UnwirePlayerControlForTest() {
  SetTransportControl(nullptr);
  SetPlaylistControl(nullptr);
  SetAddControl(nullptr);
}

}  // namespace plovex
