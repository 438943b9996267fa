#pragma once

// The flat entry points: one free function per operation of the engine
// interface, taking the engine handle first. A null handle gives the null
// result of the entry's convention; booleans reach the operation as 0 or 1;
// every other argument is passed unchanged.

#include <cstdint>

#include "tarvoni/ipdf.h"

namespace Tarvoni {

// Creates an engine object; the caller owns it and releases it with DeletePDF.
IPDF* NewPDF();
// Destroys the engine object; 0 for a null handle, else 1.
std::int32_t DeletePDF(IPDF* pdf);
// The engine version text, available without an engine object.
const char* GetTarvoniVersion();
// Closes the open page (the operation EndPageEx with the name "EndPage").
std::int32_t EndPage(IPDF* pdf);


#define PDF_FLAT_DECL_s(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_v(name, ret, fparams) ret name fparams;
#define PDF_FLAT_DECL_m(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_p(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_d(name, ret, fparams) double name fparams;
#define PDF_FLAT_DECL_b(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_h(name, ret, fparams) std::uint32_t name fparams;
#define PDF_FLAT_DECL_n(name, ret, fparams) void name fparams;
#define PDF_FLAT_DECL_x(name, ret, fparams)
// Parameter list of a flat entry: the handle, then the operation's own.
#define PDF_HANDLE_PARAMS(...) (IPDF * pdf __VA_OPT__(, ) __VA_ARGS__)

#define PDF_PLACEHOLDER(slot, name, sub, conv) PDF_FLAT_DECL_##conv(name, TResult_##conv, (IPDF * pdf))
#define PDF_OPERATION(slot, name, sub, conv, ret, params, args) \
  PDF_FLAT_DECL_##conv(name, ret, PDF_HANDLE_PARAMS params)
#include "tarvoni/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_OPERATION

} // namespace Tarvoni
