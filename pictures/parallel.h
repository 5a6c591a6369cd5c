// Work shared out among threads so that the result never depends on how many
// there are: the caller cuts the work into a fixed list of tasks, each writing
// only what is its own (or merging in a fixed order afterwards), and the
// tasks are handed to the threads as they come free.
//
//   int threads = AvailableThreads();            // or the user's --threads
//   RunTasks(rows, threads, [&](int row) { ... });  // returns when all are done
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The processors this process may run on (its affinity mask), at least 1.
int AvailableThreads();

// Runs job on a thread of the process's own: one kept from earlier work,
// waiting, or else a new one, kept in turn once job returns. Kept threads keep
// their thread_local buffers and their memory warm, so that one round of
// tasks after another (a picture's parts, then its file) costs wake-ups
// rather than new threads. ended (when given) is called once the thread is
// waiting again, job and what it held gone; it must not start a kept thread.
// False when no thread could be had.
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

// Runs task(0) .. task(count - 1), each once, on up to `threads` threads (the
// caller's among them), and returns when all have finished.
template <typename Task>
void RunTasks(int count, int threads, const Task& task) {
  int workers = std::max(1, std::min(threads, count));
  if (workers == 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < count; i = next++) task(i);
  };
  EndCount ends;
  int started = 0;
  for (int w = 1; w < workers; ++w) {
    if (!StartKeptThread(work, [&] { ends.End(); })) {
      break;  // short of memory for another stack: the ones started share the tasks
    }
    ++started;
  }
  try {
    work();
  } catch (...) {
    next = count;           // the other threads start no more tasks,
    ends.WaitFor(started);  // and their tasks end before those they use do
    throw;
  }
  ends.WaitFor(started);
}

// Threads kept for one picture's many short rounds of tasks, so that a round
// costs a wake-up rather than starting threads:
//
//   TaskPool pool(threads);
//   pool.Run(count, [&](int i) { ... });  // returns when all count are done
//
// A task that throws ends its round early; Run throws the first exception.
class TaskPool {
 public:
  // The caller's thread is one of them; the others start with the first round
  // that has more than one task, so a picture that needs none costs none.
  explicit TaskPool(int threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  int Threads() const { return threads_; }

  template <typename Task>
  void Run(int count, const Task& task) {
    if (threads_ <= 1 || count <= 1) {
      for (int i = 0; i < count; ++i) task(i);
      return;
    }
    RunErased(
        count, [](const void* t, int i) { (*static_cast<const Task*>(t))(i); }, &task);
  }

 private:
  using Call = void (*)(const void* task, int i);
  void RunErased(int count, Call call, const void* task);
  void Work();
  void Claim();
  static bool SpinUntil(const std::function<bool()>& ready);

  int threads_;
  int workers_ = 0;  // kept threads serving the rounds
  bool started_ = false;
  EndCount ended_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  // Goes up for each Run, under the mutex; workers wait for the next.
  std::atomic<uint64_t> round_{0};
  std::atomic<bool> closing_{false};
  std::atomic<int> busy_{0};  // workers still in this round
  Call call_ = nullptr;
  const void* task_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::exception_ptr failure_;
};
