#pragma once

#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

// The engine object as callers get it from NewPDF. Every operation of the
// interface runs in an operation scope, so an error that aborts the document
// somewhere inside it frees the document only when the caller's call
// returns, never under code that still works on it. Operations the engine
// calls on itself nest in the caller's scope.
class CPDFEntry final : public CPDF {
 public:
#define PDF_PLACEHOLDER(slot, name, area, conv)
#define PDF_INTERFACE_FORWARDER(slot, name, ret, params, call)
#define PDF_OPERATION(slot, name, area, conv, ret, params, args) \
  ret name params override {                                     \
    TOperationScope scope(*this);                                \
    return scope.Run([&]() -> ret { return CPDF::name args; });  \
  }
#include "tarvoni/api/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_INTERFACE_FORWARDER
#undef PDF_OPERATION
};

} // namespace Tarvoni
