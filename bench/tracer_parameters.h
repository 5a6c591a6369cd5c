// The c of the tracer benchmarks, natively and in the web page, in one list so
// that bench/web.py can pair the page's figures with the native ones by name.
#pragma once

#include <cstddef>

struct Parameter {
  const char* name;
  double re, im;
};

inline constexpr Parameter kParameters[] = {{"0.25+0.5i", 0.25, 0.5},
                                            {"1", 1, 0},
                                            {"0.123-0.745i", 0.123, -0.745},
                                            {"0.4+0.6i", 0.4, 0.6},
                                            {"0.7454+0.113i", 0.7454, 0.113},
                                            {"-0.25", -0.25, 0},
                                            {"2", 2, 0},
                                            {"2.5", 2.5, 0},
                                            {"-1+0.1i", -1, 0.1},
                                            {"10", 10, 0}};

// The page times the first five of them.
inline constexpr std::size_t kPageParameterCount = 5;
