// A recording fake of the platform: every call is logged by name, and the
// results come from a script the test sets up. ExitProgram throws ProgramExit
// so a test can follow the main sequence to its end.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ProgramExit {
  int status;
};

struct FakePlatform {
  // The script.
  int refused_registration = -1;  // index of the image refused, -1 for none
  std::vector<std::string> arguments;
  std::deque<int> typed_keys;           // waiting from the start
  std::function<double()> random_unit;  // unset: a bounded and a failing point in turn
  // What happened.
  std::vector<std::string> calls;
  std::vector<long> numbers_written;
  std::vector<int> keys_read;
  std::vector<double> random_units_given;
  std::set<std::pair<int, int>> lit;
  bool display_open = false;
  std::string caption;
  std::string chosen_command;
  int tone_hz = 0;
  int pause_ms = 0;

  // The calls whose name is one of `names`, in order.
  std::vector<std::string> CallsNamed(const std::set<std::string>& names) const;
};

// The fake in force; reset by each test's fixture.
extern FakePlatform fake;
