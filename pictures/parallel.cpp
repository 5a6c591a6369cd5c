#include "pictures/parallel.h"

#include <chrono>
#include <functional>
#include <memory>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

int AvailableThreads() {
#ifdef __EMSCRIPTEN__
  return 1;  // the page's build has no threads
#else
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

namespace {

constexpr auto kSpin = std::chrono::microseconds(50);

// The threads kept between jobs. Each waits on its own condition for its
// next job; the list and the jobs are under one mutex. Made once and never
// ended: the waiting threads end with the process.
class KeptThreads {
 public:
  static KeptThreads& Shared() {
    static KeptThreads* const kept = new KeptThreads;
    return *kept;
  }

  bool Start(std::function<void()> job, std::function<void()> ended) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!waiting_.empty()) {
        Kept* kept = waiting_.back();
        waiting_.pop_back();
        kept->Job = std::move(job);
        kept->Ended = std::move(ended);
        kept->Woken.notify_one();
        return true;
      }
    }
    auto kept = std::make_unique<Kept>();
    kept->Job = std::move(job);
    kept->Ended = std::move(ended);
    try {
      std::thread([this, k = kept.get()] { Serve(*k); }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    kept.release();  // the thread's own, for as long as the process runs
    return true;
  }

 private:
  struct Kept {
    std::condition_variable Woken;
    std::function<void()> Job, Ended;
  };

  void Serve(Kept& kept) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      std::function<void()> job = std::move(kept.Job);
      std::function<void()> ended = std::move(kept.Ended);
      kept.Job = nullptr;
      kept.Ended = nullptr;
      hold.unlock();
      job();
      job = nullptr;  // what it holds goes before the next is waited for
      hold.lock();
      // Back in the list before the end is told, so that work that follows
      // at once finds the thread waiting.
      waiting_.push_back(&kept);
      if (ended) ended();
      ended = nullptr;
      kept.Woken.wait(hold, [&] { return kept.Job != nullptr; });
    }
  }

  std::mutex mutex_;
  std::vector<Kept*> waiting_;
};

}  // namespace

bool StartKeptThread(std::function<void()> job, std::function<void()> ended) {
  return KeptThreads::Shared().Start(std::move(job), std::move(ended));
}

TaskPool::TaskPool(int threads) : threads_(std::max(1, threads)) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    closing_ = true;
  }
  start_.notify_all();
  ended_.WaitFor(workers_);
}

void TaskPool::Claim() {
  for (int i = next_++; i < count_; i = next_++) {
    try {
      call_(task_, i);
    } catch (...) {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;  // the round's other tasks are not started
    }
  }
}

// Rounds follow one another closely while a picture is drawn, so a thread
// that has finished one looks for the next for 50 microseconds before it
// sleeps: a wake-up through the system costs more than a short round, and the
// threads are the picture's alone.
bool TaskPool::SpinUntil(const std::function<bool()>& ready) {
  auto until = std::chrono::steady_clock::now() + kSpin;
  for (int looks = 0; !ready(); ++looks) {
    if ((looks & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // the processor's hint for a loop that waits
#endif
  }
  return true;
}

void TaskPool::RunErased(int count, Call call, const void* task) {
  if (!started_) {
    started_ = true;
    for (int w = 1; w < threads_; ++w) {
      if (!StartKeptThread([this] { Work(); }, [this] { ended_.End(); })) {
        break;  // the ones started share the rounds
      }
      ++workers_;
    }
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    call_ = call;
    task_ = task;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    busy_ = workers_;
    round_.fetch_add(1, std::memory_order_release);
  }
  start_.notify_all();
  Claim();
  if (!SpinUntil([this] { return busy_.load(std::memory_order_acquire) == 0; })) {
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [this] { return busy_.load() == 0; });
  }
  std::lock_guard<std::mutex> hold(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void TaskPool::Work() {
  uint64_t seen = 0;
  for (;;) {
    if (!SpinUntil(
            [&] { return closing_.load() || round_.load(std::memory_order_acquire) != seen; })) {
      std::unique_lock<std::mutex> hold(mutex_);
      start_.wait(hold, [&] { return closing_ || round_.load() != seen; });
      if (closing_) return;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (closing_) return;
      seen = round_.load();
    }
    Claim();
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> hold(mutex_);
      done_.notify_one();
    }
  }
}
