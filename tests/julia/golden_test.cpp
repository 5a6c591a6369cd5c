// Golden pictures: the 640x200 screen drawn for a few c at a fixed seed must
// be exactly the picture stored in tests/golden. On a mismatch the test prints
// both hashes and writes the actual picture beside the build's copy of the
// expected one, as PBM files any image viewer opens. After a deliberate change
// to the drawing, CGAJULIA_UPDATE_GOLDEN=1 writes the new pictures instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pictures/tracer_session.h"
#include "tests/support/test_names.h"

namespace {

struct Golden {
  const char* name;
  double re, im;
  uint64_t seed;
};

const Golden kGoldens[] = {
    {"rabbit", 0.123, -0.745, 1}, {"basilica", 1, 0, 2},  {"san_marco", 0.75, 0, 3},
    {"spiral", 0.25, 0.5, 4},     {"dendrite", 0, -1, 5}, {"dust", 0.4, 0.6, 6},
};

void PrintTo(const Golden& golden, std::ostream* os) {
  *os << golden.name << ": c = " << ComplexText(golden.re, golden.im) << ", seed " << golden.seed;
}

// The screen as a binary PBM: 1 is a lit (black on paper) pixel.
std::string ScreenAsPbm(const Screen& screen) {
  std::string pbm = "P4\n640 200\n";
  for (int16_t y = 0; y < Screen::kHeight; ++y) {
    for (int16_t x = 0; x < Screen::kWidth; x += 8) {
      unsigned char byte = 0;
      for (int i = 0; i < 8; ++i) {
        if (screen.IsLit({static_cast<int16_t>(x + i), y}))
          byte |= static_cast<unsigned char>(0x80 >> i);
      }
      pbm += static_cast<char>(byte);
    }
  }
  return pbm;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, IsExactlyTheStoredPicture) {
  const Golden& golden = GetParam();
  TracerSession session(golden.seed);
  session.Trace({golden.re, golden.im}, ScalesFor(DisplayAspect(), DisplayMaxY()));
  std::string actual = ScreenAsPbm(session.TracedScreen());
  std::filesystem::path expected_path = std::filesystem::path(CGAJULIA_SOURCE_DIR) /
                                        "tests/golden" / (std::string(golden.name) + ".pbm");
  if (std::getenv("CGAJULIA_UPDATE_GOLDEN")) {
    Write(expected_path, actual);
    GTEST_SKIP() << "wrote " << expected_path;
  }
  std::ifstream file(expected_path, std::ios::binary);
  ASSERT_TRUE(file) << "no stored picture " << expected_path;
  std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (Fnv1a(actual) != Fnv1a(expected)) {
    std::filesystem::path out = std::filesystem::current_path() / "golden";
    Write(out / (std::string(golden.name) + ".expected.pbm"), expected);
    Write(out / (std::string(golden.name) + ".actual.pbm"), actual);
    ADD_FAILURE() << golden.name << ": expected hash " << std::hex << Fnv1a(expected) << ", actual "
                  << Fnv1a(actual) << "; pictures in " << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracer, GoldenPicture, ::testing::ValuesIn(kGoldens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
