// The process-wide audio output: buffered device output (a list of buffers fed to the device by a
// writer thread), looping device output (one buffer played in an endless loop, written just
// ahead of the play cursor; used when buffering is off), or the silent WAV writer (device -2).
// It owns volume, balance, pause, the seek reset and the clock every display uses.
#pragma once

#include <cstdint>
#include <string>

namespace plovex {

inline constexpr int OUTPUT_DEVICE_WAV = -2;
inline constexpr int OUTPUT_DEVICE_MAPPER = -1;
inline constexpr int LOOP_BUFFER_BYTES = 36864;
inline constexpr int OUTPUT_WAV_CREATE_FAILED = -666;

// Opens the output on the `outputDevice` setting. Returns 0, -3 when already open, -666 when the
// WAV file cannot be created, 7 when the buffers cannot be allocated, else the device's error.
// bufferCount 0 selects looping mode; below 4 it becomes 4.
int OutputOpen(int rate, int channels, int bits, int bufferBytes, int bufferCount,
               int prebufferPercent, int prebufferAfterSeek);
// 0, or -2 when not open.
int OutputClose();
// pcm: 16-bit interleaved samples. bytes 0 marks the end of the data. Returns 0, -1 when not
// open, -2 when no buffer became free.
int OutputWrite(const int16_t* pcm, int bytes, int wait);
// Any thread: the errno of a WAV file write that failed since the output opened (a full disk), with
// the file's name in *file; 0 while every write went through. It stays until the next open.
int OutputWriteFailed(std::string* file = nullptr);
int OutputCanWrite();
int OutputIsPlaying();
int OutputPause(int on);
void OutputSetVolume(int volume);
void OutputSetBalance(int balance);
// Discards everything queued and restarts the clocks at ms (a seek).
void OutputReset(int ms);
// Milliseconds the listener has heard; 0 when not open.
int GetOutputTime();
// Milliseconds of audio accepted by OutputWrite.
int GetWrittenTime();

// Gapless playback between tracks: the output stays open from one track to the next.
// Milliseconds of audio written but not yet heard (buffered device output); 0 in other modes.
int OutputQueuedMs();
// True when the output is open on a device in buffered mode with this format and buffering on
// the `outputDevice` setting, so the next track can go on writing where the last one stopped.
bool OutputCanContinue(int rate, int channels, int bits, int bufferBytes, int bufferCount);
// Takes the open output for a new track: what is queued plays on, the next write follows it
// without a gap, no prebuffering, and both clocks read 0 where the new track's audio begins
// (the output time stays 0 while the last track's end still plays). -1 when it cannot
// (OutputCanContinue), else 0.
int OutputContinue(int rate, int channels, int bits, int bufferBytes, int bufferCount);

// Makes every wait inside OutputWrite give up at once (-2) until the next open: a decode thread
// being stopped must not sit in a full output.
void OutputAbortWaits();
// The decode thread's wait while the output is full: returns when a buffer comes back from the
// device, on OutputWakeWaiters, a reset or a close, or after ms (modes without buffers sleep
// at most 20 ms).
void OutputWaitWritable(int ms);
// Ends an OutputWaitWritable at once: a seek or a stop wants the decode thread.
void OutputWakeWaiters();

// Facts for the other parts of the engine.
int OutputIsOpen();
int OutputIsWavFile();
int OutputIsLooping();
// Open and paused.
int OutputPaused();

}  // namespace plovex
