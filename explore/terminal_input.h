// The terminal's bytes as the explorer's events: keys as ExploreKey, and the
// mouse as xterm reports it (SGR 1006, and the older X10 form), in cells
// counted from 1. The terminal front end turns the cells into the core's pixels.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "explore/explorer.h"

struct TerminalEvent {
  enum class Kind { kKey, kPress, kRelease, kDrag, kWheel, kStop };  // kStop: Ctrl-Z
  Kind Type = Kind::kKey;
  ExploreKey Key = ExploreKey::kQuit;           // kKey
  PointerButton Button = PointerButton::kLeft;  // kPress, kRelease, kDrag
  int Steps = 0;                                // kWheel: > 0 in, < 0 out
  int Column = 0;                               // the mouse's cell, from 1
  int Row = 0;
  bool operator==(const TerminalEvent&) const = default;
};

// Appends the events in input and gives how many bytes they used; bytes that
// mean nothing to the explorer are used and dropped. Unless `complete`, a
// sequence cut short is left for more bytes to finish it; with `complete`, a
// lone ESC is Escape.
std::size_t DecodeTerminalInput(std::string_view input, bool complete,
                                std::vector<TerminalEvent>& events);
