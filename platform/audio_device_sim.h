// A simulated audio device for tests and benchmarks: it plays at the format's byte rate on a
// clock that runs in real time or only when a test advances it, keeps what it played (after the
// volume) when asked, and can be told to fail its next opens with a given error.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio_device.h"

namespace plovex {

const AudioBackend& SimAudioBackend();

// Chooses the simulated backend for AudioOpen (SetAudioBackend) and resets its state.
// manualClock: the clock moves only through SimAudioAdvance.
void UseSimAudio(bool manualClock);
// Manual clock: plays ms milliseconds (whatever is queued, at the open format's rate).
void SimAudioAdvance(int ms);
// Every open fails with this result until it is set back to 0.
void SimAudioFailOpen(int result);
// Keep the played bytes (up to limit bytes) for SimAudioPlayed.
void SimAudioCapture(size_t limit);

struct SimAudioStats {
  int opens = 0;
  int closes = 0;
  int resets = 0;
  int openDevices = 0;
  int volumeCalls = 0;  // setVolume on an open device
  uint32_t volume = 0xFFFFFFFFu;
  AudioFormat format;  // of the last open
  int lastId = -2;
  uint64_t playedBytes = 0;  // played since open, across resets
  uint64_t writes = 0;       // buffers handed over
  // Bytes' worth of time the device ran dry after it had begun to play (a gap a listener hears),
  // since the backend was chosen.
  uint64_t starvedBytes = 0;
  bool paused = false;
};
SimAudioStats SimAudioGetStats();
std::vector<uint8_t> SimAudioPlayed();

}  // namespace plovex
