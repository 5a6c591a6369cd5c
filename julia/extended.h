// The extended real type of the tracer's and the search's arithmetic: the x87's
// 80-bit long double natively. WebAssembly has no such type (its long double is
// a software 128-bit format, many times slower), so the web build uses double.
#pragma once

#if defined(__EMSCRIPTEN__) || defined(CGAJULIA_EXTENDED_IS_DOUBLE)
using Extended = double;
#else
using Extended = long double;
#endif
