// Metrics of imported simple fonts without an embedded program.
#include "tarvoni/fonts/imported/pdf_nonemb_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "font/drv_font_errors.h"
#include "font/drv_glyph_names.h"
#include "font/drv_std_font_cmap.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"

namespace Tarvoni {

namespace {
// Drops the fraction toward zero and clamps to the 16-bit range: -207.6 gives -207 and 40000 gives
// 32767. NaN and infinity become 0 first, because converting a float the target type cannot hold
// is undefined.
std::int16_t Truncated(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}
} // namespace

void CPDFNonEmbFont::SetMetricsFromDescriptor(const CPDFFontDescriptor& d) {
  DRV_FONT::TFontObjMetrics& m = m_Metrics;
  m.Ascent = Truncated(d.Ascent);
  m.AvgWidth = Truncated(d.AvgWidth);
  m.CapHeight = Truncated(d.CapHeight);
  // The height of the box, made positive so that a box with top and bottom swapped still gives a
  // usable value: -250 to 950 and 950 to -250 both give 1200.
  m.LineHeight = static_cast<std::uint16_t>(std::abs(Truncated(d.FontBBox[3] - d.FontBBox[1])));
  m.MissingWidth = static_cast<std::uint16_t>(Truncated(d.MissingWidth));
  m.DefaultWidth = Truncated(d.MissingWidth);
  m.Descent = Truncated(d.Descent);
  m.FixedPitch = (d.Flags & fdFixedPitch) ? 1 : 0;
  for (int i = 0; i < 4; ++i) m.FontBBox[i] = Truncated(d.FontBBox[i]);
  m.ItalicAngle = std::isfinite(d.ItalicAngle) ? d.ItalicAngle : 0.0f;
  m.Symbolic = (d.Flags & fdSymbolic) ? 1 : 0;
  m.Leading = Truncated(d.Leading);
  m.StemV = Truncated(d.StemV);
  m.StrikeoutPosition = static_cast<std::int16_t>(Truncated(d.CapHeight) >> 1);
  m.StrikeoutWidth = 50;
  m.UnderlinePosition = -100;
  m.UnderlineWidth = 50;
  const std::int16_t weight = Truncated(d.FontWeight);
  // A weight that is zero, not finite or below 1 truncates to 0 and counts as regular, 400.
  m.Weight = weight == 0 ? 400 : static_cast<std::uint16_t>(weight);
  m.XHeight = static_cast<std::uint16_t>(Truncated(d.XHeight));
  if (m.ItalicAngle != 0.0f) m.Style |= DRV_FONT::fsItalic;
}

void CPDFNonEmbFont::SetEncodingFor(const CPDFEncoding* encoding, std::int32_t fontType, bool symbolic) {
  // Without an encoding a symbolic Type 1 font still gets the Adobe standard table; only symbolic
  // fonts of another type get the symbol table.
  if (!encoding) {
    if (symbolic && fontType != DRV_FONT::ftType1)
      SetCodePageTable(m_CodeToUnicode, DRV_FONT::fcpSymbol, 0);
    else
      SetCodePageTable(m_CodeToUnicode, DRV_FONT::fcpAdobeStd, 0xF000);
    return;
  }
  std::int32_t codePage = DRV_FONT::fcpAdobeStd;
  std::uint16_t base = 0xF000;
  switch (encoding->BaseEncoding) {
    case beMacExpert: codePage = DRV_FONT::fcpMacExpert; break;
    case beMacRoman: codePage = DRV_FONT::fcpMacRoman; break;
    case beWinAnsi: codePage = DRV_FONT::fcp1252; break;
    default:
      // With an encoding that names none of the three bases, a TrueType font takes the symbol
      // table even when it is not symbolic, and a Type 1 font only when it is.
      if (fontType == DRV_FONT::ftTrueType || symbolic) {
        codePage = DRV_FONT::fcpSymbol;
        base = 0;
      }
      break;
  }
  SetCodePageTable(m_CodeToUnicode, codePage, base);
  // Runs after the table is filled, since the differences override single codes. A run starting at
  // 65 with /A and /B sets codes 65 and 66; names that would pass code 255 are dropped.
  for (const TDiffRun& run : encoding->Differences) {
    std::uint32_t code = run.FirstCode;
    for (const std::string& name : run.Names) {
      if (code > 255) break;
      const std::uint16_t u = DRV_FONT::GlyphNameToUnicode(name.c_str() + (name.empty() || name[0] != '/' ? 0 : 1));
      // An unknown name leaves the table's character in place but still uses up its code, so the
      // names after it keep their positions.
      if (u != 0) m_CodeToUnicode[code] = u;
      ++code;
    }
  }
}

// The array must hold 256 values whatever the character range is, as all are copied.
void CPDFNonEmbFont::TakeWidths(const float* widths, std::uint16_t firstChar, std::uint16_t lastChar) {
  if (!m_Widths) m_Widths.reset(new float[256]);
  std::copy(widths, widths + 256, m_Widths.get());
  m_Metrics.FirstChar = firstChar;
  m_Metrics.LastChar = lastChar;
}

// Needs CodeToUnicode filled beforehand. A space width found here replaces the descriptor's
// MissingWidth, so the descriptor metrics have to be set earlier; DefaultWidth keeps the
// descriptor's value.
void CPDFNonEmbFont::InstallGlyphMap(const float* widths) {
  std::unique_ptr<DRV_FONT::CStdFontCMAP> map = DRV_FONT::CStdFontCMAP::Install(m_CodeToUnicode, widths);
  std::uint16_t space = 0;
  if (map->SpaceWidth(space)) {
    m_Metrics.MissingWidth = space;
    m_SpaceWidth = space;
    m_SpaceCode = 32;
    m_SpaceCode16 = 32;
  }
  m_Glyphs = std::move(map);
}

// Reads one byte per code. The width is cut to whole units (556.4 gives 556), and one that is
// negative or NaN counts as 0. It is set before a delegate font is asked, whose result is then
// returned in place of 1, the bytes used.
std::int32_t CPDFNonEmbFont::GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                                         std::uint32_t& width) {
  if (!code || length == 0) return -1;
  const float w = m_Widths ? m_Widths[code[0]] : 0.0f;
  width = w > 0.0f ? static_cast<std::uint32_t>(w) : 0u;
  if (m_DelegateFont) return m_DelegateFont->AddCodeWithWidth(code, length, width, flags);
  return 1;
}

void CPDFNonEmbFont::LoadForEditing() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
void CPDFNonEmbFont::UseFullEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
std::int32_t CPDFNonEmbFont::CompleteEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
std::int32_t CPDFNonEmbFont::InitSpaceWidth() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
// The imported font is written, never its metrics font.
void CPDFNonEmbFont::WriteFontObject(IObjectWriter&, DOCDRV::CStream&) { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }

} // namespace Tarvoni
