// The fallback font of field text: a value with a character the field's
// font has no glyph for is drawn with a host font that has them all.
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_unicode.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

DRV_FONT::IFont* CPDF::FindFontForText(DRV_FONT::IFont* font, const std::uint16_t* text, std::uint32_t length) {
  CHostFontList& hosts = HostFonts();
  hosts.CCMapFileList::Clear();  // completes a delayed scan of the CMap folders
  // The search serves CID fonts only: without a catalogued CMap there is
  // none to write the font with.
  if (hosts.CCMapFileList::Count() == 0) return nullptr;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  DOCDRV::ComputeUnicodeRanges(text, length, masks);
  if ((masks[0] | masks[1] | masks[2] | masks[3]) == 0) return nullptr;
  hosts.EnsureEnabled();
  std::int32_t error = 0;
  DRV_FONT::IFont* found = m_FontManager.FindFontForText(m_FontSearchOrder, font ? font->GetStyle() : 0, true, text,
                                                         length, masks, error);
  if (!found && error < 0 && ((0u - static_cast<std::uint32_t>(error)) & DOCDRV::E_FATAL_ERROR))
    throw DOCDRV::CDrvException(error);
  return found;
}

bool CPDF::UseFieldFallbackFont(CPDFBaseField& field, const std::u16string& text, double size) {
  if (!m_ActiveFont || text.empty()) return false;
  const std::int32_t missing = m_ActiveFont->FindUnsupportedCharW(reinterpret_cast<const std::uint16_t*>(text.c_str()),
                                                                  static_cast<std::uint32_t>(text.size()));
  if (missing < 0) return false;
  DRV_FONT::IFont* fallback =
      FindFontForText(m_ActiveFont, reinterpret_cast<const std::uint16_t*>(text.c_str()),
                      static_cast<std::uint32_t>(text.size()));
  if (!fallback) return false;
  // The field keeps the size and colours it had; only its font changes, in
  // the record it uses (that of a parent the widgets of one value share).
  const std::string name = AddFormFontResource(fallback);
  const CPDFDefaultAppearance* used = field.GetEffectiveDARecord();
  CPDFBaseField& holder = field.TakeFontRecord(name, used ? used->FontSize : 0.0f);
  CPDFDefaultAppearance& record = *holder.DA;
  record.FontName = name;
  // The fallback font stays embedded as it is: it holds every character of
  // the value, and viewers that set the value again draw it with it.
  record.Remapped = false;
  holder.ClearFlags(CPDFBaseAnnot::kRemapFont);
  // Viewers that build the appearance again look the /DA font up in the
  // field's own /DR when it has one (kept from an imported file), not in
  // the form's, where the fallback font is: that /DR would make them lose
  // the whole value.
  field.RemoveKey("/DR", 3);
  holder.RemoveKey("/DR", 3);
  SelectFieldFont(record, size);
  return true;
}

}  // namespace Tarvoni
