// The process services: the command line, standard output and the ways out.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

int argument_count = 0;
char** arguments = nullptr;
bool output_was_closed = false;  // standard output holds /dev/null in its place
std::string chosen_command;

}  // namespace

void TakeCommandLine(int argc, char** argv) {
  // Descriptors 0 to 2 are open before anything opens a file: started with one
  // of them closed, the next file opened (the X connection, say) would take its
  // number, and whatever a library writes on standard error would go into it.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_was_closed = true;
    if (open("/dev/null", O_RDWR) < 0) break;
  }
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
  if (!output_was_closed && std::printf("%ld\n", n) >= 0 && std::fflush(stdout) == 0) return;
  if (output_was_closed) errno = EBADF;
  std::fprintf(stderr, "cgajulia: cannot write the position %ld: %s\n", n, std::strerror(errno));
  std::clearerr(stdout);
}

void NoteChosenParameter(const char* command) {
  chosen_command = command;
}

void ExitProgram(int status) {
  CloseDisplay();
  // After the display, so that the line lands on the terminal the user sees
  // and not on the terminal view's alternate screen.
  if (!chosen_command.empty()) {
    std::fprintf(stderr, "cgajulia: c was chosen; to draw it again: %s\n", chosen_command.c_str());
  }
  std::exit(status);
}
