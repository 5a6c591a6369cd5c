// The temporary file of a whole-or-nothing write, removed by an ending signal.
#include "render/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ending_signals.h"

namespace {

constexpr char kPattern[] = ".cgajulia-XXXXXX";

// The handler reads these, so the name lives in a fixed buffer, never on the heap.
char temporary_name[4096];
std::atomic<bool> temporary_named{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

// Async-signal-safe: a signal that ends the process calls it.
void RemoveOnEnding() {
  if (temporary_named.load()) unlink(temporary_name);
}

// Holds the ending signals off while the name and the file disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = EndingSignalSet();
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
  // Each time, not once: a handler that was someone else's when the last one
  // was made (a terminal's, which undoes this too) may have been given back since.
  AddUndoing(RemoveOnEnding);
  CatchEndingSignals();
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

bool MoveTemporaryToNewName(const std::string& target) {
  SignalsHeld held;
  if (!temporary_named.load()) {
    errno = ENOENT;
    return false;
  }
  if (renameat2(AT_FDCWD, temporary_name, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system that cannot rename so (some network ones) can still make a
    // second name only where there is none.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(temporary_name, target.c_str()) != 0) return false;
    unlink(temporary_name);
  }
  temporary_named.store(false);
  return true;
}

void RemoveTemporary() {
  SignalsHeld held;
  if (temporary_named.load()) unlink(temporary_name);
  temporary_named.store(false);
}
