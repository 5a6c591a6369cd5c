// The terminal's bytes as key characters: one table of what a terminal sends
// and what the program reads.
#include "platform/backends/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

struct Case {
  std::string input;
  bool complete;
  std::vector<int> keys;
  std::size_t used;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << Quoted(c.input) << (c.complete ? " (all there is)" : "") << " -> keys";
  for (int key : c.keys) *os << ' ' << key;
  if (c.keys.empty()) *os << " none";
  *os << ", " << c.used << " of the bytes read";
}

std::vector<int> Drain(KeyQueue& keys) {
  std::vector<int> out;
  while (!keys.Empty()) out.push_back(keys.Pop());
  return out;
}

class TerminalKeys : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalKeys, BecomeKeyCharacters) {
  const Case& c = GetParam();
  KeyQueue keys;
  EXPECT_EQ(TranslateTerminalInput(c.input, c.complete, keys), c.used);
  EXPECT_EQ(Drain(keys), c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalKeys,
    ::testing::Values(Case{"a", false, {'a'}, 1}, Case{"\x03", false, {3}, 1},
                      Case{"\x1b[A", false, {0, 72}, 3}, Case{"\x1b[D", false, {0, 75}, 3},
                      Case{"\x1bOP", false, {0, 59}, 3}, Case{"\x1bOS", false, {0, 62}, 3},
                      Case{"\x1b[15~", false, {0, 63}, 5}, Case{"\x1b[21~", false, {0, 68}, 5},
                      Case{"\x1b[24~", false, {0, 134}, 5}, Case{"\x1b[3~", false, {0, 83}, 4},
                      Case{"\x1b[1;5C", false, {0, 77}, 6},      // Ctrl-Right: the key, not Ctrl
                      Case{"\x1b[99~", false, {0, 0xFF}, 5},     // unknown, but whole
                      Case{"\x1bx", false, {0, 'x'}, 2},         // Alt-x
                      Case{"\xc3\xa9!", false, {0xC3, '!'}, 3},  // one key per UTF-8 character
                      // Cut short: left for the rest to arrive, unless nothing more will.
                      Case{"\x1b", false, {}, 0}, Case{"\x1b", true, {27}, 1},
                      Case{"ab\x1b[1", false, {'a', 'b'}, 2}, Case{"\x1b[1", true, {0, 0xFF}, 3},
                      Case{"\x1b[A\x1b[B", false, {0, 72, 0, 80}, 6}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return NameOfText(info.param.input) + (info.param.complete ? "_AllThereIs" : "");
    });

}  // namespace
