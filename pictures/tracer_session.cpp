// The program's tracer and search as a session: Draw, the screen and the
// random generator set and read through it.
#include "pictures/tracer_session.h"

#include "julia/draw_state.h"
#include "julia/parameter_search.h"
#include "julia/tracer.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

std::mutex the_tracer;  // Draw, the display's screen and the generator

}  // namespace

TracerSession::TracerSession(uint64_t seed) : hold_(the_tracer) {
  SeedRandom(seed);
}

Complex TracerSession::ChooseParameter() {
  FindParameter();
  return {Draw.ParamRe, Draw.ParamIm};
}

void TracerSession::Trace(Complex c, Scales scales) {
  OpenMemoryDisplay();
  Draw.ParamRe = c.real();
  Draw.ParamIm = c.imag();
  Draw.ScaleX = scales.X;
  Draw.ScaleY = scales.Y;
  Draw.Aborted = false;
  ClearDisplay();
  TraceJulia(0, 0, 0);
}

bool TracerSession::OnThePlane(double u, double v, Scales scales) const {
  Draw.ScaleX = scales.X;
  Draw.ScaleY = scales.Y;
  return PlaneToPixel(u, v).has_value();
}

bool TracerSession::IsLitAt(double u, double v) const {
  std::optional<PixelPos> p = PlaneToPixel(u, v);
  return p && ReadPixel(*p) != 0;
}

long TracerSession::LitCount() const {
  return TracedScreen().CountLit();
}

const Screen& TracerSession::TracedScreen() const {
  return DisplayScreen();
}
