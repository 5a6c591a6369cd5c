// Preloaded into the program by the terminal tests: a sleep of exactly
// CGAJULIA_TEST_HELD_PAUSE_MS milliseconds first waits (up to a minute) until
// a key is waiting on standard input, then sleeps as asked. So a key the test
// types "during" such a pause arrives during it however loaded the machine is.
// Nothing is read; every other sleep is left alone.
#include <dlfcn.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr int kLongestHoldMs = 60000;

bool Held(const timespec* asked) {
  const char* held_ms = std::getenv("CGAJULIA_TEST_HELD_PAUSE_MS");
  if (!held_ms || !asked) return false;
  long long ms = std::atoll(held_ms);
  return asked->tv_sec == ms / 1000 && asked->tv_nsec == (ms % 1000) * 1000000;
}

void WaitForAKey() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  poll(&input, 1, kLongestHoldMs);
}

}  // namespace

extern "C" int nanosleep(const timespec* asked, timespec* left) {
  using NanoSleep = int (*)(const timespec*, timespec*);
  static auto real = reinterpret_cast<NanoSleep>(dlsym(RTLD_NEXT, "nanosleep"));
  if (Held(asked)) WaitForAKey();
  return real(asked, left);
}
