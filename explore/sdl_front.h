// The explorer in an SDL2 window: SDL's events become the core's, the core's
// pictures and notes are shown, and the text comes through SDL2_ttf in a
// Debian font. The front end owns nothing of the state.
#pragma once

#include <string>

#include "explore/explorer.h"

// Where the text's font is, as Debian's fonts-dejavu-core installs it.
inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Opens a window of the explorer's size and runs it until the user quits;
// false, with the reason in error, when no window (or no font) can be had.
// Everything it opened is closed again on every path.
bool RunWindow(Explorer& explorer, int width, int height, int threads, std::string& error);
