// The program's one straight pass: prepare the display, fix c, draw, sound the
// completion tone, wait for a key and exit.
#pragma once

// Runs the whole program; every path ends in ExitProgram.
[[noreturn]] void RunMainSequence();
