// Work shared out among threads so that the result never depends on how many
// there are: the caller cuts the work into a fixed list of tasks, each writing
// only what is its own (or merging in a fixed order afterwards), and the
// tasks are handed to the threads as they come free.
//
//   int threads = AvailableThreads();            // or the user's --threads
//   RunTasks(rows, threads, [&](int row) { ... });  // returns when all are done
#pragma once

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

// The processors this process may run on (its affinity mask), at least 1.
int AvailableThreads();

// Runs job (which must not throw) on a thread of the process's own: one kept
// from earlier work, waiting, or else a new one, kept in turn once job
// returns. Kept threads keep their scratch buffers and their memory warm,
// so that one round of tasks after another (a picture's parts, then its file)
// costs wake-ups rather than new threads. ended (when given) is called once
// the thread is free again, job and what it held gone; it must not start a
// kept thread. False when no thread could be had.
bool StartKeptThread(std::function<void()> job, std::function<void()> ended = nullptr);

// Counts jobs that have ended, for the one that waits for them all.
class EndCount {
 public:
  void End() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (++ended_ == expected_) all_.notify_one();
  }
  // Returns once `jobs` have ended.
  void WaitFor(int jobs) {
    std::unique_lock<std::mutex> hold(mutex_);
    expected_ = jobs;
    all_.wait(hold, [&] { return ended_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int ended_ = 0;
  int expected_ = -1;
};

namespace parallel_detail {
using Call = void (*)(const void* task, int i);
void RunErased(int count, int threads, Call call, const void* task);
// A key for each thread's own pointer, destroy called on it as the thread ends.
pthread_key_t NewScratchKey(void (*destroy)(void*));
}  // namespace parallel_detail

// The calling thread's own T, made on the thread's first call and kept until
// the thread ends: the buffers a thread's tasks keep from one to the next, one
// T a thread for each type T. A thread_local with a destructor would have the
// C library take memory on the thread's first use, and end the process where
// there is none; this throws std::bad_alloc, as any allocation does.
template <typename T>
T& ThreadScratch() {
  static const pthread_key_t key =
      parallel_detail::NewScratchKey([](void* made) { delete static_cast<T*>(made); });
  if (void* made = pthread_getspecific(key)) return *static_cast<T*>(made);
  auto made = std::make_unique<T>();
  if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
  return *made.release();
}

// Runs task(0) .. task(count - 1), each once, on up to `threads` threads (the
// caller's among them), and returns when all have finished. The kept threads
// that are free take tasks as they come; the caller takes every task that no
// other thread has, so the round never waits for a thread that has not started
// on it (one the system has not run yet, or one busy with other work). A task
// that throws ends its round early: the tasks not yet started are not, and the
// first exception is thrown once those that had started have finished.
template <typename Task>
void RunTasks(int count, int threads, const Task& task) {
  if (std::min(threads, count) <= 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  parallel_detail::RunErased(
      count, threads, [](const void* t, int i) { (*static_cast<const Task*>(t))(i); }, &task);
}

// One picture's many short rounds of tasks, each on up to `threads` threads:
//
//   TaskPool pool(threads);
//   pool.Run(count, [&](int i) { ... });  // returns when all count are done
//
// The kept threads serve the rounds, and a thread that has finished one looks
// for the next for a moment before it sleeps, so a round costs a look rather
// than a wake-up; a picture that needs none costs none.
class TaskPool {
 public:
  explicit TaskPool(int threads) : threads_(std::max(1, threads)) {}

  int Threads() const { return threads_; }

  template <typename Task>
  void Run(int count, const Task& task) {
    RunTasks(count, threads_, task);
  }

 private:
  int threads_;
};

// For tests: called on a kept thread as it comes to a round, before it takes
// any of its tasks; none when null (as it starts).
void SetArrivalHookForTests(void (*hook)());
