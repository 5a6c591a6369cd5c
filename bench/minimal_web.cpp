// The reference for the page's start-up: a WebAssembly module of the same
// toolchain that fills one 640x480 frame and puts it on a canvas, nothing more.
#include <emscripten.h>

#include <cstdint>
#include <vector>

// clang-format off
EM_JS(void, minimal_put, (const uint32_t* pixels, int width, int height), {
  var canvas = document.getElementById("screen");
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(bytes, width, height), 0, 0);
  requestAnimationFrame(function () { window.firstFrameMs = performance.now(); });
});
// clang-format on

int main() {
  std::vector<uint32_t> pixels(640 * 480, 0xff000000u);
  pixels[240 * 640 + 320] = 0xffffffffu;
  minimal_put(pixels.data(), 640, 480);
}
