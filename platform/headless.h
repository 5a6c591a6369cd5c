// Drawing without showing, for the programs that only draw (the renderer, the
// benchmarks, the fuzzers): the in-memory display, opened as the program opens
// its own, and the screen it holds. Open it only when the tracer is to draw:
// its plane takes 512 MiB of address space.
#pragma once

#include "platform/screen.h"

// Opens the in-memory display (the drivers registered, the CGA mode) the first
// time it is called; later calls do nothing. Throws std::bad_alloc when the
// screen's plane cannot be reserved.
void OpenMemoryDisplay();
// The screen the open display shows; valid from the first InitGraph on.
const Screen& DisplayScreen();
