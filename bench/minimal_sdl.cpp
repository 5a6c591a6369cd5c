// The lightest SDL program that shows a frame: a window of the size cgajulia
// opens, one black frame through the window's own surface, then a wait for a
// key. The start-up and memory benchmarks measure cgajulia beside it.
#include <SDL.h>

#include <algorithm>

int main(int, char**) {
  // The window's own surface as it is, not an OpenGL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect usable{0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE);
  if (!window) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
