// SDL's key events as the program's key characters.
#include "platform/backends/sdl_keys.h"

namespace {

// The program's code for a key outside ASCII: the PC's scan code where it has one.
ScanCode ExtendedCode(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_F1:
      return FunctionKey(1);
    case SDL_SCANCODE_F2:
      return FunctionKey(2);
    case SDL_SCANCODE_F3:
      return FunctionKey(3);
    case SDL_SCANCODE_F4:
      return FunctionKey(4);
    case SDL_SCANCODE_F5:
      return FunctionKey(5);
    case SDL_SCANCODE_F6:
      return FunctionKey(6);
    case SDL_SCANCODE_F7:
      return FunctionKey(7);
    case SDL_SCANCODE_F8:
      return FunctionKey(8);
    case SDL_SCANCODE_F9:
      return FunctionKey(9);
    case SDL_SCANCODE_F10:
      return FunctionKey(10);
    case SDL_SCANCODE_F11:
      return FunctionKey(11);
    case SDL_SCANCODE_F12:
      return FunctionKey(12);
    case SDL_SCANCODE_HOME:
      return ScanCode::kHome;
    case SDL_SCANCODE_UP:
      return ScanCode::kUp;
    case SDL_SCANCODE_PAGEUP:
      return ScanCode::kPageUp;
    case SDL_SCANCODE_LEFT:
      return ScanCode::kLeft;
    case SDL_SCANCODE_RIGHT:
      return ScanCode::kRight;
    case SDL_SCANCODE_END:
      return ScanCode::kEnd;
    case SDL_SCANCODE_DOWN:
      return ScanCode::kDown;
    case SDL_SCANCODE_PAGEDOWN:
      return ScanCode::kPageDown;
    case SDL_SCANCODE_INSERT:
      return ScanCode::kInsert;
    case SDL_SCANCODE_DELETE:
      return ScanCode::kDelete;
    default:
      // Keys the PC has no code for keep SDL's own, cut to one byte.
      return static_cast<ScanCode>(static_cast<int>(code) & 0xFF);
  }
}

bool IsModifierAlone(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TranslateSdlKey(const SDL_Keysym& key, KeyQueue& keys) {
  if (IsModifierAlone(key.sym)) return;
  if (key.sym > 0 && key.sym < 128 && key.sym != SDLK_DELETE) {
    int ch = key.sym;
    bool letter = ch >= 'a' && ch <= 'z';
    if (letter && (key.mod & KMOD_CTRL)) {
      ch = ch - 'a' + 1;
    } else if (letter && (key.mod & (KMOD_SHIFT | KMOD_CAPS))) {
      ch = ch - 'a' + 'A';
    }
    keys.Push(ch);
    return;
  }
  keys.PushExtended(ExtendedCode(key.scancode));
}
