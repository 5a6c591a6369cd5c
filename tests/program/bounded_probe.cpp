// Exit status 0 when the c given as two arguments passes the boundedness test,
// 1 when it fails, 2 when an argument cannot be read. For the process tests.
#include "control/parse_parameter.h"
#include "julia/bounded.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long re_error = 0, im_error = 0;
  double re = ParseParameter(argv[1], re_error);
  double im = ParseParameter(argv[2], im_error);
  if (re_error != 0 || im_error != 0) return 2;
  return IsBounded(Real48(re), Real48(im)) ? 0 : 1;
}
