// The process services: the command line, standard output and the ways out.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/services.h"

namespace {

int argument_count = 0;
char** arguments = nullptr;

}  // namespace

void TakeCommandLine(int argc, char** argv) {
  argument_count = argc;
  arguments = argv;
  // A reader that has gone away must not end the program with a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

int ArgumentCount() {
  return argument_count > 0 ? argument_count - 1 : 0;
}

const char* ArgumentText(int i) {
  return i >= 1 && i < argument_count ? arguments[i] : "";
}

void WriteNumberLine(long n) {
  // A reader that has gone or a closed output loses the number; say so, where
  // the user can still see it, rather than pass over it in silence.
  if (std::printf("%ld\n", n) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cgajulia: cannot write the position %ld: %s\n", n, std::strerror(errno));
    std::clearerr(stdout);
  }
}

void ExitProgram(int status) {
  CloseDisplay();
  std::exit(status);
}

void ExitWithMessage(const std::string& message) {
  CloseDisplay();
  std::fprintf(stderr, "cgajulia: %s\n", message.c_str());
  std::exit(1);
}
