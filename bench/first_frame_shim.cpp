// Preloaded into a program under measurement: when the first frame reaches the
// window, prints the monotonic clock in nanoseconds on standard error and ends
// the process, so start-up is measured to the same event in every program.
// With FIRST_FRAME_SHIM_LOG naming a file it ends nothing: each frame that
// reaches the window writes a line there instead, "present-ns N", so that the
// time from an event to the next frame is measured alike in every program.
// A frame is an SDL window surface's update, or an image put by XCB (as Qt's
// windows put theirs, the shared-memory way or the plain one).
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void Presented() {
  static std::FILE* log = [] {
    const char* path = std::getenv("FIRST_FRAME_SHIM_LOG");
    return path && *path ? std::fopen(path, "w") : nullptr;
  }();
  long long now = NowNs();
  if (log) {
    std::fprintf(log, "present-ns %lld\n", now);
    std::fflush(log);
    return;
  }
  std::fprintf(stderr, "first-frame-ns %lld\n", now);
  std::fflush(stderr);
  _exit(0);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// XCB's request cookie, as <xcb/xcb.h> has it.
struct Cookie {
  unsigned int sequence;
};

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Update = int (*)(SDL_Window*);
  static Update real = Next<Update>("SDL_UpdateWindowSurface");
  int result = real(window);
  Presented();
  return result;
}

extern "C" Cookie xcb_put_image(void* c, uint8_t format, uint32_t drawable, uint32_t gc,
                                uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y,
                                uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t* data) {
  using Put = Cookie (*)(void*, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, int16_t, int16_t,
                         uint8_t, uint8_t, uint32_t, const uint8_t*);
  static Put real = Next<Put>("xcb_put_image");
  Cookie cookie =
      real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
  Presented();
  return cookie;
}

extern "C" Cookie xcb_shm_put_image(void* c, uint32_t drawable, uint32_t gc, uint16_t total_width,
                                    uint16_t total_height, uint16_t src_x, uint16_t src_y,
                                    uint16_t src_width, uint16_t src_height, int16_t dst_x,
                                    int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, uint32_t shmseg, uint32_t offset) {
  using Put =
      Cookie (*)(void*, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                 uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);
  static Put real = Next<Put>("xcb_shm_put_image");
  Cookie cookie = real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width,
                       src_height, dst_x, dst_y, depth, format, send_event, shmseg, offset);
  Presented();
  return cookie;
}
