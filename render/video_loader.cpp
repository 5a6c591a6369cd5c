// OpenVideo through the video module, loaded when a movie first needs it:
// beside the renderer in the build folder, or where it is installed.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "render/video_open.h"

namespace {

using Opener = FrameSink* (*)(OutputKind, const MovieSettings&, std::string&);

// The folder the running program is in, with its last slash; empty if unknown.
std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(length));
  return folder.substr(0, folder.rfind('/') + 1);
}

Opener LoadOpener(std::string& error) {
  static Opener opener = nullptr;
  static std::string failed;
  if (opener != nullptr) return opener;
  if (failed.empty()) {
    const std::string folder = ProgramFolder();
    void* module = nullptr;
    for (const char* place : {CGAJULIA_VIDEO_BESIDE, CGAJULIA_VIDEO_INSTALLED}) {
      module = dlopen((folder + place).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module != nullptr) break;
      if (failed.empty()) failed = dlerror();
    }
    if (module != nullptr) {
      opener = reinterpret_cast<Opener>(dlsym(module, "CgajuliaOpenVideo"));
      if (opener != nullptr) return opener;
      failed = dlerror();
    }
  }
  error = "cannot load the video encoder (" + failed + ")";
  return nullptr;
}

}  // namespace

std::unique_ptr<FrameSink> OpenVideo(OutputKind kind, const MovieSettings& settings,
                                     std::string& error) {
  Opener opener = LoadOpener(error);
  if (opener == nullptr) return nullptr;
  return std::unique_ptr<FrameSink>(opener(kind, settings, error));
}
