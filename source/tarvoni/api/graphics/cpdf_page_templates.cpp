// Page templates: pages kept outside the page tree under a name of the
// document's /Templates name tree, begun, drawn and ended like pages.
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNullString;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
} // namespace

// Opens a named page template for drawing. BeginPageTemplate checks the state, looks the name up
// in the document's name tree and either takes the page found there or makes, registers and sizes
// a new one; both ways end in OpenPageTemplate. That makes earlier content plain, sets the page as
// m_OpenPage, starts its content and only then sets the drawing state, the coordinates and the
// page structure. Errors come back as negative codes, success as 0.
std::int32_t CPDF::OpenPageTemplate(CPDFPage* page, bool useAutoTemplates) {
  const char* op = "BeginPageTemplate";
  try {
    // Content compressed when the template was ended becomes plain again,
    // so that new content goes on where the old ends.
    FinishPageCompression();
    // A level of 0 marks a stream that is already plain, so it is skipped. The level is cleared
    // after decompressing: if that throws, the stream is still marked and the next attempt takes
    // it up again.
    for (DOCDRV::CStreamObj* stream : page->ContentList()) {
      if (stream->ClosedPageLevel == 0) continue;
      StreamDecompress(stream);
      stream->ClosedPageLevel = 0;
    }
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  }
  m_OpenPage = page;
  const std::int32_t rc = page->BeginContent(*this, static_cast<std::uint32_t>(m_AllocBy));
  if (rc < 0) {
    m_OpenPage = nullptr;
    return SetError(rc, op);
  }
  ResetDrawingState();
  ApplyPageCoords(m_PageCoords);
  const std::int32_t keyRc = BeginPageStructure(op);
  if (keyRc < 0) return keyRc;
  if (!useAutoTemplates) return 0;
  try {
    PlaceAutoTemplates();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, op);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  }
  return 0;
}

std::int32_t CPDF::BeginPageTemplate(const char* name, bool useAutoTemplates) {
  const char* op = "BeginPageTemplate";
  if (OpenTarget()) return SetError(EngineErr::kOpenPage, op);
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, op);
  if (!name || !*name) return SetError(kNullString, op);
  try {
    const std::uint16_t* wide = nullptr;
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(name));
    // The length changes its meaning here: an "é" counts as two bytes in UTF-8 but as one unit in
    // UTF-16. The lookup and the new key below must both use the converted length with the
    // converted name.
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* slot = m_UniBuf.UTF8ToUTF16(name, length, &m_ErrLog);
      if (!slot) return SetError(EngineErr::kOutOfMemory, op);
      if (slot->Length == 0) return SetError(kNullString, op);
      wide = slot->Units();
      length = slot->Length;
    }
    CPDFNameTree& tree = Navigation().NameTrees.Get(ntTemplates);
    DOCDRV::CBaseObject* existing = wide ? tree.FindNameW(wide, length) : tree.FindName(name, length);
    // A template found by name keeps its boxes and rotation, since the set-up below is skipped.
    // Auto templates are off whatever the caller passed, so reopening does not draw them again
    // over the old content.
    if (existing) {
      if (existing->GetTypeCode() != DOCDRV::otPageTemplate) return SetError(EngineErr::kUnknown, op);
      return OpenPageTemplate(static_cast<CPDFPage*>(existing), false);
    }
    CPDFDocument& doc = Doc();
    auto* page = new CPDFPage(0);
    if (!doc.PageTemplates.AddOwned(page)) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    // The type code has to be set before the name is looked up again: the check above accepts an
    // entry as a page only by this code, and the cast there relies on it.
    page->SetTypeCode(DOCDRV::otPageTemplate);
    CPDFNameTree::TEntry& entry = tree.Append(page);
    if (wide) tree.SetKeyW(entry, wide, length);
    else tree.SetKey(entry, name, length, 0);
    page->SetBox(pbMediaBox, TPDFRect{m_DefMediaBox[0], m_DefMediaBox[1], m_DefMediaBox[2], m_DefMediaBox[3]});
    page->SetRotation(m_Orientation);
    // Only the difference of elements 2 and 0 decides: 0 and 595 set a crop box, while 0 and 10 do
    // not, as the difference must exceed 10.
    if (m_DefCropBox[2] - m_DefCropBox[0] > 10.0f) {
      const std::int32_t rc =
          page->SetBox(pbCropBox, TPDFRect{m_DefCropBox[0], m_DefCropBox[1], m_DefCropBox[2], m_DefCropBox[3]});
      if (rc < 0) throw DOCDRV::CDrvException(rc);
    }
    return OpenPageTemplate(page, useAutoTemplates);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, op);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  } catch (...) {
    return SetError(EngineErr::kUnknown, op);
  }
}

} // namespace Tarvoni
