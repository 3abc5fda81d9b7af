// The platform's worker threads and the periodic (multimedia) timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/periodic_timer.h"
#include "platform/threads.h"

namespace plovex {
namespace {

// StopWorker's result tells three cases apart: 1 when the thread ended within the timeout, 0 when
// the wait ran out and the thread was left to itself, and -1 when there was no running worker to
// stop.
TEST(Worker, StopsInTimeOrIsAbandonedWithItsStateAlive) {
  Worker quick;
  ASSERT_TRUE(StartWorker(quick, [](WorkerState& self) {
    while (!self.stop.load()) SleepMs(1);
  }));
  EXPECT_EQ(StopWorker(quick, 2000), 1);
  EXPECT_FALSE(WorkerRunning(quick));
  EXPECT_EQ(StopWorker(quick, 10), -1);

  // The abandoned thread writes here through a reference, so the variable has to stay in scope
  // until that write; the polling loop below waits for it.
  std::atomic<int> sawStop{0};
  Worker slow;
  ASSERT_TRUE(StartWorker(slow, [&sawStop](WorkerState& self) {
    SleepMs(300);
    sawStop = self.stop.load();  // the state outlives the abandoning StopWorker
  }));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(StopWorker(slow, 50), 0);
  // The bound lies between the 50 ms timeout and the body's 300 ms sleep, so it fails if
  // StopWorker waits for the thread to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  for (int i = 0; i < 100 && !sawStop.load(); ++i) SleepMs(10);
  EXPECT_EQ(sawStop.load(), 1);
}

TEST(PeriodicTimer, TicksEveryPeriodUntilStopped) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer;
  ASSERT_TRUE(StartPeriodicTimer(timer, 13, [&] { ticks++; }));
  EXPECT_TRUE(PeriodicTimerRunning(timer));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  StopPeriodicTimer(timer);
  const int n = ticks.load();
  EXPECT_GE(n, 15);  // about 30 at 13 ms; a loaded machine may lose some
  // 400 ms hold 30 whole periods of 13 ms, which leaves room for two more ticks if the sleep
  // overruns.
  EXPECT_LE(n, 32);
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

}  // namespace
}  // namespace plovex
