// Which vector instructions the processor has, for the pictures that follow
// orbits side by side: each such loop is compiled twice, for AVX2 and for the
// baseline, and picks one when called (an ifunc, the loader's choice, would
// run before a sanitizer's start).
#pragma once

// True when the processor runs AVX2, and this build compiles a loop for it
// (GCC on x86-64); asked once, then remembered.
bool HasAvx2();
