// The main sequence: the display opened, c read or chosen, the set traced, the
// tone, the key, the exit.
#include "control/main_sequence.h"

#include <cmath>
#include <cstdio>

#include "julia/draw_state.h"
#include "julia/parameter_search.h"
#include "julia/parse_parameter.h"
#include "julia/scales.h"
#include "julia/tracer.h"
#include "platform/platform.h"

namespace {

// Every driver used is built in and nothing is read from here.
constexpr const char* kDriverDirectory = "/usr/share/cgajulia";
constexpr int kToneFreqHz = 2000;
constexpr int kToneDurationMs = 20;

// Argument i as a number; an unreadable one ends the program with its position.
double ReadArgument(int i) {
  long parse_error = 0;
  double value = ParseParameter(ArgumentText(i), parse_error);
  if (parse_error != 0) {
    CloseDisplay();
    WriteNumberLine(parse_error);
    ExitProgram(0);
  }
  return value;
}

// The command that draws the chosen c again, for the user who wants it back.
void NoteParameter() {
  char re[40];
  char im[40];
  FormatParameter(Draw.ParamRe, re, sizeof re);
  FormatParameter(Draw.ParamIm, im, sizeof im);
  char command[100];
  std::snprintf(command, sizeof command, "cgajulia %s %s", re, im);
  NoteChosenParameter(command);
}

void ShowParameter() {
  char re[40];
  char im[40];
  FormatParameter(Draw.ParamRe, re, sizeof re);
  FormatParameter(std::fabs(Draw.ParamIm), im, sizeof im);
  char caption[100];
  std::snprintf(caption, sizeof caption, "c = %s %c %si", re,
                std::signbit(Draw.ParamIm) ? '-' : '+', im);
  ShowCaption(caption);
}

}  // namespace

void RunMainSequence() {
  for (const DriverImage* image : kDriverImages) {
    if (RegisterDriver(*image) < 0) ExitProgram(0);
  }
  SeedFromClock();

  int16_t driver = kCgaDriver;
  int16_t mode = kCgaHighMode;
  InitGraph(driver, mode, kDriverDirectory);
  Aspect aspect = DisplayAspect();
  SetScales(aspect, DisplayMaxY());
  Draw.Aborted = false;

  if (ArgumentCount() == 2) {
    Draw.ParamRe = ReadArgument(1);
    Draw.ParamIm = ReadArgument(2);
  } else {
    FindParameter();
    NoteParameter();
  }
  ShowParameter();

  ClearDisplay();
  TraceJulia(0, 0, 0);

  ToneOn(kToneFreqHz);
  Pause(kToneDurationMs);
  ToneOff();

  // A key that stopped the drawing is still waiting, so it ends this wait at once.
  ReadKeyChar();
  while (KeyWaiting()) ReadKeyChar();

  CloseDisplay();
  ExitProgram(0);
}
