// The extended real type of the tracer and the boundedness test: the x87's
// 80-bit long double natively. WebAssembly has no such type (its long double is
// a software 128-bit format, about twenty times slower there), so the web build
// uses double; bench/precision_probe measures what that changes.
#pragma once

#ifdef __EMSCRIPTEN__
using Extended = double;
#else
using Extended = long double;
#endif
