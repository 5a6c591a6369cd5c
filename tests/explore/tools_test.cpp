// The explorer's tools through its core: the period at the pointer, N and U
// snapping c, T's orbits and X's rays, in either convention of c; the values
// checked are the textbook's, of z^2 + c.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "explore/explorer.h"
#include "pictures/orbit_path.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;
const Complex kRabbit{-0.12256116687665358, 0.74486176661974424};

class Tools : public testing::TestWithParam<bool> {
 protected:
  // An explorer in the convention of the test, with c at textbook c.
  Explorer Make(Complex textbook_c) const {
    ExploreState state;
    state.Textbook = GetParam();
    state.C = -textbook_c;
    state.Locus = GetParam() ? View{-0.5, 0, 3.6} : View{0.5, 0, 3.6};
    return Explorer(state, kWidth, kHeight);
  }
  // The window pixel of the locus pane nearest textbook c.
  static void PointAtC(Explorer& explorer, Complex textbook_c, double now_ms = 0) {
    Complex pixel = explorer.PixelAt(Pane::kLocus, Shown(explorer, textbook_c));
    explorer.PointerMoved(static_cast<int>(std::lround(pixel.real())),
                          static_cast<int>(std::lround(pixel.imag())), now_ms);
  }
  static Complex Shown(const Explorer& explorer, Complex textbook_c) {
    return explorer.State().Textbook ? textbook_c : -textbook_c;
  }
  static Complex TextbookC(const Explorer& explorer) { return -explorer.State().C; }
  static double LocusPixel(const Explorer& explorer) {
    return explorer.State().Locus.Width / explorer.LocusRect().Width;
  }
  // The period that the pointer's note shows; 0 for none.
  static int PointerPeriod(const Explorer& explorer) {
    for (const std::string& note : explorer.Notes()) {
      std::size_t at = note.find(", period ");
      if (note.starts_with("pointer: ") && at != std::string::npos)
        return std::stoi(note.substr(at + 9));
    }
    return 0;
  }
  // How near the polyline points passes to p.
  static double Nearest(const std::vector<Complex>& points, Complex p) {
    double nearest = 1e9;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      Complex along = points[i + 1] - points[i], to = p - points[i];
      double t = std::clamp((to * std::conj(along)).real() / std::norm(along), 0.0, 1.0);
      nearest = std::min(nearest, std::abs(to - t * along));
    }
    return nearest;
  }
  static bool NotesHave(const Explorer& explorer, const std::string& text) {
    std::vector<std::string> notes = explorer.Notes();
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& note) {
      return note.find(text) != std::string::npos;
    });
  }
};

TEST_P(Tools, ThePeriodAtThePointerIsShownAndNothingOutsideTheLocus) {
  Explorer explorer = Make(0.3);  // c outside: no period of its own
  struct {
    Complex c;
    int period;
  } cases[] = {{-1, 2},  {kRabbit, 3},    {{-0.1, 0.1}, 1}, {-1.3107026413368328, 4},
               {0.5, 0}, {{-0.5, 1.0}, 0}};
  for (const auto& test : cases) {
    PointAtC(explorer, test.c);
    EXPECT_TRUE(NotesHave(explorer, "pointer: c = ")) << test.c;
    EXPECT_EQ(PointerPeriod(explorer), test.period) << test.c;
    if (test.period == 0) {
      EXPECT_FALSE(NotesHave(explorer, "period")) << test.c;
    }
  }
  // c's own period, after c on the first line.
  explorer.PointerLeft();
  EXPECT_FALSE(NotesHave(explorer, "period"));
  Explorer inside = Make(-1);
  EXPECT_TRUE(inside.Notes()[0].starts_with("c = ")) << inside.Notes()[0];
  EXPECT_TRUE(inside.Notes()[0].ends_with("), period 2")) << inside.Notes()[0];
}

TEST_P(Tools, NSnapsCToTheNucleusFromAnywhereInItsComponent) {
  Explorer explorer = Make(0);
  int tried = 0;
  const PaneRect rect = explorer.LocusRect();
  for (int y = rect.Y; y < rect.Y + rect.Height; y += 3) {
    for (int x = rect.X; x < rect.X + rect.Width; x += 3) {
      Complex at = explorer.PointAt(Pane::kLocus, x, y);
      Complex textbook = Shown(explorer, at);  // the flip is its own inverse
      if (std::abs(textbook - kRabbit) > 0.15) continue;
      explorer.PointerMoved(x, y, 0);
      if (PointerPeriod(explorer) != 3) continue;
      ++tried;
      explorer.Key(ExploreKey::kNucleus, 0);
      EXPECT_LT(std::abs(TextbookC(explorer) - kRabbit), 1e-12) << "from " << textbook;
      std::vector<OutputLine> output = explorer.TakeOutput();
      ASSERT_EQ(output.size(), 1u);
      EXPECT_TRUE(output[0].Text.starts_with("snapped: c = ")) << output[0].Text;
      EXPECT_NE(output[0].Text.find("the nucleus of period 3"), std::string::npos);
    }
  }
  EXPECT_GT(tried, 10);
  // Outside the locus it says so and leaves c.
  PointAtC(explorer, 0.5);
  Complex before = explorer.State().C;
  explorer.Key(ExploreKey::kNucleus, 0);
  EXPECT_EQ(explorer.State().C, before);
  EXPECT_TRUE(NotesHave(explorer, "N: no component of the locus here"));
}

TEST_P(Tools, USnapsCToTheMisiurewiczPointNearThePointer) {
  for (Complex near : {Complex(0.01, 1.02), Complex(-0.02, 0.99), Complex(0.004, 0.97)}) {
    Explorer explorer = Make(0);
    PointAtC(explorer, near);
    explorer.Key(ExploreKey::kMisiurewicz, 0);
    EXPECT_LT(std::abs(TextbookC(explorer) - Complex(0, 1)), 1e-12) << near;
  }
}

TEST_P(Tools, XDrawsTheRaysOfAThirdAndTwoThirdsToThePeriodTwoRoot) {
  Explorer explorer = Make(0);
  PointAtC(explorer, -1);
  explorer.Key(ExploreKey::kRays, 0);
  std::vector<Trace> traces = explorer.Traces();
  ASSERT_EQ(traces.size(), 2u);
  Complex root = explorer.PixelAt(Pane::kLocus, Shown(explorer, -0.75));
  std::vector<std::string> labels;
  for (const Trace& ray : traces) {
    EXPECT_EQ(ray.Type, TraceKind::kRay);
    EXPECT_EQ(ray.In, Pane::kLocus);
    labels.push_back(ray.Label);
    // It comes within a pixel of the root, and ends there.
    ASSERT_GT(ray.Points.size(), 2u);
    EXPECT_LT(std::abs(ray.Points[ray.Points.size() - 2] - root), 1) << ray.Label;
    EXPECT_LT(std::abs(ray.Points.back() - root), 1e-6) << ray.Label;
  }
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{".(01)", ".(10)"}));
  EXPECT_TRUE(NotesHave(explorer, "rays .("));
  // X again takes them away.
  explorer.Key(ExploreKey::kRays, 0);
  EXPECT_TRUE(explorer.Traces().empty());
}

TEST_P(Tools, XOnTheLocusOutsideAnyComponentDrawsTheRayNearest) {
  // By c = i, on the locus's dendrite: no cycle, so the ray through the
  // nearest point outside, which passes by the pointer.
  Explorer explorer = Make(0);
  PointAtC(explorer, {0, 1});
  explorer.Key(ExploreKey::kRays, 0);
  std::vector<Trace> traces = explorer.Traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].In, Pane::kLocus);
  EXPECT_TRUE(traces[0].Label.ends_with("...")) << traces[0].Label;
  Complex pointer = explorer.PixelAt(Pane::kLocus, Shown(explorer, {0, 1}));
  pointer = {std::round(pointer.real()), std::round(pointer.imag())};
  EXPECT_LT(Nearest(traces[0].Points, pointer), 3);
  EXPECT_TRUE(NotesHave(explorer, "here: " + traces[0].Label));
}

TEST_P(Tools, XInTheJuliaPaneDrawsTheDynamicRayNearThePointerForItsCOnly) {
  Explorer explorer = Make(-1);
  PaneRect rect = explorer.JuliaRect();
  explorer.PointerMoved(rect.X + 20, rect.Y + 20, 0);  // a corner, outside the basilica
  explorer.Key(ExploreKey::kRays, 0);
  std::vector<Trace> traces = explorer.Traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].In, Pane::kJulia);
  EXPECT_TRUE(traces[0].Label.ends_with("...")) << traces[0].Label;
  // The ray passes through the pointer.
  EXPECT_LT(Nearest(traces[0].Points, Complex(rect.X + 20, rect.Y + 20)), 1);
  explorer.Key(ExploreKey::kRight, 0);  // another c: the set's ray is not its
  EXPECT_TRUE(explorer.Traces().empty());
}

TEST_P(Tools, XOnTheJuliaSetDrawsThePeriodicRaysLandingAtThePointer) {
  // The basilica's fixed point (1 - sqrt 5) / 2, where the rays of 1/3 and
  // 2/3 land; the rabbit's, where 1/7, 2/7 and 4/7 do; and the airplane's
  // repelling point of period 3 on the axis by -1.74, where 3/7 and 4/7 do.
  const Complex airplane = -1.7548776662466927;
  std::optional<Complex> pair = PeriodicPoint(-1.74, airplane, 3);
  ASSERT_TRUE(pair);
  struct {
    Complex c, z;
    std::vector<std::string> labels;
  } cases[] = {
      {-1, (1 - std::sqrt(5.0)) / 2, {".(01)", ".(10)"}},
      {kRabbit, Complex(-0.27658194945592596, 0.47966605489732778), {".(001)", ".(010)", ".(100)"}},
      {airplane, *pair, {".(011)", ".(100)"}}};
  for (const auto& test : cases) {
    Explorer explorer = Make(test.c);
    Complex pixel = explorer.PixelAt(Pane::kJulia, test.z);
    explorer.PointerMoved(static_cast<int>(std::lround(pixel.real())),
                          static_cast<int>(std::lround(pixel.imag())), 0);
    explorer.Key(ExploreKey::kRays, 0);
    std::vector<Trace> traces = explorer.Traces();
    ASSERT_FALSE(traces.empty()) << test.c;
    std::vector<std::string> labels;
    for (const Trace& ray : traces) {
      EXPECT_EQ(ray.In, Pane::kJulia);
      EXPECT_LT(std::abs(ray.Points.back() - pixel), 4) << ray.Label;
      labels.push_back(ray.Label);
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, test.labels) << test.c;
    for (const std::string& label : labels) EXPECT_TRUE(label.ends_with(")")) << label;
  }
}

TEST_P(Tools, TShowsAnOrbitLandingOnItsCycleAndCsCriticalOrbit) {
  Explorer explorer = Make(-1);
  PaneRect rect = explorer.JuliaRect();
  int x = rect.X + rect.Width / 2 + 40, y = rect.Y + rect.Height / 2 + 25;
  explorer.PointerMoved(x, y, 0);
  explorer.Key(ExploreKey::kOrbits, 0);
  std::vector<Trace> traces = explorer.Traces();
  const Trace* orbit = nullptr;
  const Trace* cycle = nullptr;
  const Trace* critical = nullptr;
  for (const Trace& trace : traces) {
    if (trace.In == Pane::kJulia && trace.Type == TraceKind::kOrbit) orbit = &trace;
    if (trace.In == Pane::kJulia && trace.Type == TraceKind::kCycle) cycle = &trace;
    if (trace.In == Pane::kLocus && trace.Type == TraceKind::kOrbit) critical = &trace;
  }
  ASSERT_TRUE(orbit && cycle && critical);
  EXPECT_LT(std::abs(orbit->Points.front() - Complex(x, y)), 1);
  // The cycle, 0 and -1, marked; the orbit's last steps on it.
  ASSERT_EQ(cycle->Points.size(), 2u);
  for (Complex z : {Complex(0), Complex(-1)}) {
    Complex pixel = explorer.PixelAt(Pane::kJulia, z);
    EXPECT_TRUE(std::abs(cycle->Points[0] - pixel) < 1e-6 ||
                std::abs(cycle->Points[1] - pixel) < 1e-6);
  }
  for (Complex end : {orbit->Points.back(), orbit->Points[orbit->Points.size() - 2]}) {
    EXPECT_LT(std::min(std::abs(end - cycle->Points[0]), std::abs(end - cycle->Points[1])), 1e-6);
  }
  // The critical orbit starts at c's mark.
  EXPECT_LT(std::abs(critical->Points.front() - explorer.CMarker()), 1e-6);
  explorer.Key(ExploreKey::kOrbits, 0);
  EXPECT_TRUE(explorer.Traces().empty());
}

INSTANTIATE_TEST_SUITE_P(Conventions, Tools, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Textbook" : "Program";
                         });

}  // namespace

namespace {

TEST(ToolKeys, TheKeyHelpListsEachOfThem) {
  std::vector<std::string> help = Explorer::KeyHelp();
  for (std::string key : {"T ", "N ", "U ", "X "}) {
    EXPECT_TRUE(std::any_of(help.begin(), help.end(), [&](const std::string& line) {
      return line.starts_with(key);
    })) << key;
  }
}

}  // namespace
