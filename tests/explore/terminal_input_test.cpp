// The terminal's bytes as the explorer's events: one table of what a terminal
// sends and what the explorer does with it.
#include "explore/terminal_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

using Kind = TerminalEvent::Kind;

TerminalEvent KeyEvent(ExploreKey key) {
  return {Kind::kKey, key};
}
TerminalEvent Mouse(Kind kind, int column, int row, PointerButton button = PointerButton::kLeft,
                    int steps = 0) {
  return {kind, ExploreKey::kQuit, button, steps, column, row};
}

struct Case {
  std::string input;
  bool complete;
  std::vector<TerminalEvent> events;
  std::size_t used;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << ::Quoted(c.input, 40) << (c.complete ? " (all there is)" : "") << " -> " << c.events.size()
      << " events, " << c.used << " of the bytes read";
}

class ExplorerTerminalInput : public ::testing::TestWithParam<Case> {};

TEST_P(ExplorerTerminalInput, BecomesTheCoresEvents) {
  const Case& c = GetParam();
  std::vector<TerminalEvent> events;
  EXPECT_EQ(DecodeTerminalInput(c.input, c.complete, events), c.used);
  ASSERT_EQ(events.size(), c.events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(static_cast<int>(events[i].Type), static_cast<int>(c.events[i].Type)) << i;
    EXPECT_EQ(events[i], c.events[i]) << "event " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExplorerTerminalInput,
    ::testing::Values(
        Case{"\x1b[A", false, {KeyEvent(ExploreKey::kUp)}, 3},
        Case{"\x1bOD", false, {KeyEvent(ExploreKey::kLeft)}, 3},         // the keypad's form
        Case{"\x1b[1;2C", false, {KeyEvent(ExploreKey::kPanRight)}, 6},  // Shift-Right
        Case{"\x1b[1;2B", false, {KeyEvent(ExploreKey::kPanDown)}, 6},
        Case{"hjkl",
             false,
             {KeyEvent(ExploreKey::kPanLeft), KeyEvent(ExploreKey::kPanDown),
              KeyEvent(ExploreKey::kPanUp), KeyEvent(ExploreKey::kPanRight)},
             4},
        Case{"+=-_",
             false,
             {KeyEvent(ExploreKey::kZoomIn), KeyEvent(ExploreKey::kZoomIn),
              KeyEvent(ExploreKey::kZoomOut), KeyEvent(ExploreKey::kZoomOut)},
             4},
        Case{"\t\x1b[Z",
             false,
             {KeyEvent(ExploreKey::kSwitchPane), KeyEvent(ExploreKey::kSwitchPane)},
             4},
        Case{"RSP?",
             false,
             {KeyEvent(ExploreKey::kReset), KeyEvent(ExploreKey::kSave),
              KeyEvent(ExploreKey::kPrint), KeyEvent(ExploreKey::kHelp)},
             4},
        Case{"tNuX",
             false,
             {KeyEvent(ExploreKey::kOrbits), KeyEvent(ExploreKey::kNucleus),
              KeyEvent(ExploreKey::kMisiurewicz), KeyEvent(ExploreKey::kRays)},
             4},
        Case{"q\x03", false, {KeyEvent(ExploreKey::kQuit), KeyEvent(ExploreKey::kQuit)}, 2},
        Case{"\x1a", false, {TerminalEvent{Kind::kStop}}, 1},  // Ctrl-Z
        // A lone ESC waits for what may follow; when nothing does, it is Escape.
        Case{"\x1b", false, {}, 0}, Case{"\x1b", true, {KeyEvent(ExploreKey::kQuit)}, 1},
        // What means nothing here is read and dropped, whole.
        Case{"z\x1b[15~\xc3\xa9\x1bq", false, {}, 10},
        Case{"\x1b[1;5A", false, {KeyEvent(ExploreKey::kUp)}, 6}),  // Ctrl-Up: the arrow
    [](const ::testing::TestParamInfo<Case>& info) {
      return NameOfText(info.param.input) + (info.param.complete ? "_AllThereIs" : "");
    });

INSTANTIATE_TEST_SUITE_P(
    Mouse, ExplorerTerminalInput,
    ::testing::Values(
        Case{"\x1b[<0;12;5M", false, {Mouse(Kind::kPress, 12, 5)}, 10},
        Case{"\x1b[<0;12;5m", false, {Mouse(Kind::kRelease, 12, 5)}, 10},
        Case{"\x1b[<2;300;70M", false, {Mouse(Kind::kPress, 300, 70, PointerButton::kRight)}, 12},
        Case{"\x1b[<32;13;6M", false, {Mouse(Kind::kDrag, 13, 6)}, 11},
        Case{"\x1b[<64;7;8M", false, {Mouse(Kind::kWheel, 7, 8, PointerButton::kLeft, 1)}, 10},
        Case{"\x1b[<65;7;8M", false, {Mouse(Kind::kWheel, 7, 8, PointerButton::kLeft, -1)}, 10},
        Case{"\x1b[<66;7;8M", false, {}, 10},                         // the wheel sideways
        Case{"\x1b[<4;3;4M", false, {Mouse(Kind::kPress, 3, 4)}, 9},  // with Shift held
        // The older form: the button and the cell as bytes, plus 32.
        Case{"\x1b[M !\"", false, {Mouse(Kind::kPress, 1, 2)}, 6},
        Case{"\x1b[M#!\"", false, {Mouse(Kind::kRelease, 1, 2)}, 6},
        Case{"\x1b[M ", false, {}, 0},  // waits for the rest of the report
        Case{"\x1b[<0;12", false, {}, 0},
        Case{"a\x1b[<0;12;5Mq",
             false,
             {Mouse(Kind::kPress, 12, 5), KeyEvent(ExploreKey::kQuit)},
             12}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return NameOfText(info.param.input) + (info.param.complete ? "_AllThereIs" : "");
    });

}  // namespace
