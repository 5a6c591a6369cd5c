// Exit status 0 when the c given as two arguments passes the boundedness test,
// 1 when it fails, 2 when an argument cannot be read. For the process tests.
#include "julia/bounded.h"
#include "tests/support/read_c.h"

int main(int argc, char** argv) {
  double re, im;
  if (!ReadC(argc, argv, re, im)) return 2;
  return IsBounded(Real48(re), Real48(im)) ? 0 : 1;
}
