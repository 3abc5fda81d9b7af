// The player control: the engine and playlist operations that the commands, the controls, the
// windows, the terminal front end and the remote interface use, in three interfaces by what their
// callers need: playback (TransportControl), the playlist with its navigation (PlaylistControl),
// and adding to it (AddControl). The engine player (commands/engine_player.h) implements all three
// on the real engine and playlist and WirePlayer wires it; tests wire their own. Until then the
// silent defaults answer: a player without engine or list, where every operation does nothing,
// queries answer 0 and the few that have a "none" value (SeekRequest, MoveCurrent, CurrentLength)
// answer -1. UI thread.
#pragma once

#include <string>

namespace plovex {

class TransportControl {
 public:
  virtual ~TransportControl() = default;

  // Plays the entry in the shell's buffers (currentFile, currentTitle).
  virtual void Play() = 0;
  // Stops the playing track (and a start in progress).
  virtual void Stop() = 0;
  // Pauses the playing track, and goes on from where it paused.
  virtual void Pause() = 0;
  virtual void Unpause() = 0;
  // Asks the decode thread to continue at this frame.
  virtual void RequestSeek(int frame) = 0;
  // The output's clock in milliseconds.
  virtual int OutputTimeMs() = 0;
  // The output's volume (0..51, 255 off).
  virtual void SetVolume(int volume) = 0;
  // The output's balance (-12..12).
  virtual void SetBalance(int balance) = 0;
  // 1 while a track is playing (possibly paused).
  virtual int Playing() = 0;
  // The track that ended last lost its output (a WAV file that could not be written); the list
  // does not go on by itself.
  virtual int OutputFailed() = 0;
  // 1 while the playing track is paused.
  virtual int Paused() = 0;
  // 1 while a start is in progress (a stream connecting; nothing plays yet).
  virtual int Starting() = 0;
  // 1 when the playing track is a network stream.
  virtual int IsStream() = 0;
  // The playing track's length (-1 for a stream).
  virtual int LengthSeconds() = 0;
  // The playing track's estimated frame total.
  virtual int TotalFrames() = 0;
  // The pending seek's frame; negative when none is pending.
  virtual int SeekRequest() = 0;
  // WM_STREAM_TITLE: the playing stream announced a new title; it becomes the current entry's,
  // the caption's and the song display's.
  virtual void StreamTitleArrived() = 0;
};

class SilentTransportControl : public TransportControl {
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

class PlaylistControl {
 public:
  virtual ~PlaylistControl() = default;

  // The number of entries.
  virtual int Count() = 0;
  // Moves the current entry by delta; the new index, or -1 when it would leave the list.
  virtual int MoveCurrent(int delta) = 0;
  // The entry at index becomes current.
  virtual void SetCurrent(int index) = 0;
  // Refills the shell's currentFile and currentTitle from the current entry.
  virtual void GetCurrent() = 0;
  // The current entry's stored length, -1 when there is none.
  virtual int CurrentLength() = 0;
  // PlaylistShuffleStep: 1 when the walk ran off either end.
  virtual int ShuffleStep(int step) = 0;
  // The order changed: the next shuffle step draws a new order.
  virtual void MarkChanged() = 0;
  // Empties the list.
  virtual void Clear() = 0;
  // Navigation over the playlist, by shuffle and repeat as the settings say (the playlist
  // model's). Next and Previous: true when the current entry moved (the caller refreshes and
  // restarts).
  virtual bool Next() = 0;
  virtual bool Previous() = 0;
  // After a track ended: true to play the (new) current entry.
  virtual bool AdvanceAtEnd() = 0;
  // The first or the last entry (of the shuffle order when it is on) becomes current.
  virtual void ToStart() = 0;
  virtual void ToEnd() = 0;
  // True when index names another entry, which is now current.
  virtual bool JumpTo(int index) = 0;
  // Shuffle was just switched on: with nothing playing the first of a fresh order is current.
  virtual void ShuffleSwitchedOn(bool playing) = 0;
};

class SilentPlaylistControl : public PlaylistControl {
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

class AddControl {
 public:
  virtual ~AddControl() = default;

  // Appends a directory tree.
  virtual void AddDirectory(const std::string& path) = 0;
  // Appends (or, with mode 0 or less for playlists, replaces with) any name.
  virtual void AddAny(const std::string& name, int mode, int resolveShortcuts) = 0;
  // Appends one file.
  virtual void AddFile(const std::string& name) = 0;
  // Loads a playlist file (mode as AddAny's).
  virtual void LoadM3u(const std::string& name, int mode) = 0;
  virtual void LoadPls(const std::string& name, int mode) = 0;
  // Stop and exit while an add runs (a folder tree, a selection, a playlist file): the add ends
  // with what it found so far. Without an add in progress, nothing.
  virtual void StopAdding() = 0;
  // True when StopAdding ended the last add (AddDirectory, AddAny): a caller adding several names
  // leaves out the rest, and what the add was to start (playing the first entry) does not start.
  virtual bool AddingStopped() = 0;
};

class SilentAddControl : public AddControl {
 public:
  void AddDirectory(const std::string&) override {}
  void AddAny(const std::string&, int, int) override {}
  void AddFile(const std::string&) override {}
  void LoadM3u(const std::string&, int) override {}
  void LoadPls(const std::string&, int) override {}
  void StopAdding() override {}
  bool AddingStopped() override { return false; }
};

// The controls in force, wired by WirePlayer (app/wiring.cpp); null puts the silent one back.
void SetTransportControl(TransportControl* transport);
TransportControl& Transport();
void SetPlaylistControl(PlaylistControl* list);
PlaylistControl& ListControl();
void SetAddControl(AddControl* adding);
AddControl& Adding();

}  // namespace plovex
