// The engine and the playlist behind the commands, the windows and the remote requests.
#include "commands/engine_player.h"

#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"

namespace plovex {

// The plovex:: prefix is needed here and in the other members that share their name with an engine
// function. Without it the name would resolve to the member itself, which would call itself
// without end.
void EnginePlayer::Play() {
  plovex::Play();
}
void EnginePlayer::Stop() {
  plovex::Stop();
}
void EnginePlayer::Pause() {
  plovex::Pause();
}
void EnginePlayer::Unpause() {
  plovex::Unpause();
}
void EnginePlayer::RequestSeek(int frame) {
  plovex::RequestSeek(frame);
}
int EnginePlayer::OutputTimeMs() {
  return GetOutputTime();
}
void EnginePlayer::SetVolume(int volume) {
  OutputSetVolume(volume);
}
void EnginePlayer::SetBalance(int balance) {
  OutputSetBalance(balance);
}
int EnginePlayer::Playing() {
  return PlaybackPlaying();
}
int EnginePlayer::OutputFailed() {
  return PlaybackOutputFailed();
}
int EnginePlayer::Paused() {
  return PlaybackPaused();
}
int EnginePlayer::Starting() {
  return PlaybackStarting();
}
int EnginePlayer::IsStream() {
  return PlaybackIsStream();
}
// In seconds, while OutputTimeMs counts milliseconds, so a caller comparing the two divides the
// clock by 1000 first: 61500 ms is second 61 of the track.
int EnginePlayer::LengthSeconds() {
  return PlaybackLengthSeconds();
}
int EnginePlayer::TotalFrames() {
  return PlaybackTotalFrames();
}
int EnginePlayer::SeekRequest() {
  return PlaybackSeekRequest();
}
void EnginePlayer::StreamTitleArrived() {
  plovex::StreamTitleArrived();
}
int EnginePlayer::Count() {
  return static_cast<int>(PlaylistCount());
}
// A delta of 0 moves nothing and so serves to ask for the current index.
int EnginePlayer::MoveCurrent(int delta) {
  return static_cast<int>(PlaylistMoveCurrent(delta));
}
void EnginePlayer::SetCurrent(int index) {
  PlaylistSetCurrent(index);
}
// Writes straight into the shell's two text buffers. Play starts what those buffers hold, so after
// SetCurrent or another move this has to run before Play, or the former entry would start again.
void EnginePlayer::GetCurrent() {
  ShellTexts& t = CurrentShellTexts();
  PlaylistGetCurrent(&t.currentFile, &t.currentTitle);
}
// The length stored in the list, which is there without playback; LengthSeconds asks the engine
// about the playing track instead.
int EnginePlayer::CurrentLength() {
  return static_cast<int>(PlaylistCurrentLength());
}
int EnginePlayer::ShuffleStep(int step) {
  return PlaylistShuffleStep(step);
}
void EnginePlayer::MarkChanged() {
  PlaylistMarkChanged();
}
void EnginePlayer::Clear() {
  PlaylistClear();
}
void EnginePlayer::AddDirectory(const std::string& path) {
  PlaylistAddDirectory(path);
}
// The interface carries resolveShortcuts as an int and the playlist takes a bool, so every nonzero
// value, 2 or -1 as well as 1, turns it on.
void EnginePlayer::AddAny(const std::string& name, int mode, int resolveShortcuts) {
  PlaylistAddAny(name, mode, resolveShortcuts != 0);
}
void EnginePlayer::AddFile(const std::string& name) {
  PlaylistAddFile(name);
}
void EnginePlayer::StopAdding() {
  PlaylistStopAdding();
}
bool EnginePlayer::AddingStopped() {
  return PlaylistAddStopped();
}
void EnginePlayer::LoadM3u(const std::string& name, int mode) {
  PlaylistLoadM3u(name, mode);
}
void EnginePlayer::LoadPls(const std::string& name, int mode) {
  PlaylistLoadPls(name, mode);
}

bool EnginePlayer::Next() {
  return PlaylistNext();
}
bool EnginePlayer::Previous() {
  return PlaylistPrevious();
}
bool EnginePlayer::AdvanceAtEnd() {
  return PlaylistAdvanceAtEnd();
}
void EnginePlayer::ToStart() {
  PlaylistToStart();
}
void EnginePlayer::ToEnd() {
  PlaylistToEnd();
}
bool EnginePlayer::JumpTo(int index) {
  return PlaylistJumpTo(index);
}
void EnginePlayer::ShuffleSwitchedOn(bool playing) {
  PlaylistShuffleSwitchedOn(playing);
}

// The object is built on the first call, which the language makes safe across threads, and later
// calls return the same one. Callers may keep its address for the rest of the run, but must not
// delete it.
EnginePlayer& TheEnginePlayer() {
  static EnginePlayer player;
  return player;
}

}  // namespace plovex
