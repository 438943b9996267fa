// Fonts of single fields: a font chosen by name is a font of the form's
// font list (listed in /DR, named in the field's /DA), handed out as its
// place in that list with the form-font bit.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kFontNotFound;
using Tarvoni::EngineErr::kFontNameNotFoundA;
using Tarvoni::EngineErr::kFontNameNotFoundW;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;  // graphics flag gfAnsiStringIsUTF8

bool IsFieldFontCodePage(std::int32_t cp) noexcept { return (cp >= 0 && cp <= 62) || cp == 65 || cp == 70; }

// Check boxes and radio buttons draw their marks with ZapfDingbats only.
bool TakesFont(const CPDFBaseField& field) noexcept { return field.GetFieldKind() != ftCheckBox; }
} // namespace

void CPDF::UseFieldFont(CPDFBaseField& field, DRV_FONT::IFont* font, double size) {
  // Viewers that build appearances themselves need every code of the
  // encoding, not only the glyphs this document drew.
  try {
    font->UseFullEncoding();
  } catch (const DOCDRV::CDrvException&) {
    // Fonts copied from input files keep the encoding they came with.
  }
  font->SetFieldFont(true);
  const std::int32_t index = Form().AddFieldFont(font);
  const std::string name = m_Doc->Form->FieldFonts[static_cast<std::size_t>(index)].ResourceName;
  const float stored = size < 1.01 || !std::isfinite(size) ? 0.0f : static_cast<float>(size);
  field.DeleteAppearance();
  // The record the field uses takes the font where it is kept, unless it is
  // a parent's that names another font at another size.
  CPDFBaseField& holder = field.TakeFontRecord(name, stored);
  CPDFDefaultAppearance& da = *holder.DA;
  da.FontName = name;
  da.Remapped = false;
  MarkFontRemap(holder, *font);
  da.FontSize = stored;
}

std::int32_t CPDF::SetFieldFontKey(std::int32_t field, std::uint32_t key, std::int32_t style, double size, bool embed,
                                   std::int32_t codePage, const char* nameA, const std::uint16_t* nameW) {
  CPDFBaseField* f = m_Doc && m_Doc->Form ? m_Doc->Form->At(field) : nullptr;
  if (!f) return SetError(FieldErr::kInvalidFieldHandle, "SetFieldFont");
  if (!IsFieldFontCodePage(codePage)) return SetError(FieldErr::kCodePage, "SetFieldFont");
  if (!TakesFont(*f)) return SetError(FieldErr::kWrongFieldType, "SetFieldFont");
  try {
    std::int32_t error = kFontNotFound;
    // The search covers the form's fonts, not those of page text: the page
    // goes on writing its text as a subset in its own encoding, and a font
    // loaded here joins the form's font list, not the document's.
    DRV_FONT::IFont* font = FindFieldFont(key, static_cast<std::uint32_t>(style), embed, codePage, error);
    if (!font) {
      if (error != kFontNotFound) return SetError(error, "SetFieldFont");
      return nameW ? SetError(kFontNameNotFoundW, "SetFieldFont", nameW)
                   : SetError(kFontNameNotFoundA, "SetFieldFont", nameA);
    }
    // A font bound to a CMap, or one of an input file, stands for its form
    // counterpart; any other font found here is one already.
    DRV_FONT::IFont* formFont = nullptr;
    if (font->IsImported() && font->GetFontType() == DRV_FONT::ftType0) {
      formFont = SetFormCIDFont(font);
    } else if (font->IsImported() || font->GetCMapIndex() >= 0) {
      const char* base = font->GetBaseFontName();
      const std::string baseName = base ? std::string(base, font->GetBaseFontNameLength()) : std::string();
      formFont = SetFormFont(font, baseName.c_str(), font->GetStyle(), DRV_FONT::fcpPDFDoc);
    } else {
      formFont = AdoptFormFont(*font);
    }
    if (!formFont) return SetError(m_LastError < 0 ? m_LastError : kFontNotFound, "SetFieldFont");
    UseFieldFont(*f, formFont, size);
    // The handle is the font's place in the form's font list.
    for (std::int32_t i = 0; i < m_FontManager.FormFontCount(); ++i)
      if (m_FontManager.FormFontAt(i) == formFont) return i | kFormFontHandleBit;
    return SetError(EngineErr::kUnknown, "SetFieldFont");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFieldFont");
  } catch (const std::bad_alloc&) {
    return SetError(FieldErr::kOutOfMemory, "SetFieldFont");
  } catch (...) {
    return SetError(kFontNotFound, "SetFieldFont");
  }
}

std::int32_t CPDF::SetFieldFontA(std::int32_t field, const char* name, std::int32_t style, double size, bool embed,
                                 std::int32_t codePage) {
  if (!name || !*name) return SetError(FieldErr::kNullString, "SetFieldFont");
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, static_cast<std::uint32_t>(std::strlen(name)), &m_ErrLog);
    if (!wide) return SetError(FieldErr::kOutOfMemory, "SetFieldFont");
    return SetFieldFontW(field, wide->Units(), style, size, embed, codePage);
  }
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcExact, name);
  return SetFieldFontKey(field, key, style, size, embed, codePage, name, nullptr);
}

std::int32_t CPDF::SetFieldFontW(std::int32_t field, const std::uint16_t* name, std::int32_t style, double size,
                                 bool embed, std::int32_t codePage) {
  if (!name) return SetError(FieldErr::kNullString, "SetFieldFont");
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32StrW(state, DOCDRV::crcExact, name);
  return SetFieldFontKey(field, key, style, size, embed, codePage, nullptr, name);
}

std::int32_t CPDF::SetFieldFontEx(std::int32_t field, std::int32_t handle, double fontSize) {
  CPDFBaseField* f = m_Doc && m_Doc->Form ? m_Doc->Form->At(field) : nullptr;
  if (!f) return SetError(FieldErr::kInvalidFieldHandle, "SetFieldFontEx");
  DRV_FONT::IFont* font = (handle & kFormFontHandleBit) ? m_FontManager.FormFontAt(handle & ~kFormFontHandleBit)
                                                          : nullptr;
  if (!font) return SetError(FieldErr::kInvalidHandle, "SetFieldFontEx");
  if (!TakesFont(*f)) return SetError(FieldErr::kWrongFieldType, "SetFieldFontEx");
  return FieldCall("SetFieldFontEx", [&]() {
    UseFieldFont(*f, font, fontSize);
    return 0;
  });
}

} // namespace Tarvoni
