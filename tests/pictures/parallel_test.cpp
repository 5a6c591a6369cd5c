// The work sharing every picture goes through: each task runs once, the
// threads are kept from one round to the next, several callers (and a task's
// own rounds) share them, a round never waits for a thread that has not
// started on it, and a failure on the caller's thread waits for the others
// before it is passed on.
#include "pictures/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Rounds a thread has taken tasks of: a kept thread remembers them, a new
// one starts at none (a thread's id may be reused; its thread_local store is not).
thread_local int rounds_taken = 0;

struct Ran {
  std::set<std::thread::id> threads;
  int fresh = 0;  // threads that had taken no round before this one
};

// A round of count tasks on `threads`, each task counted in runs. Every thread
// of the round takes a task before any goes on (on a loaded machine one might
// otherwise find the tasks all taken), so that each is known to the next round.
Ran Round(int count, int threads, std::vector<std::atomic<int>>& runs) {
  std::mutex mutex;
  std::condition_variable arrived;
  Ran ran;
  RunTasks(count, threads, [&](int i) {
    ++runs[static_cast<std::size_t>(i)];
    std::unique_lock<std::mutex> hold(mutex);
    if (ran.threads.insert(std::this_thread::get_id()).second && rounds_taken++ == 0) ++ran.fresh;
    arrived.notify_all();
    arrived.wait_for(hold, std::chrono::seconds(60), [&] {
      return ran.threads.size() >= static_cast<std::size_t>(threads);
    });
  });
  return ran;
}

TEST(RunTasks, KeepsItsThreadsForTheNextRound) {
  constexpr int kTasks = 64;
  std::vector<std::atomic<int>> runs(kTasks);
  Ran first = Round(kTasks, 4, runs);
  EXPECT_EQ(first.threads.size(), 4u);
  for (int round = 0; round < 5; ++round) {
    Ran again = Round(kTasks, 4, runs);
    EXPECT_EQ(again.fresh, 0) << "new threads in round " << round;
    EXPECT_EQ(again.threads.size(), 4u);
  }
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 6);
}

TEST(RunTasks, CallersAtOnceAndRoundsWithinTasksEachRunEveryTaskOnce) {
  constexpr int kCallers = 4, kRounds = 20, kTasks = 50, kInner = 8;
  std::vector<std::vector<std::atomic<int>>> runs;
  for (int c = 0; c < kCallers; ++c) runs.emplace_back(kTasks * kInner);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int r = 0; r < kRounds; ++r) {
        RunTasks(kTasks, 3, [&](int i) {
          // A task shares its own work out too.
          RunTasks(kInner, 2, [&](int j) {
            ++runs[static_cast<std::size_t>(c)][static_cast<std::size_t>(i * kInner + j)];
          });
        });
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (const auto& caller_runs : runs) {
    for (const std::atomic<int>& r : caller_runs) ASSERT_EQ(r.load(), kRounds);
  }
}

TEST(RunTasks, AFailureOnTheCallersThreadWaitsForTheOthersThenIsPassedOn) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> running{0}, ended{0}, started{0};
  auto task = [&](int) {
    ++started;
    if (std::this_thread::get_id() == caller) throw std::runtime_error("the caller's task");
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --running;
    ++ended;
  };
  EXPECT_THROW(RunTasks(400, 4, task), std::runtime_error);
  // Nothing of the round still runs once it has returned, and the rest of its
  // tasks were not started.
  EXPECT_EQ(running.load(), 0);
  EXPECT_LT(started.load(), 400);
  // The kept threads still serve later rounds.
  std::vector<std::atomic<int>> runs(16);
  Round(16, 4, runs);
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(TaskPool, RoundsRunEveryTaskOnceAndItsThreadsAreKeptAfter) {
  std::vector<std::atomic<int>> runs(100);
  std::mutex mutex;
  std::set<std::thread::id> pooled;
  {
    TaskPool pool(4);
    for (int round = 0; round < 30; ++round) {
      pool.Run(100, [&](int i) {
        ++runs[static_cast<std::size_t>(i)];
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::lock_guard<std::mutex> hold(mutex);
        pooled.insert(std::this_thread::get_id());
      });
    }
  }
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 30);
  EXPECT_GT(pooled.size(), 1u);
  // The pool's threads went back to waiting when it ended, the last to: the
  // next round takes them rather than new ones.
  std::vector<std::atomic<int>> more(64);
  Ran after = Round(64, 4, more);
  for (std::thread::id id : after.threads) EXPECT_TRUE(pooled.count(id));
}

// A kept thread held as it comes to a round, before it takes a task, as one
// that the system has not run yet (on a busy machine) would be.
struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  bool timed_out = false;
} held;

void HoldTheFirstToArrive() {
  std::unique_lock<std::mutex> hold(held.mutex);
  if (held.holding) return;
  held.holding = true;
  held.changed.notify_all();
  held.timed_out =
      !held.changed.wait_for(hold, std::chrono::seconds(60), [] { return held.released; });
}

TEST(TaskPool, ARoundNeverWaitsForAThreadThatHasNotStartedOnIt) {
  constexpr int kTasks = 64, kRounds = 20;
  std::vector<std::atomic<int>> runs(kTasks);
  SetArrivalHookForTests(HoldTheFirstToArrive);
  {
    TaskPool pool(4);
    for (int round = 0; round < kRounds; ++round) {
      pool.Run(kTasks, [&](int i) {
        ++runs[static_cast<std::size_t>(i)];
        // The first round's first task goes on once a thread is held, so
        // that the rounds go on without it.
        if (round > 0 || i > 0) return;
        std::unique_lock<std::mutex> hold(held.mutex);
        held.changed.wait_for(hold, std::chrono::seconds(60), [] { return held.holding; });
      });
    }
  }
  SetArrivalHookForTests(nullptr);
  {
    std::lock_guard<std::mutex> hold(held.mutex);
    EXPECT_TRUE(held.holding);
    EXPECT_FALSE(held.timed_out) << "the rounds waited for the held thread";
    held.released = true;
  }
  held.changed.notify_all();
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), kRounds);
}

}  // namespace
