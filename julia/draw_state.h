// The tracer's record, the program-wide state: one instance, owned by the main
// sequence for the whole run (a picture method sets it only through
// TracerSession). The main sequence sets the scales and clears Aborted; it or
// FindParameter writes c; TraceJulia reads c and the scales and sets Aborted
// from the keyboard.
#pragma once

struct DrawState {
  double ParamRe = 0;  // the parameter c of f(z) = z^2 - c
  double ParamIm = 0;
  double ScaleX = 0;     // plane units per pixel column
  double ScaleY = 0;     // plane units per pixel row
  bool Aborted = false;  // a key was seen during drawing
};

inline DrawState Draw;  // the one instance
