// Reading c from the command line, and writing it back as digits that read
// back the same.
//
// Accepted text: leading blanks, an optional sign, digits, optionally "." and
// digits, optionally "E" or "e", an optional sign and digits, with nothing left
// over; the exponent's magnitude must stay below 4999 and the value within the
// range of a double.
#pragma once

#include <cstddef>
#include <string_view>

// The value of text, accumulated in extended precision and stored as a double.
// parse_error is 0 when the whole text was read; otherwise the value is 0 and
// parse_error is the 1-based position of the character where reading stopped
// (the text's length + 1 when it ran off the end, the number's first character
// when its value lies beyond the range of a double).
double ParseParameter(std::string_view text, long& parse_error);

// Writes x into text (at least 32 chars) as the shortest digits that
// ParseParameter reads back as exactly x; x must be finite.
void FormatParameter(double x, char* text, std::size_t size);
