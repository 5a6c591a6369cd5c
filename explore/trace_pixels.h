// The window pixels of a traced line (Explorer::Traces) within a pane, for
// the front ends that draw pixel by pixel or dot by dot:
//
//   ForEachPixel(trace, explorer.LocusRect(), [&](int x, int y) { Light(x, y); });
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "explore/explorer.h"

// The segment from a to b cut to the rectangle; false when none of it is in.
inline bool ClipSegment(Complex& a, Complex& b, double left, double top, double right,
                        double bottom) {
  // Liang and Barsky's: the share t of the way from a to b within each edge.
  double t0 = 0, t1 = 1;
  double dx = b.real() - a.real(), dy = b.imag() - a.imag();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.real() - left, right - a.real(), a.imag() - top, bottom - a.imag()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (!(t0 <= t1)) return false;
  }
  Complex from = a;
  a = from + t0 * Complex(dx, dy);
  b = from + t1 * Complex(dx, dy);
  return true;
}

// Calls put(x, y) for each window pixel of trace's lines within rect: its
// segments for an orbit and a ray, a small square at each point for a cycle.
template <typename Put>
void ForEachPixel(const Trace& trace, const PaneRect& rect, Put put) {
  auto inside = [&](long x, long y) {
    return rect.Holds(static_cast<int>(x), static_cast<int>(y));
  };
  if (trace.Type == TraceKind::kCycle) {
    for (Complex p : trace.Points) {
      if (!(std::fabs(p.real()) < 1e6 && std::fabs(p.imag()) < 1e6)) continue;
      long cx = std::lround(p.real()), cy = std::lround(p.imag());
      for (long y = cy - 2; y <= cy + 2; ++y) {
        for (long x = cx - 2; x <= cx + 2; ++x) {
          if (inside(x, y)) put(static_cast<int>(x), static_cast<int>(y));
        }
      }
    }
    return;
  }
  for (std::size_t i = 0; i + 1 < trace.Points.size(); ++i) {
    Complex a = trace.Points[i], b = trace.Points[i + 1];
    if (!ClipSegment(a, b, rect.X, rect.Y, rect.X + rect.Width - 1, rect.Y + rect.Height - 1))
      continue;
    long x0 = std::lround(a.real()), y0 = std::lround(a.imag());
    long x1 = std::lround(b.real()), y1 = std::lround(b.imag());
    long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
    long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, error = dx + dy;
    for (;;) {
      if (inside(x0, y0)) put(static_cast<int>(x0), static_cast<int>(y0));
      if (x0 == x1 && y0 == y1) break;
      long twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
}
