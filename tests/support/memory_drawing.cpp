#include "tests/support/memory_drawing.h"

#include "control/draw_state.h"
#include "control/main_sequence.h"
#include "julia/tracer.h"
#include "platform/testing.h"

void OpenMemoryDrawing() {
  static bool open = false;
  if (open) return;
  open = true;
  OpenMemoryDisplay();
  SeedFromClock();
  SetScales(DisplayAspect(), DisplayMaxY());
}

void DrawOnMemory(double re, double im) {
  OpenMemoryDrawing();
  Draw.ParamRe = re;
  Draw.ParamIm = im;
  Draw.Aborted = false;
  ClearDisplay();
  TraceJulia(0, 0, 0);
}
