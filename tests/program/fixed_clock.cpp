// Preloaded into the program by the process tests: the time of day stands
// still at CGAJULIA_TEST_CLOCK_NS nanoseconds after the epoch, so the generator
// gets a known seed and the picture can be compared exactly. Every other clock
// runs as usual.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  using ClockGetTime = int (*)(clockid_t, timespec*);
  static auto real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
  const char* fixed = std::getenv("CGAJULIA_TEST_CLOCK_NS");
  if (clock != CLOCK_REALTIME || !fixed) return real(clock, time);
  long long ns = std::atoll(fixed);
  time->tv_sec = static_cast<time_t>(ns / 1000000000);
  time->tv_nsec = static_cast<long>(ns % 1000000000);
  return 0;
}
