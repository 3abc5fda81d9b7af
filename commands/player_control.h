// The player control: the engine and playlist operations that the commands, the controls, the
// windows, the terminal front end and the remote interface use. The start-up wires the real engine
// and playlist (commands/engine_player.h); tests wire their own. Until one is wired, a player
// without engine answers: every operation does nothing, queries answer 0 and the few that have a
// "none" value (seekRequest, moveCurrent, currentLength) answer -1.
#pragma once

#include <string>

namespace plovex {

class PlayerControl {
 public:
  virtual ~PlayerControl() = default;

  // Playback.
  // Plays the entry in the shell's buffers (currentFile, currentTitle).
  virtual void Play() {}
  virtual void Stop() {}
  virtual void Pause() {}
  virtual void Unpause() {}
  // Asks the decode thread to continue at this frame.
  virtual void RequestSeek(int /*frame*/) {}
  // The output's clock in milliseconds.
  virtual int OutputTimeMs() { return 0; }
  // The output's volume (0..51, 255 off) and balance (-12..12).
  virtual void SetVolume(int /*volume*/) {}
  virtual void SetBalance(int /*balance*/) {}
  // 1 while a track is playing (possibly paused).
  virtual int Playing() { return 0; }
  // The track that ended last lost its output (a WAV file that could not be written); the list
  // does not go on by itself.
  virtual int OutputFailed() { return 0; }
  virtual int Paused() { return 0; }
  // 1 while a start is in progress (a stream connecting; nothing plays yet).
  virtual int Starting() { return 0; }
  // 1 when the playing track is a network stream.
  virtual int IsStream() { return 0; }
  // The playing track's length (-1 for a stream) and its estimated frame total.
  virtual int LengthSeconds() { return 0; }
  virtual int TotalFrames() { return 0; }
  // The pending seek's frame; negative when none is pending.
  virtual int SeekRequest() { return -1; }
  // WM_STREAM_TITLE: the playing stream announced a new title; it becomes the current entry's,
  // the caption's and the song display's.
  virtual void StreamTitleArrived() {}

  // The playlist.
  virtual int Count() { return 0; }
  // Moves the current entry by delta; the new index, or -1 when it would leave the list.
  virtual int MoveCurrent(int /*delta*/) { return -1; }
  virtual void SetCurrent(int /*index*/) {}
  // Refills the shell's currentFile and currentTitle from the current entry.
  virtual void GetCurrent() {}
  // The current entry's stored length, -1 when there is none.
  virtual int CurrentLength() { return -1; }
  // PlaylistShuffleStep: 1 when the walk ran off either end.
  virtual int ShuffleStep(int /*step*/) { return 0; }
  // The order changed: the next shuffle step draws a new order.
  virtual void MarkChanged() {}
  virtual void Clear() {}
  // Appends a directory tree.
  virtual void AddDirectory(const std::string& /*path*/) {}
  // Appends (or, with mode 0 or less for playlists, replaces with) any name.
  virtual void AddAny(const std::string& /*name*/, int /*mode*/, int /*resolveShortcuts*/) {}
  virtual void AddFile(const std::string& /*name*/) {}
  virtual void LoadM3u(const std::string& /*name*/, int /*mode*/) {}
  virtual void LoadPls(const std::string& /*name*/, int /*mode*/) {}
  // Stop and exit while an add runs (a folder tree, a selection, a playlist file): the add ends
  // with what it found so far. Without an add in progress, nothing.
  virtual void StopAdding() {}
  // True when StopAdding ended the last add (AddDirectory, AddAny): a caller adding several names
  // leaves out the rest, and what the add was to start (playing the first entry) does not start.
  virtual bool AddingStopped() { return false; }
  // The playlist editor lists the entries again.
  virtual void RefillEditor() {}

  // Navigation over the playlist, by shuffle and repeat as the settings say (the playlist
  // model's). Next and Previous: true when the current entry moved (the caller refreshes and
  // restarts). AdvanceAtEnd: true to play the (new) current entry after a track ended.
  virtual bool Next() { return false; }
  virtual bool Previous() { return false; }
  virtual bool AdvanceAtEnd() { return false; }
  // The first or the last entry (of the shuffle order when it is on) becomes current.
  virtual void ToStart() {}
  virtual void ToEnd() {}
  // True when index names another entry, which is now current.
  virtual bool JumpTo(int /*index*/) { return false; }
  // Shuffle was just switched on: with nothing playing the first of a fresh order is current.
  virtual void ShuffleSwitchedOn(bool /*playing*/) {}
};

// The control in force, wired once at start-up; null puts the player without engine back. UI
// thread.
void SetPlayerControl(PlayerControl* player);
PlayerControl& Player();

}  // namespace plovex
