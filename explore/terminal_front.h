// The explorer in a terminal, for where no window can be opened: the panes in
// braille cells (2 x 4 square dots each, a dot a pixel of the core), the locus
// beside the set or under it on a narrow terminal, two status lines under
// them; keys and, where the terminal reports it, the mouse. The terminal is
// platform/terminal's, given back on every way out. A frame is written only
// when what it shows has changed, and only its changed lines.
#pragma once

#include <string>

#include "explore/explorer.h"

// Status lines under the panes: c and the keys' view; the notes or the keys.
inline constexpr int kStatusRows = 2;

// Runs the explorer in the terminal until the user quits; false, with the
// reason in error, when standard input and output are not a terminal. Views
// not given (fit_julia, fit_locus) are fitted to the terminal's panes. What S
// and P print is printed when the terminal is given back.
bool RunTerminal(Explorer& explorer, int threads, bool fit_julia, bool fit_locus,
                 std::string& error);
