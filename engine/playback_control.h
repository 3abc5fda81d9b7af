// Playback control: Play, Stop, Pause, Unpause and RequestSeek, called on the UI thread, and
// StartSource, which opens a track (a file read whole or mapped, the built-in clip, or a network
// stream), finds and checks its first frame, opens the output and starts the decode thread.
#pragma once

#include <string>

#include "engine/playback_state.h"

namespace plovex {

// StartSource results.
enum : int { START_OK = 0, START_SKIP = -1, START_OUTPUT_FAILED = -3 };

void Play();
void Stop();
void Pause();
void Unpause();
void RequestSeek(int frame);
// The current entry has a new title (its tag was edited): currentTitle takes it, and the caption
// and the song title show it in the state playback is in. UI thread.
void PlaybackShowTitle(const std::string& title);
int StartSource(const std::string& name);

// The message box text for an output open result (StartSource's step after opening the output).
std::string OutputOpenMessage(int result);

// Read-only facts for the displays (UI thread).
// 1 while Play opens a source (a stream connecting and filling): Stop then gives the start up.
int PlaybackStarting();
int PlaybackPlaying();
// The last track stopped because its output failed (see PlaybackControl::outputFailed).
int PlaybackOutputFailed();
int PlaybackPaused();
int PlaybackIsStream();
int PlaybackLengthSeconds();
int PlaybackTotalFrames();
int PlaybackSeekRequest();

// How long Stop waits for each thread before abandoning it.
inline constexpr int THREAD_STOP_TIMEOUT_MS = 2000;

}  // namespace plovex
