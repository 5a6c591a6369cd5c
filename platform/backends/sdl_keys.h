// SDL's key events as the program's key characters: ASCII keys as themselves
// (Ctrl with a letter as its control code, Shift or Caps Lock as capitals),
// other keys as extended keys, modifiers alone as nothing.
#pragma once

#include <SDL.h>

#include "platform/keys.h"

void TranslateSdlKey(const SDL_Keysym& key, KeyQueue& keys);
