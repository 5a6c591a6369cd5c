// The terminal's bytes and escape sequences as the program's key characters.
#include "platform/backends/terminal_keys.h"

#include "platform/terminal.h"

namespace {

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
  while (i < input.size()) {
    TerminalToken token = NextTerminalToken(input.substr(i), complete);
    switch (token.Type) {
      case TerminalToken::Kind::kPartial:
        return i;
      case TerminalToken::Kind::kCharacter:
      case TerminalToken::Kind::kEscape:
        keys.Push(token.Byte);
        break;
      case TerminalToken::Kind::kAlt:
        keys.Push(0, token.Byte);
        break;
      case TerminalToken::Kind::kSequence:
        keys.PushExtended(SequenceKey(token.Final, FirstParameter(token.Parameters)));
        break;
      case TerminalToken::Kind::kCutSequence:
        keys.PushExtended(ScanCode::kUnknown);
        break;
    }
    i += token.Length;
  }
  return input.size();
}
