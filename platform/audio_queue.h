// The queue of buffers an audio device plays, shared by the ALSA and the simulated backend. The
// backend takes bytes from the front in play order (following loops), counts what it has played,
// and every buffer whose last byte has been played is marked done and leaves the queue. The owner
// serialises every call with its own lock.
#pragma once

#include <cstdint>

#include "platform/audio_device.h"

namespace plovex {

struct AudioQueue {
  AudioBuffer* head = nullptr;  // oldest buffer still in the queue
  AudioBuffer* tail = nullptr;
  AudioBuffer* cursor = nullptr;  // next buffer to take bytes from (null: all taken)
  uint32_t cursorOffset = 0;      // bytes of cursor already taken in this pass
  uint32_t loopsLeft = 0;         // passes still to play of a looping cursor buffer
  uint64_t taken = 0;             // bytes taken since the last reset
  uint64_t played = 0;            // bytes played since the last reset
  // Called (under the owner's lock) whenever AudioQueuePlayed marks buffers done.
  void (*onDone)(void* context) = nullptr;
  void* onDoneContext = nullptr;
};

// Appends a prepared buffer; AUDIO_UNPREPARED when it is not prepared.
int AudioQueueAdd(AudioQueue& q, AudioBuffer* buffer);
// Copies up to max bytes in play order into out; returns the count.
uint32_t AudioQueueTake(AudioQueue& q, uint8_t* out, uint32_t max);
// The device has played up to byte `played`: marks finished buffers done.
void AudioQueuePlayed(AudioQueue& q, uint64_t played);
// Returns every buffer marked done and restarts the counts at 0 (the done notification stays).
void AudioQueueReset(AudioQueue& q);
inline bool AudioQueueEmpty(const AudioQueue& q) {
  return q.head == nullptr;
}
inline bool AudioQueueHasData(const AudioQueue& q) {
  return q.cursor != nullptr;
}

}  // namespace plovex
