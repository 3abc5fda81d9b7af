// Threads the player starts and stops by flag: a worker that can be waited for with a time limit
// and, when it misses the limit, abandoned (detached) rather than killed. Whatever such a thread
// reads must be owned by the thread itself (hold it through a shared_ptr), so an abandoned thread
// never touches freed memory. Also thread and process priorities, best effort.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plovex {

struct WorkerState {
  std::atomic<int> stop{0};
  std::mutex lock;
  std::condition_variable ended;
  bool finished = false;
};

struct Worker {
  std::thread thread;
  std::shared_ptr<WorkerState> state;
};

// Starts body(state) on a new thread; the worker is running until body returns.
bool StartWorker(Worker& worker, std::function<void(WorkerState&)> body);
// True while a started worker has not been stopped.
inline bool WorkerRunning(const Worker& worker) {
  return worker.state != nullptr;
}
// Sets the stop flag, waits up to timeoutMs for the body to return, and joins it; a worker that
// misses the limit is detached with its stop flag set. Returns 1 when it ended in time, 0 when
// abandoned, -1 when there was none. A worker stopping itself (from its own thread) is detached.
int StopWorker(Worker& worker, int timeoutMs);

// Work spread over a few threads whose results are used in order: make(i, worker) runs for every
// i below count on the helper threads (worker 0 .. threads - 1, each i once, in blocks of block
// items), and take(i) runs on the calling thread for i = 0, 1, 2, ... in turn, each after make(i)
// has returned. make never runs more than blocksAhead blocks ahead of take, so a result can live
// in slot i % (block * blocksAhead) of a buffer that large. make must not throw and must be safe to
// run for different items at once; take may throw (the helpers are joined first). With threads 0,
// or when no thread can be started, make(i, 0) and take(i) alternate on the calling thread.
void RunInOrder(size_t count, int threads, size_t block, size_t blocksAhead,
                const std::function<void(size_t, int)>& make,
                const std::function<void(size_t)>& take);

// Priority levels of the player's settings byte: bits 0-1 the process class (1 high, 2 real-time,
// 3 idle), bits 2-3 the output writer thread, bits 4-5 the decode thread (1 above normal,
// 2 highest). Levels the user may not take are skipped silently.
void ApplyProcessPriority(int priorities);
enum ThreadRole { THREAD_WRITER = 2, THREAD_DECODE = 4 };
void ApplyCurrentThreadPriority(int priorities, ThreadRole role);
// The same levels for the writer and decode threads that are running now (the last thread of each
// role that called ApplyCurrentThreadPriority, while it runs under the same name).
void ApplyRunningThreadPriorities(int priorities);

// A thread of its own priority level: 0 lowest, 1 below normal, 2 normal, 3 above normal,
// 4 highest, relative to the process (best effort, like the others).
void ApplyCurrentThreadLevel(int level);

// Names the calling thread (at most 15 characters show) for tools such as top and the benchmark.
void SetCurrentThreadName(const char* name);

void SleepMs(int ms);

// An event a thread sleeps on until another sets it: Set from any thread; Wait returns at once
// when the event was set since the last Wait (clearing it), else when it is set or after ms.
class WakeEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      set_ = true;
    }
    cv_.notify_all();
  }
  // Forgets a Set that no Wait has taken yet.
  void Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    set_ = false;
  }
  // True when the event was set, false when the time ran out.
  bool Wait(int ms) {
    std::unique_lock<std::mutex> lock(lock_);
    const bool set = cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
    set_ = false;
    return set;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Milliseconds of a steady process clock.
int64_t ClockMs();

}  // namespace plovex
