// What the window needs of X itself, beside SDL: the bell, and a wait on the
// connection that a signal can end. Kept apart because Xlib's headers name a
// type Screen too.
#pragma once

#include <SDL.h>

// Rings the X bell of the window's display; false when the window is not on X.
bool RingX11Bell(SDL_Window* window);
// Waits until the window's X connection has something to read or a signal
// comes; false (at once) when the window is not on X.
bool WaitOnX11Connection(SDL_Window* window);
