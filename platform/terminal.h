// The terminal for a full-screen view, shared by cgajulia's terminal view and
// the explorer's: raw keys and the alternate screen taken, and given back on
// every way out (return, exit(), a signal that ends the process, a crash, and
// while stopped); the terminal's input split into keys and reports. One
// terminal at a time:
//
//   auto terminal = Terminal::Open(kMouseOn, kMouseOff, why_not);  // null: not a terminal
//   poll standard input and terminal->RedrawFd(); on RedrawFd, TakeRedraw() and Measure()
//   terminal->ReadAvailable(input); NextTerminalToken(input, complete) ...
//   WriteToTerminal(frame);
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class Terminal {
 public:
  // Takes the terminal, showing the alternate screen with no cursor and then
  // writing `enter`; `leave` is written first when it is given back. Null, with
  // the reason in why_not, when standard input and output are not both a
  // terminal that can place characters.
  static std::unique_ptr<Terminal> Open(std::string_view enter, std::string_view leave,
                                        std::string& why_not);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Readable when the terminal was resized or came back from a stop, so that
  // the view must be measured and drawn whole again.
  int RedrawFd() const;
  // True when a redraw was asked for since the last call.
  bool TakeRedraw();
  // The terminal's size in cells; 80 x 24 when it does not say.
  void Measure(int& columns, int& rows) const;
  // Appends every byte waiting on standard input; never waits.
  void ReadAvailable(std::string& input) const;

 private:
  Terminal() = default;
};

// Writes all of text to standard output; gives up quietly once the terminal has gone.
void WriteToTerminal(std::string_view text);

// The first key or report in a terminal's input.
struct TerminalToken {
  enum class Kind {
    kPartial,      // an escape sequence cut short: more bytes will finish it
    kCharacter,    // a byte, or a UTF-8 character of several; Byte is its first
    kEscape,       // a lone ESC
    kAlt,          // ESC and a key: Alt with Byte
    kSequence,     // ESC [ or ESC O, Parameters, then Final
    kCutSequence,  // an escape sequence that never finished
  };
  Kind Type = Kind::kPartial;
  std::size_t Length = 0;  // the bytes it takes
  unsigned char Byte = 0;
  char Final = 0;
  std::string_view Parameters;  // the bytes between ESC [ (or ESC O) and Final
};

// Splits off the first token of input (not empty). Unless `complete`, an
// escape sequence cut short is kPartial; with `complete`, a lone ESC is
// kEscape and a cut sequence kCutSequence.
TerminalToken NextTerminalToken(std::string_view input, bool complete);
// The first number of a sequence's parameters (0 when none), as terminals
// number their keys.
int FirstParameter(std::string_view parameters);
