// The main sequence against the recording fake: what it calls, in what order,
// on every path.
#include "control/main_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "julia/draw_state.h"
#include "julia/parse_parameter.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_names.h"

namespace {

using Calls = std::vector<std::string>;

class MainSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakePlatform{};
    Draw = DrawState{};
  }
  // Runs the program to its exit and gives the exit status.
  int Run() {
    try {
      RunMainSequence();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
  }
  const Calls kStart = {"RegisterDriver(CGA/MCGA)",
                        "RegisterDriver(EGA/VGA)",
                        "RegisterDriver(Hercules)",
                        "RegisterDriver(AT&T)",
                        "RegisterDriver(IBM 3270)",
                        "SeedFromClock",
                        "InitGraph(1,4)",
                        "DisplayAspect",
                        "DisplayMaxY",
                        "ArgumentCount"};
  static Calls Join(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(MainSequence, DrawsGivenCAndEndsOnTheKeyThatStoppedTheDrawing) {
  fake.arguments = {"0.25", "0.5"};
  fake.typed_keys = {'x'};
  EXPECT_EQ(Run(), 0);
  // The key is already waiting, so the tracer's first call lights the centre and
  // stops; the same key then ends the final wait.
  EXPECT_EQ(fake.calls,
            Join(kStart,
                 {"ArgumentText(1)", "ArgumentText(2)", "ShowCaption", "ClearDisplay", "KeyWaiting",
                  "DisplayMaxX", "DisplayMaxY", "ReadPixel(319,99)", "DisplayMaxColour",
                  "DisplayMaxColour", "PlotPixel(319,99)", "RandomBelow(2)", "ToneOn", "Pause",
                  "ToneOff", "ReadKeyChar", "KeyWaiting", "CloseDisplay", "ExitProgram(0)"}));
  EXPECT_EQ(Draw.ParamRe, 0.25);
  EXPECT_EQ(Draw.ParamIm, 0.5);
  EXPECT_EQ(fake.caption, "c = 0.25 + 0.5i");
  EXPECT_FALSE(fake.display_open);
  EXPECT_TRUE(fake.numbers_written.empty());
}

TEST_F(MainSequence, ScalesSpanTheViewHeightAndKeepThePixelAspect) {
  fake.arguments = {"0", "0"};
  fake.typed_keys = {'x'};
  Run();
  EXPECT_EQ(Draw.ScaleY, static_cast<double>(2.5L / 199));
  EXPECT_EQ(Draw.ScaleX, static_cast<double>(4167.0L * Draw.ScaleY / 10000));
  EXPECT_NEAR(Draw.ScaleX, 0.0052349, 1e-7);
}

TEST_F(MainSequence, CompletionToneIs2000HzFor20ms) {
  fake.arguments = {"1", "0"};
  fake.typed_keys = {'x'};
  Run();
  EXPECT_EQ(fake.tone_hz, 2000);
  EXPECT_EQ(fake.pause_ms, 20);
}

TEST_F(MainSequence, RefusedRegistrationExitsSilentlyBeforeTheDisplayOpens) {
  fake.refused_registration = 2;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake.calls, (Calls{"RegisterDriver(CGA/MCGA)", "RegisterDriver(EGA/VGA)",
                               "RegisterDriver(Hercules)", "ExitProgram(0)"}));
}

struct UnreadableCase {
  std::vector<std::string> arguments;
  Calls reading;  // the calls after ArgumentCount
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << "arguments";
  for (const std::string& argument : c.arguments) *os << ' ' << Quoted(argument);
}

class UnreadableArgument : public MainSequence,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableArgument, ClosesTheDisplayThenWritesThePosition) {
  fake.arguments = GetParam().arguments;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake.calls, Join(kStart, GetParam().reading));
  EXPECT_FALSE(fake.display_open);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableArgument,
                         ::testing::Values(
                             // The second argument is never looked at when the first fails.
                             UnreadableCase{{"abc", "1"},
                                            {"ArgumentText(1)", "CloseDisplay",
                                             "WriteNumberLine(1)", "ExitProgram(0)"}},
                             UnreadableCase{{"0.3", "1x"},
                                            {"ArgumentText(1)", "ArgumentText(2)", "CloseDisplay",
                                             "WriteNumberLine(2)", "ExitProgram(0)"}}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) {
                           return NameOfWords(info.param.arguments);
                         });

TEST_F(MainSequence, TypedAheadAndExtendedKeysAreAllDrained) {
  fake.arguments = {"0.25", "0.5"};
  fake.typed_keys = {0, 72, 'a', 'b'};
  Run();
  EXPECT_EQ(fake.keys_read, (std::vector<int>{0, 72, 'a', 'b'}));
  EXPECT_EQ(fake.CallsNamed({"ReadKeyChar", "CloseDisplay", "ExitProgram"}),
            (Calls{"ReadKeyChar", "ReadKeyChar", "ReadKeyChar", "ReadKeyChar", "CloseDisplay",
                   "ExitProgram(0)"}));
}

class OtherArgumentCounts : public MainSequence,
                            public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(OtherArgumentCounts, ChooseCAndReadNoArgument) {
  fake.arguments = GetParam();
  fake.typed_keys = {'x'};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fake.CallsNamed({"ArgumentText"}).empty());
  EXPECT_GE(fake.random_units_given.size(), 4u);  // a bounded and a failing sample at least
  // The command is noted once c is fixed, before anything is drawn, so that any
  // exit from then on can give it back; it reads back as exactly the chosen c.
  EXPECT_EQ(fake.CallsNamed({"NoteChosenParameter", "ShowCaption", "ClearDisplay"}),
            (Calls{"NoteChosenParameter", "ShowCaption", "ClearDisplay"}));
  std::istringstream command(fake.chosen_command);
  std::string name, re, im, rest;
  command >> name >> re >> im >> rest;
  EXPECT_EQ(name, "cgajulia");
  EXPECT_EQ(rest, "");
  long re_error = 0, im_error = 0;
  EXPECT_EQ(ParseParameter(re, re_error), Draw.ParamRe);
  EXPECT_EQ(ParseParameter(im, im_error), Draw.ParamIm);
  EXPECT_EQ(re_error + im_error, 0);
  // The search draws all its numbers before the screen is cleared, the tracer
  // only its coins after.
  Calls order = fake.CallsNamed({"RandomUnit", "RandomBelow", "ClearDisplay"});
  auto clear = std::find(order.begin(), order.end(), "ClearDisplay");
  ASSERT_NE(clear, order.end());
  EXPECT_EQ(std::count(order.begin(), clear, "RandomUnit"), std::distance(order.begin(), clear));
  EXPECT_EQ(std::count(clear + 1, order.end(), "RandomBelow(2)"),
            std::distance(clear + 1, order.end()));
  EXPECT_GT(std::distance(clear + 1, order.end()), 0);
}

TEST_F(MainSequence, AGivenCNotesNoCommand) {
  fake.arguments = {"0.25", "-0.5"};
  fake.typed_keys = {'x'};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fake.CallsNamed({"NoteChosenParameter"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherArgumentCounts,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"0.25"},
                                           std::vector<std::string>{"0.25", "0.5", "1"},
                                           std::vector<std::string>{"--help"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return NameOfWords(info.param);
                         });

}  // namespace
