#include "render/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "render/temporary_file.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng reports failures through this; C++ unwinding replaces its longjmp so
// that nothing is left half made. Only a lack of memory can get here.
[[noreturn]] void ThrowOnError(png_structp, png_const_charp) {
  throw std::bad_alloc();
}

void IgnoreWarning(png_structp, png_const_charp) {}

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

std::vector<uint8_t> EncodePng(const PngPicture& picture) {
  std::vector<uint8_t> out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowOnError, IgnoreWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  struct Guard {
    png_structp& png;
    png_infop& info;
    ~Guard() { png_destroy_write_struct(&png, &info); }
  } guard{png, info};
  if (!info) throw std::bad_alloc();

  png_set_write_fn(png, &out, AppendBytes, FlushNothing);
  bool grey = picture.Foreground == Colour{255, 255, 255} && picture.Background == Colour{0, 0, 0};
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width),
               static_cast<png_uint_32>(picture.Height), picture.BitDepth,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!grey) {
    int levels = 1 << picture.BitDepth;
    png_color palette[256];
    for (int i = 0; i < levels; ++i) {
      auto mix = [&](uint8_t bg, uint8_t fg) {
        return static_cast<png_byte>((bg * (levels - 1 - i) + fg * i + (levels - 1) / 2) /
                                     (levels - 1));
      };
      palette[i] = {mix(picture.Background.Red, picture.Foreground.Red),
                    mix(picture.Background.Green, picture.Foreground.Green),
                    mix(picture.Background.Blue, picture.Foreground.Blue)};
    }
    png_set_PLTE(png, info, palette, levels);
  }
  if (picture.AspectX != 0 && picture.AspectY != 0) {
    // pHYs counts pixels a unit: a pixel narrower than high has more of them across.
    png_set_pHYs(png, info, picture.AspectY, picture.AspectX, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  if (picture.BitDepth < 8) png_set_packing(png);
  std::vector<uint8_t> row(static_cast<std::size_t>(picture.Width));
  for (int y = 0; y < picture.Height; ++y) {
    picture.Row(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return out;
}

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
