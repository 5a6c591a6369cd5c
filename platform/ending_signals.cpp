// The ending signals' handlers, and the undoing that runs before them.
#include "platform/ending_signals.h"

#include <array>
#include <atomic>
#include <cerrno>

namespace {

// Every signal whose default action ends the process but those of the real-time
// range, which EndingSignals adds; SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Written outside any handler, read inside one.
constexpr std::size_t kMostUndoings = 4;
std::array<std::atomic<void (*)()>, kMostUndoings> undoings{};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "a handler reads the undoings");

}  // namespace

std::vector<int> EndingSignals() {
  std::vector<int> signals(std::begin(kEndingSignals), std::end(kEndingSignals));
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals()) sigaddset(&set, s);
  return set;
}

void AddUndoing(void (*undo)()) {
  for (auto& slot : undoings) {
    void (*expected)() = nullptr;
    if (slot.load() == undo || slot.compare_exchange_strong(expected, undo)) return;
  }
}

void UndoAndEnd(int signal_number) {
  int saved = errno;
  for (auto& slot : undoings) {
    if (void (*undo)() = slot.load()) undo();
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked until the handler returns, then delivered with its default
  // action, so that the exit status shows the signal.
  raise(signal_number);
  errno = saved;
}

void CatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = UndoAndEnd;
  action.sa_mask = EndingSignalSet();
  for (int s : EndingSignals()) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
        old.sa_handler == SIG_DFL) {
      sigaction(s, &action, nullptr);
    }
  }
}
