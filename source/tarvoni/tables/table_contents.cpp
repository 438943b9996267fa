// The table operations that put contents into elements: text, images from
// files or memory, templates and nested tables. A new content replaces the
// old one of its layer in the element itself, also in a tfStatic cell (the
// flag protects against clearing the table, not against an explicit set),
// and never reaches the cells of a row or of the table.
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// SetCellImageA returns this code when a foreground image is aimed at a column, a row or the table
// instead of a cell.
constexpr std::int32_t kNoForegroundObjects = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 448);

} // namespace

// Runs a content change, logging engine and allocation failures at the line
// of the operation.
template <class F>
static std::int32_t Guarded(CTable& table, std::int32_t line, F&& change) {
  // The change runs at once inside this call, so the lambdas may capture the caller's locals by
  // reference. Exceptions of other types pass through to the caller.
  try {
    change();
    // Clearing a layer counts as success too: a change that returns early after removing the old
    // content also ends here.
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    // ReportCode hands the code back after logging it, so callers get the engine's own error code
    // here, while a bad address gives -1.
    return table.ReportCode(e.Code(), line);
  } catch (const std::bad_alloc&) {
    return table.ReportCode(EngineErr::kOutOfMemory, line);
  }
}

// The unsigned indexes go through AddressCell, so text can only be put into a single cell, never
// into a column, a row or the table.
std::int32_t CTable::SetCellTextA(std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                                  std::int32_t vAlign, const char* text, std::uint32_t length) {
  CTableCell* cell = AddressCell(row, column, 2635, 2637);
  if (!cell) return -1;
  // The layout is dropped before the change runs, because a change that fails halfway may already
  // have removed the old content and with it the sizes measured from it.
  InvalidateLayout();
  return Guarded(*this, 1753, [&] {
    // All foreground kinds go, so new text also replaces an image, a template or a nested table.
    // The background layer stays.
    cell->RemoveContents(dcForeGround | dcAllCont);
    // This test comes after the removal on purpose: null or empty text is the way to clear the
    // cell's foreground.
    if (!text || length == 0) return;
    auto content = std::make_unique<CCellText>(hAlign, vAlign);
    content->SetText(text, length);
    cell->AppendContent(std::move(content));
  });
}

std::int32_t CTable::SetCellTextW(std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                                  std::int32_t vAlign, const std::uint16_t* text, std::uint32_t length) {
  CTableCell* cell = AddressCell(row, column, 2644, 2646);
  if (!cell) return -1;
  InvalidateLayout();
  return Guarded(*this, 1770, [&] {
    cell->RemoveContents(dcForeGround | dcAllCont);
    // As in SetCellTextA, null or empty text leaves the foreground empty and the call returns 0.
    // The length counts 16-bit units, not bytes.
    if (!text || length == 0) return;
    auto content = std::make_unique<CCellText>(hAlign, vAlign);
    content->SetText(text, length);
    cell->AppendContent(std::move(content));
  });
}

std::int32_t CTable::SetCellImageA(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                                   std::int32_t vAlign, float width, float height, const char* path,
                                   std::uint32_t index) {
  ITable* element = Address(row, column, 2521, 2532);
  if (!element) return -1;
  InvalidateLayout();
  // The refusal comes before any removal, so the element keeps its contents. Background images may
  // go to every kind of element.
  if (foreground && element->Kind() != ekCell) return ReportCode(kNoForegroundObjects, 379);
  return Guarded(*this, 379, [&] {
    // The layer bit limits the removal: a background image leaves the cell's text in place, and a
    // foreground image replaces it.
    element->RemoveContents((foreground ? dcForeGround : dcBackGround) | dcAllCont);
    if (!path || !*path) return;
    auto content = std::make_unique<CCellImage>(foreground, hAlign, vAlign, width, height, index);
    content->SetPath(path);
    element->AppendContent(std::move(content));
  });
}

std::int32_t CTable::SetCellImageW(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                                   std::int32_t vAlign, float width, float height, const std::uint16_t* path,
                                   std::uint32_t index) {
  ITable* element = Address(row, column, 2541, 2552);
  if (!element) return -1;
  InvalidateLayout();
  return Guarded(*this, 398, [&] {
    element->RemoveContent(cctImage, foreground);
    // A null or empty path makes the call a plain removal that still returns 0.
    if (!path || !*path) return;
    auto content = std::make_unique<CCellImage>(foreground, hAlign, vAlign, width, height, index);
    content->SetPath(path);
    element->AppendContent(std::move(content));
  });
}

std::int32_t CTable::SetCellImageData(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                                      std::int32_t vAlign, float width, float height, const void* data,
                                      std::uint32_t length, std::uint32_t index) {
  ITable* element = Address(row, column, 2561, 2572);
  if (!element) return -1;
  InvalidateLayout();
  return Guarded(*this, 417, [&] {
    element->RemoveContent(cctImage, foreground);
    // Null data or a length of 0 adds no image, so the call then only removes.
    if (!data || length == 0) return;
    auto content = std::make_unique<CCellImage>(foreground, hAlign, vAlign, width, height, index);
    content->SetData(data, length);
    element->AppendContent(std::move(content));
  });
}

std::int32_t CTable::SetCellTemplate(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                                     std::int32_t vAlign, std::int32_t handle, float width, float height) {
  float w = 0, h = 0;
  // The handle is checked before the element is addressed, so a bad one changes nothing. The size
  // found here serves only as that check; the content gets the caller's width and height. A table
  // without an engine object ends here as well.
  if (!m_PDF || !m_PDF->TemplateSize(handle, w, h)) return ReportError(2613, "Invalid template handle!");
  ITable* element = Address(row, column, 2614, 2625);
  if (!element) return -1;
  InvalidateLayout();
  return Guarded(*this, 433, [&] {
    element->RemoveContent(cctTemplate, foreground);
    // There is no clearing form as for text and images: a call that gets this far adds a template.
    element->AppendContent(std::make_unique<CCellTemplate>(foreground, hAlign, vAlign, width, height, handle));
  });
}

std::int32_t CTable::SetCellTable(std::uint32_t row, std::uint32_t column, std::int32_t hAlign, std::int32_t vAlign,
                                  CTable* subTable) {
  if (!subTable) return ReportError(2603, "Parameter SubTable must be a valid table pointer!");
  // Only direct self-insertion is caught here. A longer cycle, such as A in B and B in A, is
  // accepted and ends during drawing, where DrawTable returns 0 for a table that is already busy.
  if (subTable == this) return ReportError(2604, "You cannot insert a table into itself!");
  CTableCell* cell = AddressCell(row, column, 2605, 2607);
  if (!cell) return -1;
  InvalidateLayout();
  return Guarded(*this, 1736, [&] {
    // The nested table takes over the whole foreground, so text or an image set earlier is gone,
    // and a later SetCellTextA or SetCellTextW removes the nested table in the same way.
    cell->RemoveContents(dcForeGround | dcAllCont);
    cell->AppendContent(std::make_unique<CCellTable>(hAlign, vAlign, subTable));
  });
}

} // namespace Tarvoni
