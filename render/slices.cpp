#include "render/slices.h"

#include <cerrno>
#include <cstdlib>

#include "render/option_readers.h"

namespace {

bool ReadWhole(std::string_view text, long& value) {
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    n = n * 10 + (ch - '0');
  }
  value = n;
  return true;
}

}  // namespace

bool ReadSlice(std::string_view text, const std::string& option, Slice& slice, std::string& error) {
  std::size_t bar = text.find('/');
  Slice read;
  if (bar == std::string_view::npos || !ReadWhole(text.substr(0, bar), read.K) ||
      !ReadWhole(text.substr(bar + 1), read.N) || read.N < 1 || read.N > kMostSlices ||
      read.K < 1 || read.K > read.N) {
    error = option + " " + Quoted(text) +
            ": give K/N, the K-th of N slices, 1 <= K <= N <= " + std::to_string(kMostSlices);
    return false;
  }
  slice = read;
  return true;
}

bool ReadUnitRange(std::string_view text, const std::string& option, UnitRange& range,
                   std::string& error) {
  std::size_t dash = text.find('-');
  UnitRange read;
  if (dash == std::string_view::npos || !ReadWhole(text.substr(0, dash), read.First) ||
      !ReadWhole(text.substr(dash + 1), read.Last) || read.First > read.Last) {
    error = option + " " + Quoted(text) + ": give A-B, from the A-th to the B-th, 0 <= A <= B";
    return false;
  }
  range = read;
  return true;
}

bool RunSlice(const SlicedJob& job, const Slice& slice, std::string& error) {
  for (long u = slice.K - 1; u < job.Units; u += slice.N) {
    if (!job.Do(u, error)) return false;
  }
  return !JoinsIn(job, slice) || job.Join(error);
}
