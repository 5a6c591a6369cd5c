// Preloaded into the programs by the tests of their saves: fsync of a save's
// temporary file (named .cgajulia-...) first opens the FIFO that
// CGAJULIA_TEST_HELD_FSYNC names, which waits until the test opens it too,
// then reads it until the test closes it, and only then syncs. So whatever the
// test does between its open and its close (a signal sent, a name taken) comes
// while the file is being written, however loaded the machine is. Every other
// fsync is left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kTemporaryMark[] = "/.cgajulia-";

bool OfATemporary(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char name[PATH_MAX];
  ssize_t length = readlink(link, name, sizeof name - 1);
  if (length <= 0) return false;
  name[length] = '\0';
  const char* last = std::strrchr(name, '/');
  return last && std::strncmp(last, kTemporaryMark, sizeof kTemporaryMark - 1) == 0;
}

void HoldUntilTheTestCloses(const char* fifo_path) {
  int fifo = open(fifo_path, O_RDONLY | O_CLOEXEC);
  if (fifo < 0) return;
  char byte;
  for (;;) {
    ssize_t n = read(fifo, &byte, 1);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  close(fifo);
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* fifo_path = std::getenv("CGAJULIA_TEST_HELD_FSYNC");
  if (fifo_path && *fifo_path && OfATemporary(fd)) {
    int saved = errno;
    HoldUntilTheTestCloses(fifo_path);
    errno = saved;
  }
  return real(fd);
}
