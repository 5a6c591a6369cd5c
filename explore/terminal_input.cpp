/*
 * Turns the raw bytes of a terminal into key, mouse and stop events. DecodeTerminalInput cuts its
 * input into tokens and hands each to the helpers above it: a single byte goes to CharacterKey, a
 * sequence has its parameters read by Numbers and then goes to MouseEvent or ArrowKey. Nothing is
 * remembered between calls, so the caller must keep the bytes past the returned count and pass
 * them again with more behind them.
 */
#include "explore/terminal_input.h"

#include <optional>

#include "platform/terminal.h"

namespace {

constexpr int kMouseMotion = 32;  // the bit a report has for a move with a button held
constexpr int kMouseWheel = 64;
constexpr int kX10Offset = 32;  // the older report's bytes are the numbers plus 32
constexpr int kShift = 2;       // a key's modifier parameter with Shift alone
constexpr unsigned char kCtrlZ = 0x1a;

std::optional<ExploreKey> CharacterKey(unsigned char byte) {
  switch (byte) {
    case 'q':
    case 'Q':
    case 0x03:  // Ctrl-C: the terminal's keys are raw, so it comes as a byte
    case 0x1b:
      return ExploreKey::kQuit;
    case '+':
    case '=':
      return ExploreKey::kZoomIn;
    case '-':
    case '_':
      return ExploreKey::kZoomOut;
    case 'h':
    case 'H':
      return ExploreKey::kPanLeft;
    case 'j':
    case 'J':
      return ExploreKey::kPanDown;
    case 'k':
    case 'K':
      return ExploreKey::kPanUp;
    case 'l':
    case 'L':
      return ExploreKey::kPanRight;
    case '\t':
      return ExploreKey::kSwitchPane;
    case 'r':
    case 'R':
      return ExploreKey::kReset;
    case 's':
    case 'S':
      return ExploreKey::kSave;
    case 'p':
    case 'P':
      return ExploreKey::kPrint;
    case '?':
      return ExploreKey::kHelp;
    case 'w':
    case 'W':
      return ExploreKey::kSaveLocus;
    case 'b':
    case 'B':
      return ExploreKey::kBookmark;
    case 't':
    case 'T':
      return ExploreKey::kOrbits;
    case 'n':
    case 'N':
      return ExploreKey::kNucleus;
    case 'u':
    case 'U':
      return ExploreKey::kMisiurewicz;
    case 'x':
    case 'X':
      return ExploreKey::kRays;
    case ']':
      return ExploreKey::kNextBookmark;
    case '[':
      return ExploreKey::kPreviousBookmark;
    case 'v':
    case 'V':
      return ExploreKey::kPlane;
    default:
      return std::nullopt;
  }
}

// The numbers of a sequence's parameters, at most three; a missing one is 0.
int Numbers(std::string_view parameters, int (&numbers)[3]) {
  // The index of the number being filled, so the third ';' has to return before numbers[3] would
  // be written.
  int count = 0;
  numbers[0] = numbers[1] = numbers[2] = 0;
  for (char ch : parameters) {
    if (ch == ';') {
      if (++count >= 3) return count;
    } else if (ch >= '0' && ch <= '9' && numbers[count] < 100000) {
      // The test above lets a number below 100000 take one more digit, so the largest is 999999
      // and an int cannot overflow; further digits are dropped.
      numbers[count] = numbers[count] * 10 + (ch - '0');
    }
  }
  // One more than the semicolons: "1;2" gives 2, and empty parameters give 1, not 0.
  return count + 1;
}

std::optional<ExploreKey> ArrowKey(char final_byte, bool shifted) {
  switch (final_byte) {
    case 'A':
      return shifted ? ExploreKey::kPanUp : ExploreKey::kUp;
    case 'B':
      return shifted ? ExploreKey::kPanDown : ExploreKey::kDown;
    case 'C':
      return shifted ? ExploreKey::kPanRight : ExploreKey::kRight;
    case 'D':
      return shifted ? ExploreKey::kPanLeft : ExploreKey::kLeft;
    case 'Z':  // Shift-Tab
      return ExploreKey::kSwitchPane;
    default:
      return std::nullopt;
  }
}

// A mouse report: its button byte's number, the cell, and whether a button went up.
std::optional<TerminalEvent> MouseEvent(int code, int column, int row, bool released) {
  TerminalEvent event;
  event.Column = column;
  event.Row = row;
  // Cells count from 1; an older report's byte of 32 or less comes out as 0 or below and is
  // dropped here.
  if (column < 1 || row < 1) return std::nullopt;
  // Tested before the buttons, since a wheel report uses the same two low bits for its direction:
  // 64 is a step in, 65 a step out.
  if (code & kMouseWheel) {
    if ((code & 3) > 1) return std::nullopt;  // sideways
    event.Type = TerminalEvent::Kind::kWheel;
    event.Steps = (code & 3) == 0 ? 1 : -1;
    return event;
  }
  // The mask drops the motion and modifier bits: 34 is 32 + 2, a drag with the right button.
  int button = code & 3;
  event.Button = button == 2   ? PointerButton::kRight
                 : button == 1 ? PointerButton::kMiddle
                               : PointerButton::kLeft;
  // For 3 the button above has fallen through to kLeft, so it does not tell which one went up.
  if (released || button == 3) {
    // The older report says only that some button went up.
    event.Type = TerminalEvent::Kind::kRelease;
  } else {
    event.Type = code & kMouseMotion ? TerminalEvent::Kind::kDrag : TerminalEvent::Kind::kPress;
  }
  return event;
}

}  // namespace

std::size_t DecodeTerminalInput(std::string_view input, bool complete,
                                std::vector<TerminalEvent>& events) {
  std::size_t i = 0;
  while (i < input.size()) {
    TerminalToken token = NextTerminalToken(input.substr(i), complete);
    // Events before i are already appended, so only the bytes from i on may be passed again.
    if (token.Type == TerminalToken::Kind::kPartial) return i;
    std::optional<ExploreKey> key;
    std::optional<TerminalEvent> mouse;  // or another event that is not a key
    switch (token.Type) {
      case TerminalToken::Kind::kCharacter:
      case TerminalToken::Kind::kEscape:
        if (token.Byte == kCtrlZ) mouse = TerminalEvent{TerminalEvent::Kind::kStop};
        key = CharacterKey(token.Byte);
        break;
      case TerminalToken::Kind::kSequence: {
        int numbers[3];
        int count = Numbers(token.Parameters, numbers);
        if (token.Final == 'M' && token.Parameters.empty()) {
          // The older report: three bytes follow, the button and the cell plus 32.
          std::string_view rest = input.substr(i + token.Length);
          if (rest.size() < 3) {
            // Back to the start of the sequence, not past it, so that the whole report is decoded
            // again.
            if (!complete) return i;
            // The stump is used up with its sequence, or its bytes would be read as keys.
            token.Length += rest.size();
            break;
          }
          // Unsigned, as a column or row past 95 is sent as a byte of 128 or more, negative in a
          // signed char.
          auto byte = [&](std::size_t k) {
            return static_cast<unsigned char>(rest[k]) - kX10Offset;
          };
          mouse = MouseEvent(byte(0), byte(1), byte(2), false);
          token.Length += 3;
        } else if ((token.Final == 'M' || token.Final == 'm') &&
                   token.Parameters.starts_with('<') && count == 3) {
          mouse = MouseEvent(numbers[0], numbers[1], numbers[2], token.Final == 'm');
        } else if (token.Parameters.empty() || (count == 2 && numbers[0] == 1)) {
          // "1;2A" is Shift with Up and pans; another modifier, as in "1;5A", acts as the plain
          // arrow.
          key = ArrowKey(token.Final, count == 2 && numbers[1] == kShift);
        }
        break;
      }
      default:
        break;
    }
    if (key) events.push_back({TerminalEvent::Kind::kKey, *key});
    if (mouse) events.push_back(*mouse);
    i += token.Length;
  }
  return input.size();
}
