#include "render/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The signals whose default action ends the process and that can come while it writes.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

constexpr char kPattern[] = ".cgajulia-XXXXXX";

// The handler reads these, so the name lives in a fixed buffer, never on the heap.
char temporary_name[4096];
std::atomic<bool> temporary_named{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

void RemoveAndEnd(int signal_number) {
  if (temporary_named.load()) unlink(temporary_name);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked until the handler returns, then delivered with its default action,
  // so the exit status shows the signal.
  raise(signal_number);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

// Signals the user has ignored (nohup, a background job's SIGINT) stay ignored,
// and a handler someone else installed stays theirs.
void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  action.sa_mask = EndingSignals();
  for (int s : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        !(old.sa_flags & SA_SIGINFO)) {
      sigaction(s, &action, nullptr);
    }
  }
}

// Holds the ending signals off while the name and the file disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() {
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = saved;
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

int CreateTemporary(const std::string& folder) {
  InstallHandlersOnce();
  if (folder.size() + sizeof kPattern > sizeof temporary_name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsHeld held;
  temporary_named.store(false);
  std::memcpy(temporary_name, folder.data(), folder.size());
  std::memcpy(temporary_name + folder.size(), kPattern, sizeof kPattern);
  int fd = mkostemp(temporary_name, O_CLOEXEC);
  if (fd >= 0) temporary_named.store(true);
  return fd;
}

bool RenameTemporary(const std::string& target) {
  SignalsHeld held;
  if (!temporary_named.load()) {
    errno = ENOENT;
    return false;
  }
  if (rename(temporary_name, target.c_str()) != 0) return false;
  temporary_named.store(false);
  return true;
}

void RemoveTemporary() {
  SignalsHeld held;
  if (temporary_named.load()) unlink(temporary_name);
  temporary_named.store(false);
}
