// cgajulia's entry point: the main sequence, once.
#include "control/main_sequence.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  TakeCommandLine(argc, argv);
  RunMainSequence();
}
