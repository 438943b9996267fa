// The engine services tables use: creating a table on this engine object,
// fonts selected by name key and template sizes.
#include <cmath>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kFontNotFound;
} // namespace

// Zero rows or columns, a CDrvException and a failed allocation are all reported through SetError
// and give a null pointer, so callers must test the result.
CTable* CPDF::CreateTable(std::uint32_t allocRows, std::uint32_t numCols, float width, float defRowHeight) {
  if (allocRows == 0 || numCols == 0) {
    SetError(EngineErr::kInvalidValue, "CreateTable");
    return nullptr;
  }
  // The negated comparison also catches NaN, so a NaN, infinite, zero or negative width reaches
  // the table as 0 instead of failing the call.
  if (!(width > 0) || !std::isfinite(width)) width = 0;
  try {
    // Until release() the smart pointer owns the table, so an exception from Create deletes it.
    auto table = std::make_unique<CTable>(this, width);
    table->Create(allocRows, numCols, defRowHeight);
    return table.release();
  } catch (const DOCDRV::CDrvException& e) {
    SetError(e.Code(), "CreateTable");
  } catch (const std::bad_alloc&) {
    SetError(EngineErr::kOutOfMemory, "CreateTable");
  }
  return nullptr;
}

std::int32_t CPDF::SetFontByKey(std::uint32_t key, std::int32_t style, double size, bool embed,
                                std::int32_t codePage) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetFont");
  try {
    std::int32_t error = kFontNotFound;
    const std::int32_t rc = FindAndActivate("SetFont", 0, key, style, size, embed, codePage, m_FontSelMode, error);
    // Zero and positive results go back unchanged; a negative one is itself the error code to
    // report.
    return rc >= 0 ? rc : SetError(rc, "SetFont");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFont");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "SetFont");
  }
}

// An unknown handle returns false without SetError and leaves both outputs untouched. A box from x
// 10 to 110 gives width 100.
bool CPDF::TemplateSize(std::int32_t handle, float& width, float& height) const noexcept {
  const CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return false;
  width = tpl->MediaBox().x2 - tpl->MediaBox().x1;
  height = tpl->MediaBox().y2 - tpl->MediaBox().y1;
  return true;
}

} // namespace Tarvoni
