// What the window needs of X itself, beside SDL: the bell, a wait on the
// connection that a signal can end, and one line when the connection is lost. Kept apart because
// Xlib's headers name a type Screen too.
#pragma once

#include <SDL.h>

// From now on a lost X connection is reported in one line of the program's
// own, whatever Xlib was doing when it found out; Xlib then ends the program.
void ReportLostX11Connection();
// Rings the X bell of the window's display; false when the window is not on X.
bool RingX11Bell(SDL_Window* window);
// Waits until the window's X connection has something to read or a signal
// comes; false (at once) when the window is not on X.
bool WaitOnX11Connection(SDL_Window* window);
