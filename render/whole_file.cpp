// Whole-or-nothing file writes: the links a name ends in followed as opening
// it would, a temporary written, synced and renamed over the target.
#include "render/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "render/temporary_file.h"

namespace {

// The kernel's own limit on the links followed in one name.
constexpr int kMostLinks = 40;

// Follows the symbolic links that path ends in, as opening it would, to the file
// written: real is its name and, when it exists, info says what it is. A link
// that names nothing yet leads to the file it names, to be made. As the kernel's
// fs.protected_symlinks has it, a link in a sticky folder that anyone may write
// to (/tmp) is followed only when the user or the folder's owner owns it:
// another user's link there may point anywhere the user can write.
bool FollowLinks(const std::string& path, std::string& real, struct stat& info, bool& exists,
                 std::string& error) {
  real = path;
  for (int links = 0;; ++links) {
    if (lstat(real.c_str(), &info) != 0) {
      exists = false;
      if (errno == ENOENT) return true;
      error = std::strerror(errno);
      return false;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return true;
    if (links == kMostLinks) {
      error = std::strerror(ELOOP);
      return false;
    }
    std::string folder = real.substr(0, real.rfind('/') + 1);
    struct stat where {};
    if (stat(folder.empty() ? "." : folder.c_str(), &where) != 0) {
      error = std::strerror(errno);
      return false;
    }
    constexpr mode_t kSharedFolder = S_ISVTX | S_IWOTH;
    if ((where.st_mode & kSharedFolder) == kSharedFolder && info.st_uid != geteuid() &&
        info.st_uid != where.st_uid) {
      error = "the symbolic link " + real +
              " belongs to another user, in a sticky folder that anyone may write to; "
              "not following it";
      return false;
    }
    char named[PATH_MAX];
    ssize_t length = readlink(real.c_str(), named, sizeof named);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof named) {
      error = std::strerror(length < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    std::string next(named, static_cast<std::size_t>(length));
    real = next.starts_with('/') ? next : folder + next;
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  if (path == "-") {
    if (!WriteAll(STDOUT_FILENO, bytes)) {
      error = std::string("cannot write to standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  std::string real;
  struct stat target {};
  bool exists = false;
  if (!FollowLinks(path, real, target, exists, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  if (exists && S_ISDIR(target.st_mode)) {
    error = "cannot write " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(target.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written into:
    // renaming over it would put a file in its place.
    int fd = open(real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0 && WriteAll(fd, bytes);
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (!ok) error = "cannot write " + path + ": " + std::strerror(saved);
    return ok;
  }
  int fd = CreateTemporary(real.substr(0, real.rfind('/') + 1));
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The temporary is private; the picture gets the permissions of the file it
  // replaces, or the usual ones.
  mode_t mode = target.st_mode & 0777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && RenameTemporary(real)) return true;
  if (ok) saved = errno;
  RemoveTemporary();
  error = "cannot write " + path + ": " + std::strerror(saved);
  return false;
}

NewFile::NewFile(const std::string& folder) : folder_(folder) {
  fd_ = CreateTemporary(folder);
  if (fd_ < 0) made_errno_ = errno;
}

NewFile::~NewFile() {
  if (fd_ < 0) return;
  close(fd_);
  RemoveTemporary();
}

bool NewFile::Made(std::string& error) const {
  if (fd_ >= 0) return true;
  error = std::strerror(made_errno_);
  return false;
}

bool NewFile::Finish(const std::vector<uint8_t>& bytes, const std::function<std::string(int)>& name,
                     int most, std::string& path, std::string& error) {
  if (!Made(error)) return false;
  // The temporary is private; the picture gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd_, 0666 & ~mask) == 0 && WriteAll(fd_, bytes) && fsync(fd_) == 0;
  int saved = errno;
  if (close(fd_) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  fd_ = -1;
  for (int n = 1; ok && n <= most; ++n) {
    path = folder_ + name(n);
    if (MoveTemporaryToNewName(path)) return true;
    if (errno != EEXIST) {
      saved = errno;
      ok = false;
    }
  }
  RemoveTemporary();
  error = ok ? "every name up to " + name(most) + " is taken" : std::strerror(saved);
  return false;
}
