// The fonts a document uses, new and imported, reported one by one to the
// caller's callback or counted.
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_string.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

// The family name of a font as 8-bit text: UTF-8 for a Unicode name.
std::string FamilyNameOf(const DRV_FONT::IFont& font) {
  const DOCDRV::CString& family = font.Name();
  if (family.IsEmpty()) return std::string();
  if (!family.IsUnicode()) return std::string(reinterpret_cast<const char*>(family.Bytes()), family.Length());
  std::string out(family.Length() * 3 + 1, '\0');
  const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(family.Units(), reinterpret_cast<std::uint8_t*>(&out[0]),
                                                     static_cast<std::uint32_t>(out.size() - 1));
  out.resize(n);
  return out;
}

} // namespace

// The fonts of the document's list in handle order (its own fonts, those of
// imported pages and those a deleted form left to it), then, when the form
// has fields, the fonts of the form's font list. A font of an input file's
// /DR that a form font was made from belongs to neither list: that form
// font stands for it. A font of the document's list is reported even when
// /DR names it too: the page draws with it, and the form with its own font.
std::int32_t CPDF::EnumDocFonts(const void* data, TEnumFontProc2 proc) {
  const CPDFAcroForm* form = m_Doc ? m_Doc->Form.get() : nullptr;
  const bool formFontsListed = form && form->FieldCount() > 0;
  // A font of the document's list tells by its own flag whether it was
  // made for a form (one the deleted form left to the document).
  std::vector<std::pair<DRV_FONT::IFont*, bool>> fonts;
  for (std::int32_t i = 0; i < m_FontManager.FontCount(); ++i) {
    DRV_FONT::IFont* font = m_FontManager.FontAt(i);
    if (font) fonts.emplace_back(font, font->IsFieldFont());
  }
  if (formFontsListed)
    for (std::int32_t i = 0; i < m_FontManager.FormFontCount(); ++i) fonts.emplace_back(m_FontManager.FormFontAt(i), true);
  std::int32_t count = 0;
  for (const auto& [font, formFont] : fonts) {
    if (!font || !font->IsUsed()) continue;
    ++count;
    if (!proc) continue;
    const char* base = font->GetBaseFontName();
    if (!base) base = "";
    const std::string family = FamilyNameOf(*font);
    const char* name = family.empty() ? base : family.c_str();
    if (proc(data, font, font->GetFontType(), base, name, font->HasFontFile(), formFont, font->GetFontFlags()) != 0)
      break;
  }
  return count;
}

} // namespace Tarvoni
