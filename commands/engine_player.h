// The player control on the real engine and playlist, for both front ends.
#pragma once

#include "commands/player_control.h"

namespace plovex {

// Holds no data of its own: playback and list state live in the engine and the playlist, so a
// second instance would act on the same track and the same list. The three bases have no method
// name in common, so each override fills one slot of one interface, and a single object can be
// wired as all three controls.
class EnginePlayer : public TransportControl, public PlaylistControl, public AddControl {
 public:
  void Play() override;
  void Stop() override;
  int OutputFailed() override;
  void Pause() override;
  void Unpause() override;
  // Takes a frame number, the unit of TotalFrames and SeekRequest, not the milliseconds of
  // OutputTimeMs or the seconds of LengthSeconds.
  void RequestSeek(int frame) override;
  int OutputTimeMs() override;
  void SetVolume(int volume) override;
  void SetBalance(int balance) override;
  int Playing() override;
  int Paused() override;
  int Starting() override;
  int IsStream() override;
  int LengthSeconds() override;
  int TotalFrames() override;
  int SeekRequest() override;
  void StreamTitleArrived() override;
  int Count() override;
  int MoveCurrent(int delta) override;
  void SetCurrent(int index) override;
  void GetCurrent() override;
  int CurrentLength() override;
  int ShuffleStep(int step) override;
  void MarkChanged() override;
  void Clear() override;
  void AddDirectory(const std::string& path) override;
  void AddAny(const std::string& name, int mode, int resolveShortcuts) override;
  void AddFile(const std::string& name) override;
  void LoadM3u(const std::string& name, int mode) override;
  void LoadPls(const std::string& name, int mode) override;
  void StopAdding() override;
  bool AddingStopped() override;
  bool Next() override;
  bool Previous() override;
  bool AdvanceAtEnd() override;
  void ToStart() override;
  void ToEnd() override;
  bool JumpTo(int index) override;
  void ShuffleSwitchedOn(bool playing) override;
};

// The one engine player of the process.
EnginePlayer& TheEnginePlayer();

}  // namespace plovex
