// The start-up lock and the sender count, both kept per user (and per channel directory, so
// separate directories never meet).
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/remote_channel.h"

namespace plovex {

int InitLockAcquire(InitLock* lock) {
  lock->fd = -1;
  lock->waited = false;
  std::string dir;
  if (RemoteDirectory(&dir) != 0) return -1;
  int fd = open((dir + "/init.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      close(fd);
      return -1;
    }
    lock->waited = true;
    while (flock(fd, LOCK_SH) != 0) {
      if (errno != EINTR) {
        close(fd);
        return -1;
      }
    }
  }
  lock->fd = fd;
  return 0;
}

void InitLockRelease(InitLock* lock) {
  if (lock->fd < 0) return;
  flock(lock->fd, LOCK_UN);
  close(lock->fd);
  lock->fd = -1;
}

int SenderSemaphoreOpen(SenderSemaphore* s, bool removeLeftover) {
  s->sem = nullptr;
  s->first = false;
  std::string dir;
  if (RemoteDirectory(&dir) != 0) return -1;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return -1;
  s->name = "/plovex-senders-" + std::to_string(geteuid()) + "-" + std::to_string(st.st_ino);
  if (removeLeftover) sem_unlink(s->name.c_str());
  sem_t* sem = sem_open(s->name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (sem != SEM_FAILED) {
    s->first = true;
  } else if (errno == EEXIST) {
    sem = sem_open(s->name.c_str(), 0);
    if (sem == SEM_FAILED) return -1;
  } else {
    return -1;
  }
  s->sem = sem;
  return 0;
}

void SenderSemaphoreRelease(SenderSemaphore* s) {
  if (s->sem != nullptr) sem_post(s->sem);
}

bool SenderSemaphoreWait(SenderSemaphore* s, int timeoutMs) {
  if (s->sem == nullptr) return false;
  if (timeoutMs < 0) {
    while (sem_wait(s->sem) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeoutMs / 1000;
  until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (sem_timedwait(s->sem, &until) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void SenderSemaphoreClose(SenderSemaphore* s) {
  if (s->sem == nullptr) return;
  if (s->first) sem_unlink(s->name.c_str());
  sem_close(s->sem);
  s->sem = nullptr;
}

}  // namespace plovex
