// The fallback font of field text: a value with a character the field's
// font has no glyph for is drawn with an installed font that has them all,
// found through fontconfig and embedded, so that every viewer shows the
// value as it was given (and text extraction reads it back).
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_unicode.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_system_fonts.h"

namespace Tarvoni {

namespace {
// The characters of UTF-16 text (surrogate pairs joined); controls, which
// no font draws, are left out.
std::vector<std::uint32_t> TextCharacters(const std::u16string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    out.push_back(c);
  }
  return out;
}
}  // namespace

DRV_FONT::IFont* CPDF::FindFallbackFont(const std::u16string& text) {
  if (!m_FontManager.FallbackAllowed()) return nullptr;
  TSystemFontRequest request;
  request.Characters = TextCharacters(text);
  if (request.Characters.empty()) return nullptr;
  // Outlines of a font program the engine embeds.
  request.Format = TSystemFontFormat::TrueType;
  const TSystemFontFile file = FindSystemFont(request);
  if (!file.Found()) return nullptr;
  DRV_FONT::IFont* previous = m_ActiveFont;
  const double size = previous ? previous->GetFontSize() : 10;
  const std::int32_t rc =
      LoadFontExA(file.Path.c_str(), static_cast<std::uint32_t>(file.Index), 0, size, true, DRV_FONT::fcpUnicode);
  if (rc < 0) {
    // Running out of memory ends the appearance; a font that cannot be
    // loaded only leaves the field's own font in place.
    if ((0u - static_cast<std::uint32_t>(rc)) & DOCDRV::E_FATAL_ERROR) throw DOCDRV::CDrvException(rc);
    return nullptr;
  }
  return m_ActiveFont;
}

DRV_FONT::IFont* CPDF::FindFontForText(DRV_FONT::IFont* font, const std::uint16_t* text, std::uint32_t length) {
  CHostFontList& hosts = HostFonts();
  hosts.CCMapFileList::Clear();  // completes a delayed scan of the CMap folders
  // No catalogued CMap file is needed: the font found is written for
  // Unicode text with its program embedded, so refusing the search without
  // one would only leave the characters undrawn.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  DOCDRV::ComputeUnicodeRanges(text, length, masks);
  if ((masks[0] | masks[1] | masks[2] | masks[3]) == 0) return nullptr;
  hosts.EnsureEnabled();
  std::int32_t error = 0;
  DRV_FONT::IFont* found = m_FontManager.FindFontForText(m_FontSearchOrder, font ? font->GetStyle() : 0, true, text,
                                                         length, masks, error);
  if (!found && error < 0 && ((0u - static_cast<std::uint32_t>(error)) & DOCDRV::E_FATAL_ERROR))
    throw DOCDRV::CDrvException(error);
  if (found) return found;
  // Without a registered host font that covers the text the installed
  // fonts are asked, so that the value still shows as it was given.
  return FindFallbackFont(std::u16string(reinterpret_cast<const char16_t*>(text), length));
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
  // The field keeps the size and colours it had; only its font changes.
  CPDFDefaultAppearance& own = field.OwnDA();
  own.FontName = AddFormFontResource(fallback);
  // The fallback font stays embedded as it is: it holds every character of
  // the value, and viewers that set the value again draw it with it.
  own.Remapped = false;
  field.ClearFlags(CPDFBaseAnnot::kRemapFont);
  // Viewers that build the appearance again look the /DA font up in the
  // field's own /DR when it has one (kept from an imported file), not in
  // the form's, where the fallback font is: that /DR would make them lose
  // the whole value.
  field.RemoveKey("/DR", 3);
  SelectFieldFont(own, size);
  return true;
}

}  // namespace Tarvoni
