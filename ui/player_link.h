// The engine and playlist operations that the commands, the controls and the window use, as one
// record of function pointers filled once at start-up (shell/plovex_main.cpp wires the real
// engine and playlist; tests wire their own). Every pointer may be empty: an empty operation does
// nothing and an empty query answers 0.
#pragma once

#include <string>

namespace plovex {

struct PlayerLink {
  // playback (Part of the engine)
  void (*play)() = nullptr;
  void (*stop)() = nullptr;
  void (*pause)() = nullptr;
  void (*unpause)() = nullptr;
  void (*requestSeek)(int frame) = nullptr;
  int (*outputTimeMs)() = nullptr;
  void (*setVolume)(int volume) = nullptr;
  void (*setBalance)(int balance) = nullptr;
  int (*playing)() = nullptr;
  int (*starting)() = nullptr;  // a start in progress (a stream connecting)
  int (*paused)() = nullptr;
  int (*isStream)() = nullptr;
  int (*lengthSeconds)() = nullptr;
  int (*totalFrames)() = nullptr;
  int (*seekRequest)() = nullptr;  // negative when no seek is pending
  void (*streamTitleArrived)() = nullptr;  // the playing stream announced a new title
  // playlist
  int (*count)() = nullptr;
  int (*moveCurrent)(int delta) = nullptr;
  void (*setCurrent)(int index) = nullptr;
  void (*getCurrent)() = nullptr;  // refills currentFile and currentTitle
  int (*currentLength)() = nullptr;
  int (*shuffleStep)(int step) = nullptr;
  void (*markChanged)() = nullptr;
  void (*clear)() = nullptr;
  void (*addDirectory)(const std::string& path) = nullptr;
  void (*addAny)(const std::string& name, int mode, int resolveShortcuts) = nullptr;
  void (*addFile)(const std::string& name) = nullptr;
  void (*loadM3u)(const std::string& name, int mode) = nullptr;
  void (*loadPls)(const std::string& name, int mode) = nullptr;
  void (*refillEditor)() = nullptr;
};

extern PlayerLink playerLink;

// Calls that skip empty pointers.
void LinkPlay();
void LinkStop();
void LinkPause();
void LinkUnpause();
void LinkRequestSeek(int frame);
int LinkOutputTimeMs();
void LinkSetVolume(int v);
void LinkSetBalance(int b);
int LinkPlaying();
int LinkPaused();
int LinkIsStream();
int LinkStarting();
void LinkStreamTitleArrived();
int LinkLengthSeconds();
int LinkTotalFrames();
int LinkSeekRequest();
int LinkCount();
int LinkMoveCurrent(int delta);
void LinkSetCurrent(int index);
void LinkGetCurrent();
int LinkCurrentLength();
int LinkShuffleStep(int step);
void LinkMarkChanged();
void LinkClear();
void LinkAddDirectory(const std::string& path);
void LinkAddAny(const std::string& name, int mode, int resolveShortcuts);
void LinkAddFile(const std::string& name);
void LinkLoadM3u(const std::string& name, int mode);
void LinkLoadPls(const std::string& name, int mode);
void LinkRefillEditor();

}  // namespace plovex
