// ReplaceFont and ReplaceFontEx: a font of the document (usually one the
// font-not-found callback named) gets a replacement font, found by name
// among the document's and the host's fonts or loaded from a font file.
// While the replacement is set, the font's metric and embedding queries
// answer for it, and a font the engine writes itself is written as its
// replacement.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font/drv_glyph_manager.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/fonts/std_font_host_replacement.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kReplacementNotFound = MakeErrCode(DOCDRV::E_WARNING, 116);       // "Font not found!"
constexpr std::int32_t kReplacementNotEmbeddable = MakeErrCode(DOCDRV::E_FONT_ERROR, 340);
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
constexpr std::int32_t kReplacementCodePage = 2;  // cp1252 unless the font has its own

// The font manager's current font is the caller's choice for new text: a
// search made for a replacement leaves it as it was.
class CCurrentFontKeeper {
 public:
  explicit CCurrentFontKeeper(CPDFFontManager& manager) noexcept
      : m_Manager(manager), m_Font(manager.CurrentFont()) {}
  ~CCurrentFontKeeper() { m_Manager.SetCurrentFont(m_Font); }
  CCurrentFontKeeper(const CCurrentFontKeeper&) = delete;
  CCurrentFontKeeper& operator=(const CCurrentFontKeeper&) = delete;

 private:
  CPDFFontManager& m_Manager;
  DRV_FONT::IFont* m_Font;
};

std::int32_t ReplacementCodePageOf(const DRV_FONT::IFont& font) {
  const std::int32_t codePage = font.GetCodePage();
  return codePage > 0 ? codePage : kReplacementCodePage;
}

// Text written before the replacement was set used codes of the standard
// font: the replacement gets records for them, with the standard font's
// widths where its glyphs take them, so that the text keeps its layout.
void TakeOverUsedCodes(const DRV_FONT::IFont& from, DRV_FONT::IFont& to) {
  DRV_FONT::IGlyphManager* used = from.Glyphs();
  DRV_FONT::IGlyphManager* glyphs = to.Glyphs();
  if (!used || !glyphs) return;
  for (std::uint32_t i = 0; i < used->Count(); ++i) {
    const DRV_FONT::TGlyph record = (*used)[i];
    if (record.Code == 0 || record.Code > 255 || glyphs->FindByCode(record.Code)) continue;
    const std::uint16_t glyph = glyphs->GetGlyph(record.Unicode);
    if (glyph == glyphs->DefaultGlyph()) continue;
    std::uint16_t width = record.Width;
    if (glyphs->GetGlyphWidth(glyph) != width && !glyphs->SetGlyphWidth(glyph, width))
      width = glyphs->GetGlyphWidth(glyph);
    glyphs->Add(record.Unicode, glyph, width, record.Code);
  }
}

// A font of the form's list is written as its replacement in /DR, where
// viewers take it to build field appearances from: the replacement is
// searched among and joins the form's fonts, not the subsets page content
// writes with. The view of the font manager is restored on every way out.
class CReplacementList {
 public:
  CReplacementList(CPDFFontManager& manager, bool formFont) noexcept
      : m_Manager(manager), m_Saved(manager.FormFontSearch()) {
    manager.SetFormFontSearch(formFont);
  }
  ~CReplacementList() { m_Manager.SetFormFontSearch(m_Saved); }
  CReplacementList(const CReplacementList&) = delete;
  CReplacementList& operator=(const CReplacementList&) = delete;

 private:
  CPDFFontManager& m_Manager;
  const bool m_Saved;
};

} // namespace

bool ReplaceStdFontByHostFont(CPDFFontManager& manager, CPDFStdFont& font) {
  // The host font lists in the order Type 1, OpenType, TrueType; no
  // standard fonts.
  constexpr std::uint32_t kHostListsOnly = 0x01020004;
  CCurrentFontKeeper keep(manager);
  DRV_FONT::IFont* found = nullptr;
  const bool excluded = font.IsExcludedFromReuse();
  font.SetExcludedFromSearch(true);
  const struct {
    const char* name;
    std::int32_t mode;
  } searches[] = {{font.GetPostScriptName(), smPostScriptName},
                  {font.GetHostFamilyName(), smFamilyName}};
  try {
    for (const auto& search : searches) {
      if (!search.name || !*search.name) continue;
      std::uint32_t state = 0xFFFFFFFFu;
      const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcExact, search.name);
      std::int32_t error = 0;
      found = manager.SetFont(kHostListsOnly, 0, DOCDRV::crcExact, key, font.GetFontStyle(), -1,
                              true, font.GetEncodingCodePage(), search.mode, error);
      if (found && (found == &font || found->IsStandardFont())) found = nullptr;
      if (found) break;
    }
  } catch (const DOCDRV::CDrvException&) {
    found = nullptr;
  }
  font.SetExcludedFromSearch(excluded);
  if (!found) return false;
  font.SetDelegateFont(found);
  found->SetUsed();
  try {
    font.LoadForEditing();
    TakeOverUsedCodes(font, *found);
  } catch (const DOCDRV::CDrvException&) {
    font.SetDelegateFont(nullptr);
    return false;
  }
  return true;
}

// A font pointer from outside is used only when it is a font of this
// document (of its font list, its form's or an input file's): anything
// else is refused rather than followed.
DRV_FONT::IFont* CPDF::DocumentFontOf(const void* font) {
  if (!font) return nullptr;
  for (std::int32_t i = 0; i < m_FontManager.FontCount(); ++i)
    if (m_FontManager.FontAt(i) == font) return m_FontManager.FontAt(i);
  for (std::int32_t i = 0; i < m_FontManager.FormFontCount(); ++i)
    if (m_FontManager.FormFontAt(i) == font) return m_FontManager.FormFontAt(i);
  if (m_Doc)
    for (DRV_FONT::IFont* imported : m_Doc->ImportedFonts)
      if (imported == font) return imported;
  return nullptr;
}

std::int32_t CPDF::TakeReplacementFont(const char* operation, DRV_FONT::IFont& font, DRV_FONT::IFont& found,
                                       bool embed) {
  if (&found == &font) return 0;
  // The replacement of a form font is a form font: it keeps every code of
  // its encoding, since viewers build appearances from it for any text.
  if (m_FontManager.IsFormFont(&font)) {
    try {
      found.UseFullEncoding();
    } catch (const DOCDRV::CDrvException&) {
      // Fonts copied from input files keep the encoding they came with.
    }
    found.SetFieldFont(true);
  }
  // A font that already stands in for this one (or for a font it stands in
  // for) would make the replacement chain a loop.
  for (DRV_FONT::IFont* link = found.GetDelegateFont(); link; link = link->GetDelegateFont())
    if (link == &font) return SetError(EngineErr::kInvalidValue, operation);
  font.SetDelegateFont(&found);
  // An imported font keeps its own dictionary in the file; the fonts the
  // engine writes itself are written as their replacement.
  const bool imported =
      m_Doc && std::find(m_Doc->ImportedFonts.begin(), m_Doc->ImportedFonts.end(), &font) != m_Doc->ImportedFonts.end();
  if (!imported) found.SetUsed();
  if (embed && found.ProhibitsEmbedding())
    return SetError(kReplacementNotEmbeddable, operation, found.GetBaseFontName() ? found.GetBaseFontName() : "");
  // A standard font is written as its replacement: the replacement learns
  // the encoding and widths of the standard font's text. Another standard
  // font writes the same codes with its own built-in encoding.
  if (font.IsStandardFont() && !imported && !found.IsStandardFont()) {
    try {
      font.LoadForEditing();
      TakeOverUsedCodes(font, found);
    } catch (...) {
      // A replacement that cannot take the text is not kept.
      font.SetDelegateFont(nullptr);
      throw;
    }
  }
  return 0;
}

std::int32_t CPDF::ReplaceFontByName(DRV_FONT::IFont& font, std::uint32_t key, std::int32_t style,
                                     bool nameIsFamily) {
  const char* operation = "ReplaceFont";
  try {
    CCurrentFontKeeper keep(m_FontManager);
    CReplacementList list(m_FontManager, m_FontManager.IsFormFont(&font));
    std::int32_t error = kReplacementNotFound;
    DRV_FONT::IFont* found = nullptr;
    // The name first as a family or PostScript name, then as a full name.
    for (std::int32_t mode : {nameIsFamily ? smFamilyName : smPostScriptName, smFullName}) {
      error = kReplacementNotFound;
      found = m_FontManager.SetFont(m_FontSearchOrder, m_FontManager.FormFontSearch() ? fltFullEncoding : 0,
                                    DOCDRV::crcExact, key, static_cast<std::uint32_t>(style),
                                    -1, true, ReplacementCodePageOf(font), mode, error);
      if (found) break;
    }
    if (!found) return SetError(error < 0 ? error : kReplacementNotFound, operation);
    return TakeReplacementFont(operation, font, *found, true);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

std::int32_t CPDF::ReplaceFontW(const void* fontPtr, const std::uint16_t* name, std::int32_t style,
                                bool nameIsFamily) {
  const char* operation = "ReplaceFont";
  if (!fontPtr) return SetError(EngineErr::kNullPointer, operation);
  DRV_FONT::IFont* font = DocumentFontOf(fontPtr);
  if (!font) return SetError(EngineErr::kInvalidHandle, operation);
  if (!name || !*name) return SetError(kReplacementNotFound, operation);
  std::uint32_t state = 0xFFFFFFFFu;
  return ReplaceFontByName(*font, DOCDRV::CRC32StrW(state, DOCDRV::crcExact, name), style, nameIsFamily);
}

std::int32_t CPDF::ReplaceFontA(const void* fontPtr, const char* name, std::int32_t style, bool nameIsFamily) {
  const char* operation = "ReplaceFont";
  if (!DocumentAlive()) return m_LastError;
  if (!fontPtr) return SetError(EngineErr::kNullPointer, operation);
  if (!name || !*name) return SetError(kReplacementNotFound, operation);
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, static_cast<std::uint32_t>(std::strlen(name)), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, operation);
    return ReplaceFontW(fontPtr, wide->Units(), style, nameIsFamily);
  }
  DRV_FONT::IFont* font = DocumentFontOf(fontPtr);
  if (!font) return SetError(EngineErr::kInvalidHandle, operation);
  std::uint32_t state = 0xFFFFFFFFu;
  return ReplaceFontByName(*font, DOCDRV::CRC32Str(state, DOCDRV::crcExact, name), style, nameIsFamily);
}

std::int32_t CPDF::ReplaceFontFileUTF8(DRV_FONT::IFont& font, const char* path, bool embed) {
  const char* operation = "ReplaceFontEx";
  try {
    CCurrentFontKeeper keep(m_FontManager);
    CReplacementList list(m_FontManager, m_FontManager.IsFormFont(&font));
    if (std::FILE* probe = std::fopen(path, "rb")) {
      std::fclose(probe);
    } else {
      return SetError(EngineErr::kCannotOpenFile, operation);
    }
    std::int32_t error = 0;
    DRV_FONT::IFont* loaded =
        m_FontManager.LoadFontFile(path, 0, font.GetStyle(), 10, embed, ReplacementCodePageOf(font), error);
    if (!loaded) return SetError(error < 0 ? error : EngineErr::kUnknown, operation);
    return TakeReplacementFont(operation, font, *loaded, embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

std::int32_t CPDF::ReplaceFontExA(const void* fontPtr, const char* fontFile, bool embed) {
  const char* operation = "ReplaceFontEx";
  if (!fontPtr) return SetError(EngineErr::kNullPointer, operation);
  DRV_FONT::IFont* font = DocumentFontOf(fontPtr);
  if (!font) return SetError(EngineErr::kInvalidHandle, operation);
  if (!fontFile || !*fontFile) return SetError(EngineErr::kCannotOpenFile, operation);
  return ReplaceFontFileUTF8(*font, fontFile, embed);
}

std::int32_t CPDF::ReplaceFontExW(const void* fontPtr, const std::uint16_t* fontFile, bool embed) {
  const char* operation = "ReplaceFontEx";
  if (!fontPtr) return SetError(EngineErr::kNullPointer, operation);
  DRV_FONT::IFont* font = DocumentFontOf(fontPtr);
  if (!font) return SetError(EngineErr::kInvalidHandle, operation);
  if (!fontFile || !*fontFile) return SetError(EngineErr::kCannotOpenFile, operation);
  std::uint32_t n = 0;
  while (fontFile[n]) ++n;
  DOCDRV::TUnicodeSlot* path = m_UniBuf.UTF16ToUTF8(fontFile, n);
  if (!path) return SetError(EngineErr::kOutOfMemory, operation);
  return ReplaceFontFileUTF8(*font, path->Bytes(), embed);
}

} // namespace Tarvoni
