#include "platform/backends/terminal_keys.h"

#include <algorithm>

namespace {

constexpr int kEscape = 0x1b;

// The key a terminal sends as ESC [ ... or ESC O ..., from its final byte and
// first parameter.
ScanCode SequenceKey(char final_byte, int parameter) {
  switch (final_byte) {
    case 'A':
      return ScanCode::kUp;
    case 'B':
      return ScanCode::kDown;
    case 'C':
      return ScanCode::kRight;
    case 'D':
      return ScanCode::kLeft;
    case 'H':
      return ScanCode::kHome;
    case 'F':
      return ScanCode::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final_byte - 'P' + 1);
    case '~':
      switch (parameter) {
        case 1:
        case 7:
          return ScanCode::kHome;
        case 2:
          return ScanCode::kInsert;
        case 3:
          return ScanCode::kDelete;
        case 4:
        case 8:
          return ScanCode::kEnd;
        case 5:
          return ScanCode::kPageUp;
        case 6:
          return ScanCode::kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          return FunctionKey(parameter - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          return FunctionKey(parameter - 11);
        case 23:
        case 24:
          return FunctionKey(parameter - 12);
        default:
          return ScanCode::kUnknown;
      }
    default:
      return ScanCode::kUnknown;
  }
}

}  // namespace

std::size_t TranslateTerminalInput(std::string_view input, bool complete, KeyQueue& keys) {
  std::size_t i = 0;
  const std::size_t n = input.size();
  while (i < n) {
    unsigned char byte = static_cast<unsigned char>(input[i]);
    if (byte != kEscape) {
      // A character of several UTF-8 bytes is one key.
      std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      keys.Push(byte);
      i += std::min(length, n - i);
      continue;
    }
    if (i + 1 == n) {
      if (!complete) return i;
      keys.Push(kEscape);
      return n;
    }
    char kind = input[i + 1];
    if (kind != '[' && kind != 'O') {  // Alt with a key
      keys.Push(0, static_cast<unsigned char>(kind));
      i += 2;
      continue;
    }
    std::size_t j = i + 2;
    int parameter = 0;
    bool first_parameter = true;
    while (j < n && !(input[j] >= 0x40 && input[j] <= 0x7e)) {
      if (input[j] == ';') first_parameter = false;
      if (first_parameter && input[j] >= '0' && input[j] <= '9' && parameter < 1000) {
        parameter = parameter * 10 + (input[j] - '0');
      }
      ++j;
    }
    if (j == n) {
      if (!complete) return i;
      keys.PushExtended(ScanCode::kUnknown);
      return n;
    }
    keys.PushExtended(SequenceKey(input[j], parameter));
    i = j + 1;
  }
  return n;
}
