#pragma once

// Helpers of the navigation operations of the engine object.

#include <cstdint>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

std::uint32_t NavTextLength(const char* text) noexcept;
std::uint32_t NavTextLength(const std::uint16_t* text) noexcept;
// The part of a path after its last slash or backslash.
std::u16string FileNamePart(const std::u16string& path);
// Throws a negative code as an engine exception.
void NavCheck(std::int32_t rc);
// A file's status-change and modification times; 0 where unknown.
void FileTimes(const std::string& path, std::int64_t& created, std::int64_t& modified);

// Runs a navigation operation under the error rules of the engine's operations.
template <class F>
std::int32_t CPDF::NavCall(const char* operation, F&& step) {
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
