// The program's one straight pass: prepare the display, fix c, draw, sound the
// completion tone, wait for a key and exit.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Sets Draw.ScaleY so that max_y rows span 2.5 plane units, and Draw.ScaleX so
// that the scales keep the display's pixel aspect.
void SetScales(Aspect aspect, int16_t max_y);

// Runs the whole program; every path ends in ExitProgram.
[[noreturn]] void RunMainSequence();
