// Font resources of imported pages: the font import's font objects take
// the place of plain copies, so that the document decodes, measures and
// draws the pages' text with them, while the written file keeps each font
// dictionary as it was read, once per import.
#include <algorithm>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {

// The slot for the dictionary copy of the fonts the import makes.
CImportedFontCopy* CopySlotOf(DRV_FONT::IFont* font) {
  if (auto* simple = dynamic_cast<CPDFAnsiFontBase*>(font)) return &simple->DocumentCopy();
  if (auto* composite = dynamic_cast<CPDFType0*>(font)) return &composite->DocumentCopy();
  return nullptr;
}

} // namespace

DOCDRV::CBaseResource* CPDFFile::ImportDocumentFont(CPDFParsedRef* ref, int depth) {
  DOCDRV::CBaseObject* known = GetRefObject(ref);
  if (auto* font = dynamic_cast<DRV_FONT::IFont*>(known)) return font;
  // Reached before as another kind of object: it stays what it became.
  if (known && !dynamic_cast<CPDFImportedObject*>(known)) return nullptr;
  DRV_FONT::IFont* font = nullptr;
  try {
    font = Fonts().ImportFont(ref);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    font = nullptr;
  }
  CImportedFontCopy* slot = CopySlotOf(font);
  if (!slot) return nullptr;
  auto* copy = dynamic_cast<CPDFImportedObject*>(ImportReferenced(ref, DOCDRV::otFont, depth));
  if (!copy) return nullptr;
  slot->Bind(*font, copy);
  SetRefObject(ref, font);
  CPDFDocument& doc = m_Engine.Doc();
  const bool owned = std::any_of(doc.FontImporters.begin(), doc.FontImporters.end(),
                                 [this](const std::shared_ptr<void>& p) { return p.get() == m_Fonts.get(); });
  if (!owned) doc.FontImporters.push_back(m_Fonts);
  if (std::find(doc.ImportedFonts.begin(), doc.ImportedFonts.end(), font) == doc.ImportedFonts.end())
    doc.ImportedFonts.push_back(font);
  return font;
}

} // namespace Tarvoni
