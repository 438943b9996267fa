#pragma once

// Helpers of the annotation operations of the engine object.

#include <cstdint>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace AnnotErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kNotSupported = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 345);  // "Feature or value not supported!"
constexpr std::int32_t kMarkupOnly = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 475);
} // namespace AnnotErr

// Throws a negative code as an engine exception.
inline void AnnotCheck(std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

// Runs an annotation operation under the error rules of the engine's operations.
template <class F>
std::int32_t CPDF::AnnotCall(const char* operation, F&& step) {
  try {
    return step();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

} // namespace Tarvoni
