// Which vector instructions the processor has.
#include "pictures/lanes.h"

bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}
