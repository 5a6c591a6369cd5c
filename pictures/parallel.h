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
#include <thread>
#include <vector>

// The processors this process may run on (its affinity mask), at least 1.
int AvailableThreads();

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
  std::vector<std::thread> others;
  others.reserve(static_cast<std::size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) others.emplace_back(work);
  work();
  for (std::thread& other : others) other.join();
}
