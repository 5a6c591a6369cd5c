// The pieces of a command line that cgajulia-render and cgajulia-explore read
// alike: numbers as cgajulia reads c, a view of the plane, and colours. Each
// reader gives false with a message naming the argument when it cannot read it.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/colouring.h"
#include "pictures/grid.h"
#include "pictures/palette.h"

// text as a message shows it: the control characters (C0, DEL, C1) as C's
// escapes (\e, \n, \x01, \u009b) and bytes that are no UTF-8 as \xHH, so
// that nothing echoed from an argument acts on the terminal; the rest as it is.
std::string Escaped(std::string_view text);

// text in single quotes, for messages, Escaped.
std::string Quoted(std::string_view text);

// A number as cgajulia reads its arguments; what names it in the message.
bool ReadNumber(std::string_view text, const std::string& what, double& value, std::string& error);

// RE,IM,WIDTH: a centre and a width above 0; option names it in the message.
bool ReadView(std::string_view text, const std::string& option, View& view, std::string& error);

// FOREGROUND[,BACKGROUND], each a CGA colour name or #rrggbb; the background
// stays as it was when not given.
bool ReadColours(std::string_view text, Colour& foreground, Colour& background, std::string& error);

// A gradient: one of the program's own by name, or two to 64 colours (CGA
// names or #rrggbb) separated by commas; option names it in the message.
bool ReadPalette(std::string_view text, const std::string& option, Palette& palette,
                 std::string& error);

// What ReadPalette reads back as palette: its name, or its colours.
std::string PaletteText(const Palette& palette);

// A colour mode by name; option names it in the message.
bool ReadMode(std::string_view text, const std::string& option, ColourMode& mode,
              std::string& error);

// The CGA name of a colour where it has one, else #rrggbb: what ReadColours reads back.
std::string ColourName(Colour colour);

// A double as the shortest digits that ReadNumber reads back as exactly x.
std::string NumberText(double x);

// What is wrong with the long option `text` (as typed, "--" and all) that
// getopt_long refused from longs: unknown, ambiguous, or its value.
std::string LongOptionError(std::string_view text, const option* longs);

// Splits argv into the options with their values, in order (argv[0] first and
// a null last, for getopt_long), and the positional arguments, in order. An
// argument that starts like a negative number is positional, as users type it.
void SplitArguments(int argc, char** argv, const char* shorts, const option* longs,
                    std::vector<char*>& option_words, std::vector<std::string>& positional);

// --seed's value: a whole number from 0 to 2^64 - 1, digits alone; false with
// a message in error otherwise.
bool ReadSeed(const std::string& text, uint64_t& seed, std::string& error);

// The most threads a program may draw on.
inline constexpr int kMostThreads = 1024;

// A whole number from low to high as digits alone (no blank, no sign); what
// names it in the message.
bool ReadWhole(std::string_view text, const std::string& what, long low, long high, long& value,
               std::string& error);

// --threads's value: 1 to kMostThreads.
bool ReadThreads(std::string_view text, int& threads, std::string& error);
