// A movie's path: its text form read back as written, its errors naming the
// file's line, and the states between keyframes: exactly the keyframe's at its
// time, the width exponential, the centres and c without a kink at a keyframe,
// the colours blended within one mode and cut at a new one.
#include "render/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr const char* kName = "journey.path";

Keyframe Key(double time, Complex c, View julia, ColourMode mode = ColourMode::kPlain) {
  Keyframe key;
  key.Time = time;
  key.State.C = c;
  key.State.Julia = julia;
  key.State.Mode = mode;
  return key;
}

MoviePath Journey() {
  MoviePath path;
  path.Keys = {Key(0, {0.123, -0.745}, {0, 0, 3.6}), Key(1.5, {0.75, 0.1}, {0.2, -0.1, 0.5}),
               Key(2, {1, 0}, {0.3, 0.4, 0.01}), Key(4.25, {-0.3, 0.5}, {-1, 0.25, 2})};
  path.Keys[1].Filmed = FilmedPane::kLocus;
  path.Keys[1].State.Locus = {-0.5, 0.25, 1e-3};
  path.Keys[2].State.Textbook = true;
  path.Keys[2].State.Foreground = {0xaa, 0, 0x55};
  path.Keys[3].State.Mode = ColourMode::kPotential;
  NamedPalette("magma", path.Keys[3].State.Gradient);
  return path;
}

TEST(PathText, ReadsBackWhatItPrints) {
  MoviePath path = Journey();
  std::string text = PrintPath(path);
  MoviePath read;
  std::string error;
  ASSERT_TRUE(ParsePath(text, kName, read, error)) << error << "\n" << text;
  EXPECT_EQ(read, path) << PrintPath(read);
  EXPECT_EQ(PrintPath(read), text);
  // Comments, blank lines and spaces around are the user's and read past.
  std::string edited = "# my journey\n\n  " + text;
  edited.insert(edited.find("\n0 ") + 1, "  # the start\n");
  ASSERT_TRUE(ParsePath(edited, kName, read, error)) << error;
  EXPECT_EQ(read, path);
  EXPECT_EQ(read.Keys[0].Line, 5);
}

struct BadPath {
  const char* name;
  const char* text;
  int line;          // that the message names
  const char* what;  // a part of the message
};

class BadPaths : public testing::TestWithParam<BadPath> {};

TEST_P(BadPaths, AreRefusedWithTheLineNamed) {
  const BadPath& bad = GetParam();
  MoviePath path = Journey();
  std::string error;
  EXPECT_FALSE(ParsePath(bad.text, kName, path, error));
  EXPECT_EQ(path, Journey());
  std::string line = std::string(kName) + ":" + std::to_string(bad.line) + ": ";
  EXPECT_TRUE(error.starts_with(line)) << error;
  EXPECT_NE(error.find(bad.what), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadPaths,
    testing::Values(
        BadPath{"Empty", "", 1, "empty"},
        BadPath{"NoMark", "0 julia cgajulia-explore/2 c=0,1\n", 1, "version mark"},
        BadPath{"ANewerVersion", "cgajulia-path/9\n", 1, "newer"},
        BadPath{"AnUnreadableState",
                "cgajulia-path/1\n0 julia cgajulia-explore/2 c=0,1\n# x\n1 julia "
                "cgajulia-explore/2 c=zero,1\n",
                4, "c's real part"},
        BadPath{"AnUnknownPane", "cgajulia-path/1\n0 mandel cgajulia-explore/2 c=0,1\n", 2,
                "'mandel'"},
        BadPath{"NoState", "cgajulia-path/1\n0 julia\n", 2, "no state"},
        BadPath{"ABadTime", "cgajulia-path/1\nsoon julia cgajulia-explore/2 c=0,1\n", 2, "time"},
        BadPath{"ANegativeTime", "cgajulia-path/1\n-1 julia cgajulia-explore/2 c=0,1\n", 2,
                "from 0"},
        BadPath{"TimesOutOfOrder",
                "cgajulia-path/1\n0 julia cgajulia-explore/2\n2 julia cgajulia-explore/2\n"
                "1 julia cgajulia-explore/2\n",
                4, "times must increase"},
        BadPath{"TheSameTimeTwice",
                "cgajulia-path/1\n0 julia cgajulia-explore/2\n0 julia cgajulia-explore/2\n", 3,
                "times must increase"},
        BadPath{"AWidthOfZero",
                "cgajulia-path/1\n0 julia cgajulia-explore/2\n1 julia cgajulia-explore/2 "
                "view=0,0,0\n",
                3, "view="},
        BadPath{"OneKeyframe", "cgajulia-path/1\n0 julia cgajulia-explore/2\n", 2,
                "two keyframes"}),
    [](const testing::TestParamInfo<BadPath>& info) { return std::string(info.param.name); });

TEST(PathFile, ThatCannotBeOpenedIsNamed) {
  MoviePath path;
  std::string error;
  EXPECT_FALSE(ReadPathFile("/nonexistent/journey.path", path, error));
  EXPECT_NE(error.find("/nonexistent/journey.path: "), std::string::npos) << error;
}

TEST(StateAt, IsExactlyTheKeyframeAtItsTime) {
  MoviePath path = Journey();
  for (const Keyframe& key : path.Keys) {
    PathFrame frame = StateAt(path, key.Time);
    EXPECT_EQ(frame.State, key.State) << key.Time << ": " << PrintState(frame.State);
    EXPECT_EQ(frame.Filmed, key.Filmed);
  }
  EXPECT_EQ(StateAt(path, -1).State, path.Keys.front().State);
  EXPECT_EQ(StateAt(path, 99).State, path.Keys.back().State);
  EXPECT_EQ(PathDuration(path), 4.25);
}

TEST(StateAt, ZoomsAtAConstantSpeed) {
  MoviePath path = Journey();
  // Halfway in time is halfway in the logarithm of the width.
  for (std::size_t i = 0; i + 1 < path.Keys.size(); ++i) {
    const Keyframe& a = path.Keys[i];
    const Keyframe& b = path.Keys[i + 1];
    double width = StateAt(path, (a.Time + b.Time) / 2).State.Julia.Width;
    EXPECT_NEAR(width, std::sqrt(a.State.Julia.Width * b.State.Julia.Width), 1e-12 * width);
  }
}

TEST(StateAt, ZoomingBetweenTwoKeyframesKeepsTheirCommonPointStill) {
  // Where the two views' pictures share a point (here 1 + 1i: at the same
  // place in the picture of each), it stays there all the way.
  MoviePath path;
  path.Keys = {Key(0, {0, 0}, {0, 0, 4}), Key(3, {0, 0}, {0.75, 0.75, 1})};
  Complex fixed{1, 1};
  for (double t : {0.3, 1.0, 1.7, 2.9}) {
    View view = StateAt(path, t).State.Julia;
    // Its place across the picture, as a share of the width, for each view.
    double across = (fixed.real() - view.CentreRe) / view.Width;
    double up = (fixed.imag() - view.CentreIm) / view.Width;
    EXPECT_NEAR(across, 0.25, 1e-12) << t;
    EXPECT_NEAR(up, 0.25, 1e-12) << t;
  }
}

TEST(StateAt, MovesCAndTheCentresWithoutAKinkAtAKeyframe) {
  MoviePath path = Journey();
  // The change of velocity across a keyframe, between steps `step` before and
  // after it: in proportion to the step where the motion is smooth, a jump
  // that stays however small the step where it has a kink.
  auto kink = [&](double t, double step, Complex (*of)(const ExploreState&)) {
    Complex before = of(StateAt(path, t - step).State), at = of(StateAt(path, t).State),
            after = of(StateAt(path, t + step).State);
    Complex in = (at - before) / step, out = (after - at) / step;
    return std::abs(out - in) / (std::abs(in) + std::abs(out));
  };
  Complex (*c)(const ExploreState&) = [](const ExploreState& s) { return s.C; };
  Complex (*centre)(const ExploreState&) = [](const ExploreState& s) {
    return Complex{s.Julia.CentreRe, s.Julia.CentreIm};
  };
  for (std::size_t i = 1; i + 1 < path.Keys.size(); ++i) {
    double t = path.Keys[i].Time;
    EXPECT_GT(kink(t, 1e-3, c), 5 * kink(t, 1e-4, c)) << "c at " << t;
    EXPECT_GT(kink(t, 1e-3, centre), 5 * kink(t, 1e-4, centre)) << "the centre at " << t;
  }
}

TEST(StateAt, BlendsColoursWithinAModeAndCutsAtANewOne) {
  MoviePath path;
  path.Keys = {Key(0, {0, 1}, {0, 0, 3}, ColourMode::kPotential),
               Key(1, {0, 1}, {0, 0, 3}, ColourMode::kPotential),
               Key(2, {0, 1}, {0, 0, 3}, ColourMode::kDistance)};
  NamedPalette("magma", path.Keys[1].State.Gradient);
  path.Keys[1].State.Background = {200, 100, 0};
  NamedPalette("ice", path.Keys[2].State.Gradient);
  ExploreState half = StateAt(path, 0.5).State;
  EXPECT_EQ(half.Mode, ColourMode::kPotential);
  EXPECT_EQ(half.Background, (Colour{100, 50, 0}));
  Colour a = path.Keys[0].State.Gradient.At(0), b = path.Keys[1].State.Gradient.At(0);
  EXPECT_EQ(half.Gradient.At(0), Mix(a, b, 128));
  EXPECT_NE(half.Gradient, path.Keys[0].State.Gradient);
  // Up to the next keyframe, the first's mode and colours; from it, the next's.
  ExploreState late = StateAt(path, 1.99).State;
  EXPECT_EQ(late.Mode, ColourMode::kPotential);
  EXPECT_EQ(late.Gradient, path.Keys[1].State.Gradient);
  EXPECT_EQ(late.Background, path.Keys[1].State.Background);
  EXPECT_EQ(StateAt(path, 2).State.Mode, ColourMode::kDistance);
}

}  // namespace
