// The fonts a document uses, new and imported, reported one by one to the
// caller's callback or counted.
#include <string>
#include <vector>

#include "foundation/drv_string.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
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

// The form fields keep no font list of their own yet: the fonts of the
// document are all there is to report: its own ones, then those of
// imported pages.
std::int32_t CPDF::EnumDocFonts(const void* data, TEnumFontProc2 proc) {
  std::vector<DRV_FONT::IFont*> fonts;
  for (std::int32_t i = 0; i < m_FontManager.FontCount(); ++i) fonts.push_back(m_FontManager.FontAt(i));
  if (m_Doc) fonts.insert(fonts.end(), m_Doc->ImportedFonts.begin(), m_Doc->ImportedFonts.end());
  std::int32_t count = 0;
  for (DRV_FONT::IFont* font : fonts) {
    if (!font || !font->IsUsed()) continue;
    ++count;
    if (!proc) continue;
    const char* base = font->GetBaseFontName();
    if (!base) base = "";
    const std::string family = FamilyNameOf(*font);
    const char* name = family.empty() ? base : family.c_str();
    if (proc(data, font, font->GetFontType(), base, name, font->HasFontFile(), false, font->GetFontFlags()) != 0)
      break;
  }
  return count;
}

} // namespace Tarvoni
