// A map of the connectedness locus: each sample of the grid lit when the
// program's boundedness test (the one the parameter search uses) passes c
// there, so a user can see where to pick c.
#pragma once

#include <optional>
#include <vector>

#include "pictures/grid.h"

// width x height square pixels holding the program's sampling box, -1 .. 2 by
// -1 .. 1, with a margin of 0.2 all round: -1.2 .. 2.2 by -1.2 .. 1.2; in the
// textbook's c, the same box turned round, -2.2 .. 1.2, as the Mandelbrot set
// is usually shown.
PixelGrid LocusGrid(int width, int height, bool textbook = false);

// The share of k x k samples of pixel (i, j) whose c passes the test, 0 .. 255,
// for every pixel, row by row. textbook: the grid is in the textbook's c, so
// the test is asked about the program's. The rows are shared among `threads`.
std::vector<uint8_t> MapLocus(const PixelGrid& grid, int k, bool textbook, int threads);

// Inverts the pixels of a small cross centred on plane point (re, im), where
// it falls in the grid.
void MarkPoint(const PixelGrid& grid, double re, double im, std::vector<uint8_t>& levels);
