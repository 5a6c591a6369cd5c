// The terminal's bytes as the program's key characters: plain bytes and UTF-8
// characters are keys of their own, escape sequences (arrows, function keys,
// Home, ...) are extended keys, and ESC with a key is Alt with that key.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/keys.h"

// Pushes the keys in `input` and gives how many bytes they used. Unless
// `complete`, an escape sequence cut short is left unread for more bytes to
// finish it; with `complete`, a lone ESC is Escape and a cut sequence an
// unknown key.
std::size_t TranslateTerminalInput(std::string_view input, bool complete, KeyQueue& keys);
