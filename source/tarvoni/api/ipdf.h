#pragma once

#include <cstdint>
#include <type_traits>

#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/fonts/pdf_font_records.h"
#include "tarvoni/api/pdf_operation_types.h"
#include "tarvoni/api/pdf_layer_types.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/api/pdf_field_types.h"
#include "tarvoni/api/pdf_signing_types.h"

namespace Tarvoni {

struct TPDFFieldEx;
struct TPDFResetFormAction;
struct TPDFSubmitFormAction;

// The engine interface: one operation per slot, in the order of
// pdf_operations.inc. Slots 0 and 1 are the two destructors.
class IPDF {
 public:
  virtual ~IPDF() = default;

#define PDF_PLACEHOLDER(slot, name, area, conv) \
  virtual TResult_##conv name(TSlot<slot>) { return NotBuilt<TResult_##conv>(#name); }
#define PDF_OPERATION(slot, name, area, conv, ret, params, args) virtual ret name params = 0;
// The polygon and polyline forms are the interface's own: they call the
// combined operation with the kind in front.
#define PDF_INTERFACE_FORWARDER(slot, name, ret, params, call) \
  virtual ret name params { return call; }
#include "tarvoni/api/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_OPERATION
#undef PDF_INTERFACE_FORWARDER

 protected:
  // Reports that an operation is not available in this build and returns the
  // failure of its result type.
  std::int32_t ReportNotBuilt(const char* operation);

 private:
  template <class R>
  R NotBuilt(const char* operation) {
    const std::int32_t code = ReportNotBuilt(operation);
    if constexpr (std::is_void_v<R>) {
      (void)code;
    } else if constexpr (std::is_same_v<R, std::int32_t>) {
      return code;
    } else {
      return R();
    }
  }
};

} // namespace Tarvoni
