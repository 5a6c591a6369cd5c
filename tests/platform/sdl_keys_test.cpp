// SDL's key events as key characters: one table of keys and what the program reads.
#include "platform/backends/sdl_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_names.h"

namespace {

struct Case {
  SDL_Scancode scancode;
  SDL_Keycode sym;
  Uint16 mod;
  std::vector<int> keys;
};

// The key's SDL name and its modifiers, as in "A+LShift".
std::string KeyName(const Case& c) {
  std::string name = SDL_GetScancodeName(c.scancode);
  const std::pair<Uint16, const char*> modifiers[] = {
      {KMOD_LSHIFT, "LShift"}, {KMOD_RSHIFT, "RShift"}, {KMOD_LCTRL, "LCtrl"},
      {KMOD_RCTRL, "RCtrl"},   {KMOD_LALT, "LAlt"},     {KMOD_RALT, "RAlt"},
      {KMOD_CAPS, "Caps"},     {KMOD_NUM, "Num"}};
  for (auto [bit, modifier] : modifiers) {
    if (c.mod & bit) name += std::string("+") + modifier;
  }
  return name;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << KeyName(c) << " -> keys";
  for (int key : c.keys) *os << ' ' << key;
  if (c.keys.empty()) *os << " none";
}

class SdlKeys : public ::testing::TestWithParam<Case> {};

TEST_P(SdlKeys, BecomeKeyCharacters) {
  const Case& c = GetParam();
  KeyQueue keys;
  TranslateSdlKey(SDL_Keysym{c.scancode, c.sym, c.mod, 0}, keys);
  std::vector<int> got;
  while (!keys.Empty()) got.push_back(keys.Pop());
  EXPECT_EQ(got, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeys,
    ::testing::Values(Case{SDL_SCANCODE_A, SDLK_a, KMOD_NONE, {'a'}},
                      Case{SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, {'A'}},
                      Case{SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, {'A'}},
                      Case{SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, {3}},
                      Case{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {13}},
                      Case{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {27}},
                      Case{SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {0, 72}},
                      Case{SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {0, 59}},
                      Case{SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, {0, 133}},
                      Case{SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {0, 83}},
                      Case{SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, {0, SDL_SCANCODE_F13}},
                      // Modifiers alone are not keys.
                      Case{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, {}},
                      Case{SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_NONE, {}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (char c : KeyName(info.param)) {
        if (c == '+') {
          name += '_';
        } else if (c != ' ') {
          name += c;
        }
      }
      return name;
    });

}  // namespace
