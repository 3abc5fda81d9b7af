// Coordination between copies of the player that start at the same time: the start-up lock (one
// copy initialises or hands over at a time; copies that had to wait go on together afterwards)
// and the sender count (how many copies are busy handing names to a running player).
#pragma once

#include <semaphore.h>

#include <string>

namespace plovex {

// An flock on "init.lock" in the per-user directory. The first copy holds it exclusively until
// its window exists and its command line is processed; a copy that finds it held waits and then
// holds it shared, together with every other copy that waited, so they all go on at once.
struct InitLock {
  int fd = -1;
  bool waited = false;  // another copy was starting; this one waited for it
};

// 0 when held; -1 when the lock file cannot be made (start-up goes on without serialisation).
int InitLockAcquire(InitLock* lock);
void InitLockRelease(InitLock* lock);

// A counting semaphore of this user, initial count 0, kept in the file "senders" of the per-user
// directory (mode 0700, so no other user can open, create or remove it). The copy that creates it
// is the first sender; the first sender removes the file when it is done, so the next group of
// senders starts afresh.
struct SenderSemaphore {
  sem_t* sem = nullptr;
  std::string name;  // the file
  bool first = false;
};

// 0 when open. `removeLeftover`: drop a name left behind by a copy that died (only a copy that
// holds the start-up lock exclusively may, since then no other copy is handing over).
int SenderSemaphoreOpen(SenderSemaphore* s, bool removeLeftover);
void SenderSemaphoreRelease(SenderSemaphore* s);
// Takes one count: waits without limit for timeoutMs < 0. True when a count was taken.
bool SenderSemaphoreWait(SenderSemaphore* s, int timeoutMs);
void SenderSemaphoreClose(SenderSemaphore* s);

}  // namespace plovex
