// Font resources of imported pages: the font import's font objects take
// the place of plain copies, so that the document decodes, measures and
// draws the pages' text with them, while the written file keeps each font
// dictionary as it was read, once per import.
#include <algorithm>
#include <cstring>
#include <vector>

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

DRV_FONT::IFont* CPDFFile::ImportFontOf(CPDFParsedObj* value) {
  try {
    return Fonts().ImportFont(value);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    return nullptr;
  }
}

DRV_FONT::IFont* CPDFFile::EqualCompositeFont(DRV_FONT::IFont* font) const {
  if (!(ImportFlags & ifPrepareForPDFA) && !(ImportFlags2 & if2Normalize)) return nullptr;
  auto* made = dynamic_cast<CPDFType0*>(font);
  if (!made || !made->Descendant) return nullptr;
  for (DRV_FONT::IFont* listed : m_Engine.Doc().ImportedFonts) {
    auto* other = dynamic_cast<CPDFType0*>(listed);
    if (!other || other == made || other->Descendant != made->Descendant) continue;
    const bool sameEncoding = made->EncodingCMap ? other->EncodingCMap == made->EncodingCMap
                                                 : !other->EncodingCMap && other->EncodingName == made->EncodingName;
    if (!sameEncoding) continue;
    // The written font keeps its own /ToUnicode: a font whose map says
    // something else stays apart, so that no text loses its Unicode values.
    const bool mapsAlike = !made->ToUnicode || made->ToUnicode == other->ToUnicode ||
                           (other->ToUnicode && *other->ToUnicode == *made->ToUnicode);
    if (mapsAlike) return other;
  }
  return nullptr;
}

// A simple font whose character range or widths the font import repaired
// is written with the repaired values: the copy of its dictionary says
// what the document measures and draws with.
void CPDFFile::TakeOverRepairedRange(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (!simple || !simple->RangeRepaired() || !made || made->Kind() != CPDFImportedObject::kDictionary) return;
  for (const char* key : {"/FirstChar", "/LastChar", "/Widths"})
    while (made->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
    }
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  keys.AddInteger(made, nullptr, "/FirstChar", static_cast<std::int32_t>(simple->GetFirstChar()));
  keys.AddInteger(made, nullptr, "/LastChar", static_cast<std::int32_t>(simple->GetLastChar()));
  const std::vector<float>& widths = simple->ImportedWidths();
  keys.AddReals(made, keys.AddArray(made, nullptr, "/Widths"), nullptr, widths.data(),
                static_cast<std::uint32_t>(widths.size()));
}

DOCDRV::CBaseResource* CPDFFile::AdoptDocumentFont(DRV_FONT::IFont& font, CImportedFontCopy& slot,
                                                   DOCDRV::CBaseObject* copy) {
  TakeOverRepairedRange(font, copy);
  slot.Bind(font, copy);
  CPDFDocument& doc = m_Engine.Doc();
  const bool owned = std::any_of(doc.FontImporters.begin(), doc.FontImporters.end(),
                                 [this](const std::shared_ptr<void>& p) { return p.get() == m_Fonts.get(); });
  if (!owned) doc.FontImporters.push_back(m_Fonts);
  if (std::find(doc.ImportedFonts.begin(), doc.ImportedFonts.end(), &font) == doc.ImportedFonts.end())
    doc.ImportedFonts.push_back(&font);
  return &font;
}

DOCDRV::CBaseResource* CPDFFile::ImportDocumentFont(CPDFParsedRef* ref, int depth) {
  DOCDRV::CBaseObject* known = GetRefObject(ref);
  if (auto* font = dynamic_cast<DRV_FONT::IFont*>(known)) return font;
  // Reached before as another kind of object: it stays what it became.
  if (known && !dynamic_cast<CPDFImportedObject*>(known)) return nullptr;
  DRV_FONT::IFont* font = ImportFontOf(ref);
  if (DRV_FONT::IFont* equal = EqualCompositeFont(font)) {
    SetRefObject(ref, equal);
    return equal;
  }
  CImportedFontCopy* slot = CopySlotOf(font);
  if (!slot) return nullptr;
  auto* copy = dynamic_cast<CPDFImportedObject*>(ImportReferenced(ref, DOCDRV::otFont, depth));
  if (!copy) return nullptr;
  SetRefObject(ref, font);
  return AdoptDocumentFont(*font, *slot, copy);
}

DOCDRV::CBaseObject* CPDFFile::ImportFontDescriptorCopy(CPDFParsedRef* ref, int depth) {
  const bool known = GetRefObject(ref) != nullptr;
  DOCDRV::CBaseObject* copy = ImportReferenced(ref, DOCDRV::otUnknownObj, depth);
  // The fonts are imported before their dictionaries are copied: the
  // written descriptor gives the box the document's font uses.
  const float* box = m_Fonts ? m_Fonts->RepairedFontBox(ref->ObjNum) : nullptr;
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (known || !box || !made || made->Kind() != CPDFImportedObject::kDictionary) return copy;
  while (made->RemoveKey("/FontBBox", 9)) {
  }
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  keys.AddReals(made, keys.AddArray(made, nullptr, "/FontBBox"), nullptr, box, 4);
  return copy;
}

DOCDRV::CBaseResource* CPDFFile::ImportDirectFont(CPDFParsedDict* dict, int depth) {
  DRV_FONT::IFont* font = ImportFontOf(dict);
  CImportedFontCopy* slot = CopySlotOf(font);
  if (!slot) return nullptr;
  // A font met in place once more (a resource dictionary shared by
  // reference and imported again) keeps the copy it got first.
  if (slot->Copy()) return font;
  if (DRV_FONT::IFont* equal = EqualCompositeFont(font)) return equal;
  DOCDRV::CBaseObject* copy = CopyDirectValue(dict, DOCDRV::otFont, depth);
  return AdoptDocumentFont(*font, *slot, copy);
}

} // namespace Tarvoni
