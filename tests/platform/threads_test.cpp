// The platform's worker threads and the periodic (multimedia) timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/fault_guard.h"
#include "platform/periodic_timer.h"
#include "tests/platform/periodic_timer_probes.h"
#include "platform/threads.h"

namespace plovex {
namespace {

TEST(Worker, StopsInTimeOrIsAbandonedWithItsStateAlive) {
  Worker quick;
  ASSERT_TRUE(StartWorker(quick, [](WorkerState& self) {
    while (!self.stop.load()) SleepMs(1);
  }));
  EXPECT_EQ(StopWorker(quick, 2000), 1);
  EXPECT_FALSE(WorkerRunning(quick));
  EXPECT_EQ(StopWorker(quick, 10), -1);

  // A worker that stays busy until the test lets it go (or 10 s have passed): StopWorker must
  // give up on it at its limit instead of waiting for it.
  std::atomic<int> release{0};
  std::atomic<int> sawStop{0};
  Worker slow;
  ASSERT_TRUE(StartWorker(slow, [&sawStop, &release](WorkerState& self) {
    for (int i = 0; i < 10000 && !release.load(); ++i) SleepMs(1);
    sawStop = self.stop.load();  // the state outlives the abandoning StopWorker
  }));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(StopWorker(slow, 50), 0);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_LT(waited, std::chrono::milliseconds(5000)) << "it waited for the worker";
  release = 1;
  for (int i = 0; i < 3000 && !sawStop.load(); ++i) SleepMs(10);
  EXPECT_EQ(sawStop.load(), 1);
}

// Items made on helper threads are taken in order, each after it was made, with the makers never
// more than the window ahead; a take that throws leaves no helper running.
TEST(RunInOrder, TakesEveryItemInOrderWithinTheWindow) {
  for (const int threads : {0, 1, 4}) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
      constexpr size_t BLOCK = 8, AHEAD = 3;
      std::vector<size_t> slots(BLOCK * AHEAD, ~size_t{0});
      std::atomic<size_t> taken{0};
      std::atomic<bool> tooFarAhead{false}, badWorker{false};
      std::vector<size_t> seen;
      RunInOrder(
          count, threads, BLOCK, AHEAD,
          [&](size_t i, int worker) {
            if (i >= taken.load() + BLOCK * AHEAD) tooFarAhead = true;
            if (worker < 0 || worker >= std::max(threads, 1)) badWorker = true;
            slots[i % slots.size()] = i * 3;
          },
          [&](size_t i) {
            seen.push_back(slots[i % slots.size()] / 3);
            taken = i + 1;
          });
      std::vector<size_t> expected(count);
      for (size_t i = 0; i < count; ++i) expected[i] = i;
      EXPECT_EQ(seen, expected) << threads << " threads, " << count << " items";
      EXPECT_FALSE(tooFarAhead);
      EXPECT_FALSE(badWorker);
    }
  }
  std::atomic<size_t> made{0};
  EXPECT_THROW(RunInOrder(
                   10000, 4, 16, 2, [&](size_t, int) { ++made; },
                   [](size_t i) {
                     if (i == 40) throw std::runtime_error("stop");
                   }),
               std::runtime_error);
  EXPECT_LE(made.load(), size_t{4 * 16});  // the two taken blocks, the one in hand and one more
}

// A change of the priorities reaches a decode thread that already runs, and no thread that took
// its id or left it.
TEST(Priorities, ReachTheRunningThreadOfEachRole) {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread decode([&] {
    SetCurrentThreadName("plovex-decode");
    ApplyCurrentThreadPriority(0, THREAD_DECODE);
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load()));
  const int own = getpriority(PRIO_PROCESS, 0);
  // Idle class: every thread of the roles goes to niceness 19 (raising it needs no rights).
  ApplyRunningThreadPriorities(3);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load())), 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own);  // the caller is not a role's thread
  EXPECT_NE(before, 19);
  done = true;
  decode.join();
  ApplyRunningThreadPriorities(3);  // the thread is gone: nothing to reach, nothing breaks
}

TEST(PeriodicTimer, TicksEveryPeriodUntilStopped) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartPeriodicTimer(timer, 13, [&] { ticks++; }));
  EXPECT_TRUE(PeriodicTimerRunning(timer));
  // It keeps ticking (the wait is only a safety net: a loaded machine may lose ticks) ...
  for (int i = 0; i < 2000 && ticks.load() < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  StopPeriodicTimer(timer);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  const int n = ticks.load();
  EXPECT_GE(n, 20);
  // ... and never faster than its period.
  EXPECT_LE(n, elapsed / std::chrono::milliseconds(13) + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks.load(), n) << "no tick after stopping";
  StopPeriodicTimer(timer);  // stopping twice is harmless
}

TEST(PeriodicTimer, SlowTickSkipsRatherThanQueues) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer;
  ASSERT_TRUE(StartPeriodicTimer(timer, 10, [&] {
    ticks++;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  StopPeriodicTimer(timer);
  EXPECT_LE(ticks.load(), 4);
}

TEST(PeriodicTimer, APacedTickSetsTheNextWaitAndAnIdleOneSleepsUntilWoken) {
  std::atomic<int> ticks{0};
  std::atomic<bool> idle{false};
  PeriodicTimer timer;
  ASSERT_TRUE(StartPacedTimer(timer, 5, [&] {
    ticks++;
    return idle.load() ? PERIODIC_TIMER_IDLE : 5;
  }));
  for (int i = 0; i < 2000 && ticks.load() < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(ticks.load(), 5);
  // A tick already running may have read the flag before it was set; the one after it is idle.
  const int before = ticks.load();
  idle = true;
  for (int i = 0; i < 2000 && ticks.load() < before + 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int asleep = ticks.load();
  EXPECT_LE(asleep, before + 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ticks.load(), asleep) << "an idle timer does not wake by itself";
  idle = false;
  WakePeriodicTimer(timer);
  for (int i = 0; i < 2000 && ticks.load() < asleep + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(ticks.load(), asleep + 3) << "woken, it ticks on at its pace";
  StopPeriodicTimer(timer);
  WakePeriodicTimer(timer);  // harmless on a stopped timer
}

TEST(FaultGuard, ReadPastAShrunkMappingReturnsInsteadOfEndingTheProcess) {
  char name[] = "/tmp/plovex-guard-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_EQ(ftruncate(fd, 3 * page), 0);
  void* view = mmap(nullptr, 3 * page, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(view, MAP_FAILED);
  ASSERT_EQ(ftruncate(fd, page), 0);
  struct Read {
    const volatile uint8_t* at;
    int value = -1;
  } read{static_cast<const uint8_t*>(view) + 2 * page};
  auto body = [](void* c) {
    auto* r = static_cast<Read*>(c);
    r->value = *r->at;
  };
  EXPECT_EQ(CallGuarded(body, &read, FAULT_BUS), SIGBUS);
  EXPECT_EQ(read.value, -1);
  read.at = static_cast<const uint8_t*>(view);
  EXPECT_EQ(CallGuarded(body, &read, FAULT_BUS), 0) << "the guard is ready again";
  EXPECT_EQ(read.value, 0);
  munmap(view, 3 * page);
  close(fd);
  unlink(name);
}

TEST(FaultGuard, BothFormsCatchEveryFaultOnTheSameThread) {
  // The quick form saves no signal mask; a fault must still leave the thread able to catch the
  // next one (a plug-in that faults in each of its calls).
  using Guard = int (*)(void (*)(void*), void*, int);
  const Guard forms[] = {CallGuarded, CallGuardedQuick};
  // A page that may not be touched: a bad access no sanitizer objects to before it happens.
  void* untouchable = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(untouchable, MAP_FAILED);
  std::thread([&] {
    for (Guard guarded : forms) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(guarded([](void* page) { *static_cast<volatile int*>(page) = 1; }, untouchable,
                          FAULT_SEGV),
                  SIGSEGV);
      }
      int calls = 0;
      EXPECT_EQ(guarded([](void* c) { ++*static_cast<int*>(c); }, &calls, FAULT_SEGV), 0);
      EXPECT_EQ(calls, 1);
    }
  }).join();
  munmap(untouchable, 4096);
}

}  // namespace
}  // namespace plovex
