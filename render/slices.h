// Work cut into numbered units that any process may do alone, in any order:
// the pyramid's blocks of tiles, a movie's frames. A unit writes only its own
// files, each whole (a temporary renamed), and skips itself when they are all
// there, so that a job stopped anywhere and started again does only what is
// missing, and slices of it (--slice K/N) can be run by any scheduler.
//
//   SlicedJob job{units, [&](long u, std::string& e) { ... }, join, false};
//   RunSlice(job, slice, error);  // the units of slice, then join when it is its to do
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The K-th of N slices (1 <= K <= N): units K - 1, K - 1 + N, K - 1 + 2N, ...,
// so that the costly and the cheap parts of a job are dealt out alike.
struct Slice {
  long K = 1;
  long N = 1;
};

// The largest N of a slice.
inline constexpr long kMostSlices = 1000000;

// K/N as typed; option names it in the message.
bool ReadSlice(std::string_view text, const std::string& option, Slice& slice, std::string& error);

// Units First to Last of a job, both included, as the whole job numbers them
// (a movie's frames from 0).
struct UnitRange {
  long First = 0;
  long Last = 0;
};

// A-B as typed, A <= B; option names it in the message.
bool ReadUnitRange(std::string_view text, const std::string& option, UnitRange& range,
                   std::string& error);

struct SlicedJob {
  long Units = 0;
  // Does unit u, 0 <= u < Units, or skips it when its files are there; false
  // with the reason in error when it cannot.
  std::function<bool(long u, std::string& error)> Do;
  // Writes what joins the units (a pyramid's index, a movie's file); may be empty.
  std::function<bool(std::string& error)> Join;
  // True when Join reads the units' files, so that only a run of every unit
  // joins; false when the first slice may join on its own.
  bool JoinNeedsUnits = false;
};

// True when the slice's run is the one that joins.
inline bool JoinsIn(const SlicedJob& job, const Slice& slice) {
  return job.Join && (slice.N == 1 || (!job.JoinNeedsUnits && slice.K == 1));
}

// Does slice's units in order, then joins where JoinsIn says; false with the
// reason in error at the first that fails.
bool RunSlice(const SlicedJob& job, const Slice& slice, std::string& error);
