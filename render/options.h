// The command line of cgajulia-render: getopt_long options in any order with
// the two numbers of c, negative ones included, and what they ask for.
#pragma once

#include <string>
#include <string_view>

#include "render/option_readers.h"
#include "render/request.h"

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Reads argv into options; on kUsageError, error holds a message naming the
// argument and what is wrong with it.
ParseOutcome ParseRenderOptions(int argc, char** argv, PictureRequest& options, std::string& error);

// The same for a request's text form, a cgajulia-render command as
// RequestCommand writes it (its words apart at spaces, or in single quotes).
ParseOutcome ReadRequest(std::string_view command, PictureRequest& request, std::string& error);

// The text that --help prints.
const char* RenderUsage();

// The largest width or height a picture may have (a pyramid's: render/pyramid.h).
inline constexpr int kLargestSide = 16384;
inline constexpr int kLargestSupersample = 8;
inline constexpr int kMostFramesPerSecond = 240;
