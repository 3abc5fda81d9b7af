/*
 * Keeps a linked list of caller-owned buffers that pass through two stages. AudioQueueTake moves
 * the cursor along as bytes are copied out and stamps each finished buffer with its end position;
 * AudioQueuePlayed later releases buffers from the head once playback has reached that stamp.
 * Buffers between head and cursor are therefore taken but not yet reported played.
 */
#include "platform/audio_queue.h"

#include <algorithm>
#include <cstring>

namespace plovex {

namespace {

// Both flags must be on the same buffer; one with only one of them plays once.
bool IsLoop(const AudioBuffer* b) {
  const uint32_t f = b->flags.load(std::memory_order_relaxed);
  return (f & AUDIO_BUFFER_BEGIN_LOOP) && (f & AUDIO_BUFFER_END_LOOP);
}

void EnterCursor(AudioQueue& q, AudioBuffer* b) {
  q.cursor = b;
  q.cursorOffset = 0;
  // A loop count of 0 still means one pass.
  if (b && IsLoop(b)) q.loopsLeft = b->loops == 0 ? 1 : b->loops;
}

}  // namespace

int AudioQueueAdd(AudioQueue& q, AudioBuffer* buffer) {
  const uint32_t f = buffer->flags.load(std::memory_order_relaxed);
  if (!(f & AUDIO_BUFFER_PREPARED)) return AUDIO_UNPREPARED;
  if (f & AUDIO_BUFFER_IN_QUEUE) return AUDIO_STILL_PLAYING;
  buffer->flags.store((f & ~AUDIO_BUFFER_DONE) | AUDIO_BUFFER_IN_QUEUE, std::memory_order_release);
  buffer->deviceNext = nullptr;
  // No end is known until the last pass has been taken.
  buffer->deviceEnd = UINT64_MAX;
  if (q.tail) {
    q.tail->deviceNext = buffer;
  } else {
    q.head = buffer;
  }
  q.tail = buffer;
  if (!q.cursor) EnterCursor(q, buffer);
  return AUDIO_OK;
}

// A buffer of 100 bytes with 3 loops and max 250 gives 100, 100 and 50 bytes; the next call takes
// the last 50 and sets deviceEnd to 300 if the count began at 0.
uint32_t AudioQueueTake(AudioQueue& q, uint8_t* out, uint32_t max) {
  uint32_t done = 0;
  while (done < max && q.cursor) {
    AudioBuffer* b = q.cursor;
    const uint32_t n = std::min(max - done, b->length - q.cursorOffset);
    if (n > 0) {
      std::memcpy(out + done, b->data + q.cursorOffset, n);
      done += n;
      q.cursorOffset += n;
      q.taken += n;
    }
    if (q.cursorOffset < b->length) continue;
    // The length test keeps an empty buffer that loops forever from spinning here.
    if (IsLoop(b) && b->length > 0) {
      if (b->loops == AUDIO_LOOP_FOREVER || --q.loopsLeft > 0) {
        q.cursorOffset = 0;
        continue;
      }
    }
    b->deviceEnd = q.taken;
    EnterCursor(q, b->deviceNext);
  }
  return done;
}

void AudioQueuePlayed(AudioQueue& q, uint64_t played) {
  // The position never moves back and never passes what was taken.
  q.played = std::max(q.played, std::min(played, q.taken));
  bool done = false;
  while (q.head && q.head != q.cursor && q.head->deviceEnd <= q.played) {
    done = true;
    AudioBuffer* b = q.head;
    q.head = b->deviceNext;
    if (!q.head) q.tail = nullptr;
    // Unlinked before the done flag is published, since the owner may queue the buffer again after
    // that.
    b->deviceNext = nullptr;
    const uint32_t f = b->flags.load(std::memory_order_relaxed);
    b->flags.store((f & ~AUDIO_BUFFER_IN_QUEUE) | AUDIO_BUFFER_DONE, std::memory_order_release);
  }
  // One call covers the whole batch, after the list is consistent again.
  if (done && q.onDone) q.onDone(q.onDoneContext);
}

void AudioQueueReset(AudioQueue& q) {
  while (q.head) {
    AudioBuffer* b = q.head;
    q.head = b->deviceNext;
    b->deviceNext = nullptr;
    const uint32_t f = b->flags.load(std::memory_order_relaxed);
    b->flags.store((f & ~AUDIO_BUFFER_IN_QUEUE) | AUDIO_BUFFER_DONE, std::memory_order_release);
  }
  void (*onDone)(void*) = q.onDone;
  void* onDoneContext = q.onDoneContext;
  // This also clears the callback, hence the saved copies.
  q = AudioQueue{};
  q.onDone = onDone;
  q.onDoneContext = onDoneContext;
}

}  // namespace plovex
