// The tracer on the in-memory display for any c made of two doubles: it must
// finish, make at most 1 + 2 x lit calls, and leave the sanitizers quiet.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pictures/tracer_session.h"
#include "platform/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size != 2 * sizeof(double)) return -1;
  double re, im;
  std::memcpy(&re, data, sizeof re);
  std::memcpy(&im, data + sizeof re, sizeof im);
  TracerSession session(1);
  Scales scales = ScalesFor(DisplayAspect(), DisplayMaxY());
  session.Trace({0, 0}, scales);  // the display open, so that the count starts from here
  long before = KeyWaitingCalls();
  session.Trace({re, im}, scales);
  long calls = KeyWaitingCalls() - before;
  long lit = session.LitCount();
  if (lit < 1 || calls > 1 + 2 * lit) std::abort();
  return 0;
}
