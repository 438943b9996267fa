// Fonts inside GDI comments: a print spool file carries the fonts its
// text was laid out with as "FONT" records in comments. A whole font file
// (an engine font) is loaded and selected, and the text after it is read
// as glyph indexes of that font. A subset font is loaded with the full
// font's glyph numbering and found by the text through its face name;
// delta glyphs merge into the subset font with the same identifiers.
#include <algorithm>

#include "foundation/drv_errlog.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_code_pages.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/metafile/emf_converter.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t kSpoolFontId = 0x544F4E46;  // "FONT"
constexpr std::uint32_t kSpoolEngineFont = 2, kSpoolSubsetFont = 7, kSpoolDeltaFont = 8;
// An engine-font record names at most this many files.
constexpr std::uint32_t kMaxFontFiles = 32;

} // namespace

void CEMF::GdiComment(CEMFRecordReader& r) {
  Debug("GdiComment32");
  EmfPlusComment(r);
  if ((m_Flags & mfIgnoreEmbFonts) || r.Size() < 20 || !m_PDF) return;
  if (r.U32(12) != 0 || r.U32(16) != kSpoolFontId) return;
  const std::uint32_t dataSize = std::min(r.U32(8), r.Size() - 8);
  if (dataSize < 8 || r.Size() < 28) return;
  const std::uint32_t type = r.U32(20), spoolSize = r.U32(24);
  if (spoolSize == 0 || r.Size() < 36) return;
  if (type == kSpoolSubsetFont || type == kSpoolDeltaFont) {
    // Two identifiers, then the program or the delta glyphs; the spool
    // size counts the identifiers.
    if (spoolSize < 8 || !r.Fits(36, spoolSize - 8, 1)) return;
    const std::int32_t rc =
        type == kSpoolSubsetFont
            ? m_PDF->LoadSpoolSubsetFont(r.U32(28), r.U32(32), r.Data() + 36, spoolSize - 8)
            : m_PDF->MergeSpoolDeltaFont(r.U32(28), r.U32(32), r.Data() + 36, spoolSize - 8);
    if (rc == CPDF::kSpoolFontMissing)
      m_PDF->ErrLog().AddMessage("source/tarvoni/pdf_emf", 2453, "Cannot find subset font of delta glyphs!", -1, -1);
    else if (rc < 0 && type == kSpoolSubsetFont)
      m_PDF->ErrLog().AddMessage("source/tarvoni/pdf_emf", 2428, "Error loading subset font!", -1, -1);
    // The text after the comment addresses the font by glyph index; the
    // logical font selected before it could not find it yet, so the font
    // is selected now (a later selection finds it by its face name).
    if (rc >= 0) {
      m_Flags |= mfUseUnicode;
      if (DRV_FONT::IFont* font = m_PDF->FontManager().FontAt(rc)) m_DC.Font = font;
    }
    return;
  }
  if (type != kSpoolEngineFont) return;
  const std::uint32_t files = r.U32(32);
  if (!r.Fits(36, files, 4)) return;
  const std::uint32_t used = std::min(files, kMaxFontFiles);
  // The files follow the size table, which is padded to 8 bytes.
  std::uint64_t at = 36 + 4ull * files + (4ull * files) % 8;
  for (std::uint32_t i = 0; i < used && at < r.Size(); ++i) {
    std::uint64_t size = r.U32(36 + 4 * i);
    if (size == 0) continue;
    if (size > r.Size() - at) size = r.Size() - at;
    std::int32_t error = 0;
    DRV_FONT::IFont* font = m_PDF->FontManager().LoadFontFromBuffer(
        r.Data() + at, static_cast<std::uint32_t>(size), 0, 0, m_DC.FontSize > 0 ? m_DC.FontSize : 10, true,
        static_cast<std::int32_t>(cpGlyphIndexes), error);
    if (font) {
      // The text that follows addresses the font by glyph index.
      m_DC.Font = font;
      m_Flags |= mfUseUnicode;
    } else {
      m_PDF->ErrLog().AddMessage("source/tarvoni/pdf_emf", 2413, "Error loading enbedded EMF font!", -1, -1);
    }
    at += size;
  }
}

} // namespace Tarvoni
