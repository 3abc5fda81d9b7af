/*
 * Runs flag-stopped worker threads, spreads ordered work over helper threads, and adjusts the
 * niceness of the process and its threads. A worker and its owner share one WorkerState: the owner
 * raises the stop flag, the thread reports its end under the state's lock, and the owner then
 * joins it or lets it go. RunInOrder pairs two condition variables under one mutex, so helpers
 * stay a bounded distance ahead of the calling thread. The priority code remembers the last thread
 * of each role, which lets a later settings change reach it while it runs.
 */
#include "platform/threads.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace plovex {

// Returns false when the state was made but the thread could not be started; worker.state is
// filled only after success, so WorkerRunning stays false then. An earlier thread in this worker
// must have been joined or detached first, because assigning over a joinable std::thread ends the
// program.
bool StartWorker(Worker& worker, std::function<void(WorkerState&)> body) {
  auto state = std::make_shared<WorkerState>();
  try {
    // The thread keeps its own reference, so an abandoned thread still has a live state.
    worker.thread = std::thread([state, body = std::move(body)]() {
      body(*state);
      std::lock_guard<std::mutex> lock(state->lock);
      // Set under the lock, so StopWorker cannot check the flag, miss this notification and then
      // sleep out its whole limit.
      state->finished = true;
      state->ended.notify_all();
    });
  } catch (...) {
    return false;
  }
  worker.state = std::move(state);
  return true;
}

int StopWorker(Worker& worker, int timeoutMs) {
  if (!worker.state) return -1;
  // Moving the state out makes a second StopWorker return -1, while this local reference keeps the
  // lock and condition alive during the wait.
  std::shared_ptr<WorkerState> state = std::move(worker.state);
  state->stop.store(1);
  // A thread cannot join itself, so a worker that stops itself is detached and runs on until its
  // body returns.
  if (worker.thread.get_id() == std::this_thread::get_id()) {
    worker.thread.detach();
    return 0;
  }
  bool finished;
  {
    std::unique_lock<std::mutex> lock(state->lock);
    finished = state->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return state->finished; });
  }
  if (finished) {
    worker.thread.join();
    return 1;
  }
  worker.thread.detach();
  return 0;
}

void RunInOrder(size_t count, int threads, size_t block, size_t blocksAhead,
                const std::function<void(size_t, int)>& make,
                const std::function<void(size_t)>& take) {
  block = std::max<size_t>(block, 1);
  blocksAhead = std::max<size_t>(blocksAhead, 1);
  // Rounds up: 10 items in blocks of 4 give (10 + 3) / 4 = 3 blocks, the last holding items 8 and
  // 9.
  const size_t blocks = (count + block - 1) / block;
  std::mutex lock;
  std::condition_variable madeOne, tookOne;
  size_t nextBlock = 0;  // the next block a helper makes
  size_t takenBlocks = 0;
  bool quit = false;
  std::vector<char> made(blocksAhead, 0);  // per slot of blocks: made and not yet taken
  auto helper = [&](int worker) {
    for (;;) {
      size_t b;
      {
        std::unique_lock<std::mutex> hold(lock);
        // With blocksAhead 2 and nothing taken, blocks 0 and 1 may start, while block 2 waits
        // until block 0 is taken. This also keeps two unfinished blocks from sharing a slot of
        // made.
        tookOne.wait(hold, [&] {
          return quit || nextBlock >= blocks || nextBlock < takenBlocks + blocksAhead;
        });
        if (quit || nextBlock >= blocks) return;
        b = nextBlock++;
      }
      const size_t end = std::min(count, (b + 1) * block);
      for (size_t i = b * block; i < end; ++i) make(i, worker);
      {
        std::lock_guard<std::mutex> hold(lock);
        made[b % blocksAhead] = 1;
      }
      madeOne.notify_one();
    }
  };
  std::vector<std::thread> helpers;
  if (blocks > 1) {
    for (int t = 0; t < threads && static_cast<size_t>(t) < blocks; ++t) {
      try {
        helpers.emplace_back(helper, t);
      } catch (const std::system_error&) {
        break;  // fewer helpers, or none
      }
    }
  }
  if (helpers.empty()) {
    for (size_t i = 0; i < count; ++i) {
      make(i, 0);
      take(i);
    }
    return;
  }
  // Joins the helpers on every way out, also when take throws; destroying a joinable std::thread
  // would end the program. It is declared after the helpers, so it runs before they are destroyed.
  struct Join {
    std::vector<std::thread>& helpers;
    std::mutex& lock;
    std::condition_variable& tookOne;
    bool& quit;
    ~Join() {
      {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
      }
      tookOne.notify_all();
      for (auto& h : helpers) h.join();
    }
  } join{helpers, lock, tookOne, quit};
  for (size_t b = 0; b < blocks; ++b) {
    {
      std::unique_lock<std::mutex> hold(lock);
      madeOne.wait(hold, [&] { return made[b % blocksAhead] != 0; });
      made[b % blocksAhead] = 0;
    }
    const size_t end = std::min(count, (b + 1) * block);
    for (size_t i = b * block; i < end; ++i) take(i);
    {
      std::lock_guard<std::mutex> hold(lock);
      // Raised only after the whole block was taken, since a helper may then reuse that block's
      // result slots.
      takenBlocks = b + 1;
    }
    tookOne.notify_all();
  }
}

namespace {

int ProcessNice(int priorities) {
  switch (priorities & 3) {
    case 1:
      return -5;
    case 2:
      return -10;
    case 3:
      return 19;
    default:
      return 0;
  }
}

}  // namespace

void ApplyProcessPriority(int priorities) {
  // Lowering niceness needs privileges; a refusal leaves the process as it is.
  setpriority(PRIO_PROCESS, 0, ProcessNice(priorities));
}

namespace {

// The role's value is the shift to its two bits. For priorities 9 (binary 1001) the process level
// 1 gives -5, and the writer level 2 lowers that to -10.
int ThreadNice(int priorities, ThreadRole role) {
  const int level = (priorities >> role) & 3;
  int nice = ProcessNice(priorities);
  if (level == 1) nice -= 2;
  if (level == 2) nice -= 5;
  return nice;
}

void SetThreadNice(pid_t tid, int priorities, ThreadRole role) {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ThreadNice(priorities, role)) != 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ProcessNice(priorities));
}

// The last thread that took each role's priority, with its name then, so a later change reaches
// it while it runs; a thread id whose name no longer matches is another thread now.
struct RoleThread {
  pid_t tid = 0;
  char name[16] = {};
};
std::mutex roleLock;
RoleThread roleThreads[2];  // THREAD_WRITER, THREAD_DECODE

RoleThread& RoleSlot(ThreadRole role) {
  return roleThreads[role == THREAD_WRITER ? 0 : 1];
}

std::string TaskName(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(tid));
  FILE* f = std::fopen(path, "re");
  if (!f) return {};
  char name[32] = {};
  const bool read = std::fgets(name, sizeof name, f) != nullptr;
  std::fclose(f);
  if (!read) return {};
  std::string text = name;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// The thread must have its final name before this call: a later rename makes
// ApplyRunningThreadPriorities take it for another thread and skip it.
void ApplyCurrentThreadPriority(int priorities, ThreadRole role) {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  SetThreadNice(tid, priorities, role);
  std::lock_guard<std::mutex> lock(roleLock);
  RoleThread& slot = RoleSlot(role);
  slot.tid = tid;
  pthread_getname_np(pthread_self(), slot.name, sizeof slot.name);
}

void ApplyRunningThreadPriorities(int priorities) {
  std::lock_guard<std::mutex> lock(roleLock);
  for (ThreadRole role : {THREAD_WRITER, THREAD_DECODE}) {
    const RoleThread& slot = RoleSlot(role);
    if (slot.tid > 0 && TaskName(slot.tid) == slot.name) SetThreadNice(slot.tid, priorities, role);
  }
}

void ApplyCurrentThreadLevel(int level) {
  static constexpr int NICE_OFFSET[5] = {19, 5, 0, -2, -5};
  const int base = getpriority(PRIO_PROCESS, 0);
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  // The sum can leave the valid range, so it is clamped: base 10 at level 0 gives 29, which
  // becomes 19.
  const int nice = std::clamp(base + NICE_OFFSET[std::clamp(level, 0, 4)], -20, 19);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) {
    // A higher level than the user may take: the thread keeps the process's.
  }
}

void SetCurrentThreadName(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

void SleepMs(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace plovex
