// How far this machine lets work like the complete mode's fill go faster on
// more threads: the same count of random look-then-set operations on one
// shared bitmap of the fill's size (its lit cells and marks), done by one
// thread and then shared out among N (half the looks find the bit set), beside the same count of arithmetic
// that touches no memory. Prints one line of JSON: the seconds of each, on
// one thread and on N (the median of several runs, timed from a start that
// all the threads wait for, so starting them is not counted).
//
//   memory_scaling N
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBitmapBytes = std::size_t{6} << 20;
constexpr long kOperations = 8'000'000;
constexpr long kRoots = 40'000'000;
constexpr int kRuns = 5;

// A look at a random word, and a locked set of its bit when it was clear, as
// a cell is lit or a mark made.
long LookAndSet(std::vector<std::atomic<uint64_t>>& words, long count, uint64_t seed) {
  uint64_t x = seed * 0x9e3779b97f4a7c15u + 1;
  long found = 0;
  for (long i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::atomic<uint64_t>& word = words[(x >> 8) % words.size()];
    uint64_t bit = uint64_t{1} << (x & 63);
    if ((word.load(std::memory_order_relaxed) & bit) == 0) {
      word.fetch_or(bit, std::memory_order_relaxed);
    } else {
      ++found;
    }
  }
  return found;
}

// Square roots one after another, as the preimages' arithmetic, in registers.
double Roots(long count, double start) {
  double x = start;
  for (long i = 0; i < count; ++i) x = std::sqrt(x + 1.5);
  return x;
}

// Seconds for `threads` threads to do job(share, t) each, from a common start.
template <typename Job>
double Timed(int threads, const Job& job) {
  std::barrier start(threads + 1);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      start.arrive_and_wait();
      job(t);
    });
  }
  start.arrive_and_wait();
  auto began = std::chrono::steady_clock::now();
  for (std::thread& thread : running) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int threads = argc > 1 ? std::atoi(argv[1]) : 0;
  if (threads < 1) {
    std::fprintf(stderr, "usage: memory_scaling THREADS\n");
    return 2;
  }
  std::vector<std::atomic<uint64_t>> words(kBitmapBytes / sizeof(uint64_t));
  std::atomic<double> sink{0};
  std::vector<double> memory_one, memory_all, roots_one, roots_all;
  for (int run = 0; run < kRuns; ++run) {
    for (int shared : {1, threads}) {
      // Half the bits set, so that half the looks end in a set, as about half
      // a fill's candidates make their marks.
      for (std::atomic<uint64_t>& word : words) {
        word.store(0x5555555555555555u, std::memory_order_relaxed);
      }
      double memory = Timed(shared, [&](int t) {
        sink.store(static_cast<double>(
            LookAndSet(words, kOperations / shared, static_cast<uint64_t>(run * 1000 + t))));
      });
      double roots = Timed(shared, [&](int t) { sink.store(Roots(kRoots / shared, t)); });
      (shared == 1 ? memory_one : memory_all).push_back(memory);
      (shared == 1 ? roots_one : roots_all).push_back(roots);
    }
  }
  std::printf(
      "{\"threads\": %d, \"memory_one\": %.6f, \"memory_all\": %.6f, \"roots_one\": %.6f, "
      "\"roots_all\": %.6f}\n",
      threads, Median(memory_one), Median(memory_all), Median(roots_one), Median(roots_all));
  return sink.load() < 0 ? 1 : 0;
}
