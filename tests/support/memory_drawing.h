// For tests, benchmarks and fuzzing: the program's drawing on the in-memory
// display, set up as the main sequence sets it up, without a window.
#pragma once

// Opens the in-memory display (once) and sets the scales as the program does.
void OpenMemoryDrawing();

// Draws the Julia set of c = re + im i on a clear screen, with no key pressed.
void DrawOnMemory(double re, double im);
