// The start-up lock and the sender count, both kept per user (and per channel directory, so
// separate directories never meet).
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

namespace {

// Maps a semaphore file of this user; nullptr for anything else (a link, another owner, the wrong
// size).
sem_t* MapSemaphoreFile(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_size != static_cast<off_t>(sizeof(sem_t))) {
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<sem_t*>(p);
}

// Makes the file under a private name, sets up the semaphore in it and only then links it in
// under its real name, so no copy ever maps a semaphore that is not set up yet. True when this
// copy created it; false when it was there already (or could not be made).
bool CreateSemaphoreFile(const std::string& name) {
  const std::string temporary = name + "." + std::to_string(getpid()) + ".new";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool made = false;
  if (ftruncate(fd, sizeof(sem_t)) == 0) {
    if (sem_t* sem = MapSemaphoreFile(fd)) {
      made = sem_init(sem, 1, 0) == 0 && link(temporary.c_str(), name.c_str()) == 0;
      munmap(sem, sizeof(sem_t));
    }
  }
  close(fd);
  unlink(temporary.c_str());
  return made;
}

}  // namespace

int SenderSemaphoreOpen(SenderSemaphore* s, bool removeLeftover) {
  s->sem = nullptr;
  s->first = false;
  std::string dir;
  if (RemoteDirectory(&dir) != 0) return -1;
  s->name = dir + "/senders";
  if (removeLeftover) unlink(s->name.c_str());
  s->first = CreateSemaphoreFile(s->name);
  const int fd = open(s->name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    s->first = false;
    return -1;
  }
  s->sem = MapSemaphoreFile(fd);
  close(fd);
  if (s->sem == nullptr) {
    s->first = false;
    return -1;
  }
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
  if (s->first) unlink(s->name.c_str());
  munmap(s->sem, sizeof(sem_t));
  s->sem = nullptr;
}

}  // namespace plovex
