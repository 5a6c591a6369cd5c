// The kept threads and the tasks shared out among them.
#include "pictures/parallel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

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

using parallel_detail::Call;

namespace {

std::atomic<void (*)()> arrival_hook{nullptr};

}  // namespace

void SetArrivalHookForTests(void (*hook)()) {
  arrival_hook.store(hook);
}

pthread_key_t parallel_detail::NewScratchKey(void (*destroy)(void*)) {
  pthread_key_t key;
  // The keys are few (one a type of scratch), and the system's at least 128.
  if (pthread_key_create(&key, destroy) != 0) throw std::bad_alloc();
  return key;
}

#ifdef __EMSCRIPTEN__

// The page's build has no threads: every round is its caller's.
bool StartKeptThread(std::function<void()>, std::function<void()>) {
  return false;
}

void parallel_detail::RunErased(int count, int, Call call, const void* task) {
  for (int i = 0; i < count; ++i) call(task, i);
}

#else

namespace {

constexpr auto kSpin = std::chrono::microseconds(50);

// Rounds follow one another closely while a picture is drawn, so a thread
// that waits for one looks for 50 microseconds before it sleeps: a wake-up
// through the system costs more than a short round.
template <typename Ready>
bool SpinUntil(const Ready& ready) {
  auto until = std::chrono::steady_clock::now() + kSpin;
  for (int looks = 0; !ready(); ++looks) {
    if ((looks & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // the processor's hint for a loop that waits
#endif
  }
  return true;
}

// One round of tasks, each claimed by whichever thread comes for it first and
// over once every task has finished. The caller and each thread that comes to
// help own it together, so a thread that comes late, the round over and its
// caller gone, still finds it: every task taken, it leaves without calling the
// task, which may be gone too.
class Round {
 public:
  Round(int count, int helpers, Call call, const void* task)
      : call_(call), task_(task), count_(count), seats_(helpers) {}

  // True when one more thread may help: there are tasks to take and a seat.
  bool TakeSeat() { return !AllTaken() && seats_.fetch_sub(1, std::memory_order_relaxed) > 0; }

  // Runs tasks that no thread has taken until none is left.
  void Help() {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
      int ended = 1;
      try {
        call_(task_, i);
      } catch (...) {
        {
          std::lock_guard<std::mutex> hold(mutex_);
          if (!failure_) failure_ = std::current_exception();
        }
        // The tasks not yet taken are not started, and count as ended.
        int untaken = next_.exchange(count_);
        if (untaken < count_) ended += count_ - untaken;
      }
      Ended(ended);
    }
  }

  // Returns once every task has finished, with the first failure.
  std::exception_ptr Wait() {
    auto over = [this] { return ended_.load(std::memory_order_acquire) == count_; };
    std::unique_lock<std::mutex> hold(mutex_, std::defer_lock);
    if (!SpinUntil(over)) {
      hold.lock();
      over_.wait(hold, over);
    } else {
      hold.lock();
    }
    return failure_;
  }

 private:
  bool AllTaken() const { return next_.load(std::memory_order_relaxed) >= count_; }

  void Ended(int tasks) {
    if (ended_.fetch_add(tasks, std::memory_order_acq_rel) + tasks == count_) {
      std::lock_guard<std::mutex> hold(mutex_);
      over_.notify_all();
    }
  }

  const Call call_;
  const void* const task_;
  const int count_;
  std::atomic<int> seats_;     // helpers it may take yet
  std::atomic<int> next_{0};   // the next task to take; count_ and beyond when all are
  std::atomic<int> ended_{0};  // tasks finished, or never to start
  std::mutex mutex_;
  std::condition_variable over_;
  std::exception_ptr failure_;
};

// The threads kept between jobs and rounds, made as they are first needed and
// never ended: they end with the process. The newest round is offered to them
// all; a thread that has finished with one looks for the next for a moment,
// then sleeps on its own condition, to be woken for a round or for a job of
// its own. No lock is held longer than it takes to copy the round's pointer
// or to wake a thread, so that one the system stops while it holds one holds
// up the others as little as may be.
class KeptThreads {
 public:
  static KeptThreads& Shared() {
    static KeptThreads* const kept = new KeptThreads;
    return *kept;
  }

  bool Start(std::function<void()> job, std::function<void()> ended) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (Kept* kept = asleep_) {
        asleep_ = kept->NextAsleep;
        --serving_;
        kept->Job = std::move(job);
        kept->Ended = std::move(ended);
        Wake(*kept);
        return true;
      }
    }
    return StartThread(std::move(job), std::move(ended));
  }

  // Offers the round to the threads: those asleep are woken, up to as many as
  // it may take, and new ones made while fewer than that serve the rounds at all.
  void Open(const std::shared_ptr<Round>& round, int helpers) {
    std::shared_ptr<Round> last;  // let go of outside the lock
    {
      std::lock_guard<std::mutex> hold(offer_mutex_);
      last = std::exchange(offered_, round);
    }
    offers_.fetch_add(1, std::memory_order_release);
    int lacking;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (int woken = 0; woken < helpers && asleep_; ++woken) {
        Kept* kept = asleep_;
        asleep_ = kept->NextAsleep;
        Wake(*kept);
      }
      lacking = std::max(0, helpers - serving_);
      serving_ += lacking;
    }
    for (; lacking > 0; --lacking) {
      if (!StartThread(nullptr, nullptr)) break;  // those there are share the rounds
    }
    if (lacking > 0) {
      std::lock_guard<std::mutex> hold(mutex_);
      serving_ -= lacking;
    }
  }

 private:
  struct Kept {
    std::condition_variable Woken;
    bool Called = false;
    std::function<void()> Job, Ended;
    // The next of those asleep: going to sleep takes no memory.
    Kept* NextAsleep = nullptr;
  };

  // Under the mutex.
  static void Wake(Kept& kept) {
    kept.Called = true;
    kept.Woken.notify_one();
  }

  bool StartThread(std::function<void()> job, std::function<void()> ended) {
    try {
      auto kept = std::make_unique<Kept>();
      kept->Job = std::move(job);
      kept->Ended = std::move(ended);
      std::thread([this, k = kept.get()] { Serve(*k); }).detach();
      kept.release();  // the thread's own, for as long as the process runs
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Runs the job the thread was given, if any.
  void RunJob(Kept& kept) {
    std::function<void()> job, ended;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      job = std::move(kept.Job);
      ended = std::move(kept.Ended);
      kept.Job = nullptr;
      kept.Ended = nullptr;
    }
    if (!job) return;
    job();
    job = nullptr;  // what it holds goes before the end is told
    std::lock_guard<std::mutex> hold(mutex_);
    ++serving_;
    if (ended) ended();
  }

  void Serve(Kept& kept) {
    RunJob(kept);
    for (;;) {
      uint64_t seen = offers_.load(std::memory_order_acquire);
      std::shared_ptr<Round> round = Offered();
      if (round && round->TakeSeat()) {
        if (void (*hook)() = arrival_hook.load()) hook();
        round->Help();
        continue;
      }
      round = nullptr;
      if (SpinUntil([&] { return offers_.load(std::memory_order_acquire) != seen; })) continue;
      std::unique_lock<std::mutex> hold(mutex_);
      // An offer made since the look either shows here or finds the thread asleep.
      if (offers_.load() != seen) continue;
      kept.Called = false;
      kept.NextAsleep = asleep_;
      asleep_ = &kept;
      kept.Woken.wait(hold, [&] { return kept.Called; });
      hold.unlock();
      RunJob(kept);
    }
  }

  std::shared_ptr<Round> Offered() {
    std::lock_guard<std::mutex> hold(offer_mutex_);
    return offered_;
  }

  std::mutex offer_mutex_;           // held only to read or write offered_
  std::shared_ptr<Round> offered_;   // the newest round
  std::atomic<uint64_t> offers_{0};  // goes up with each round offered
  std::mutex mutex_;
  Kept* asleep_ = nullptr;  // waiting to be woken, the last to sleep first
  int serving_ = 0;         // threads serving the rounds: all but those on jobs
};

}  // namespace

bool StartKeptThread(std::function<void()> job, std::function<void()> ended) {
  return KeptThreads::Shared().Start(std::move(job), std::move(ended));
}

void parallel_detail::RunErased(int count, int threads, Call call, const void* task) {
  int helpers = std::min(threads, count) - 1;
  auto round = std::make_shared<Round>(count, helpers, call, task);
  KeptThreads::Shared().Open(round, helpers);
  round->Help();
  if (std::exception_ptr failure = round->Wait()) std::rethrow_exception(failure);
}

#endif
