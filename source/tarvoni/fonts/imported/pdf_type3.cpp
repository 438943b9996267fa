// Widths, bounding box and glyph lookup of imported Type 3 fonts.
#include "tarvoni/fonts/imported/pdf_type3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "font/drv_glyph_names.h"
#include "foundation/drv_codepage.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"

namespace Tarvoni {

std::int32_t CPDFType3::EnsureWidths() {
  // The flags change on every call, also when the table exists already and the call returns just
  // below.
  ClearFlags(afsUnicodeBuilt);
  SetFlags(afsSpaceWidthStale);
  if (m_Widths) return 0;
  m_Widths.reset(new (std::nothrow) float[256]);
  if (!m_Widths) return DOCDRV::E_OUT_OF_MEMORY;
  // A MissingWidth of 0 counts as not given and leaves the default width alone.
  if (m_Descriptor && m_Descriptor->MissingWidth != 0.0f) m_DefaultCodeWidth = m_Descriptor->MissingWidth;
  // The image of (1, 0) with the translation taken out again, as the
  // matrix is applied to points.
  const double a = (FontMatrix[0] + FontMatrix[4]) - FontMatrix[4];
  const double b = (FontMatrix[1] + FontMatrix[5]) - FontMatrix[5];
  // With the usual matrix 0.001 0 0 0.001 0 0 the scale is 1, so a width of 500 stays 500. With an
  // identity matrix it is 1000, and a width of 0.5 becomes 500.
  const float scale = static_cast<float>(std::sqrt(a * a + b * b) * 1000.0);
  // The default stays in glyph space, as GetCharWidth gives it.
  std::fill(m_Widths.get(), m_Widths.get() + 256, m_DefaultCodeWidth * scale);
  const std::uint32_t first = m_Metrics.FirstChar;
  // Widths that would run past code 255 are dropped: FirstChar 250 with ten widths fills 250 to
  // 255 and ignores the last four.
  if (first <= 255)
    for (std::size_t i = 0; i < m_ImportedWidths.size() && first + i <= 255; ++i)
      m_Widths[first + i] = scale * m_ImportedWidths[i];
  return 0;
}

// The test code >= first comes before the subtraction, which would wrap around in unsigned
// arithmetic. With FirstChar 32 and 95 widths, codes 32 to 126 read the array and 127 gets the
// default.
float CPDFType3::GetCharWidth(std::uint32_t code) const noexcept {
  const std::uint32_t first = m_Metrics.FirstChar;
  if (code >= first && code - first < m_ImportedWidths.size()) return m_ImportedWidths[code - first];
  return m_DefaultCodeWidth;
}

// The range test is that of GetCharWidth, so a code that reads the default width has no entry to
// write and the array never grows.
bool CPDFType3::SetCharWidth(std::uint32_t code, float width) noexcept {
  const std::uint32_t first = m_Metrics.FirstChar;
  if (code < first || code - first >= m_ImportedWidths.size()) return false;
  m_ImportedWidths[code - first] = width;
  return true;
}

namespace {

// The glyph name a base encoding gives a code (codes 32 to 255), or null.
const char* BaseEncodingGlyphName(const CPDFEncoding& encoding, std::uint32_t code) {
  if (code < 32 || code > 255) return nullptr;
  // Standard encoding gives its names directly; the other encodings go from code to Unicode to
  // glyph name.
  if (encoding.BaseEncoding == beStandard) return DRV_FONT::StandardEncodingName(code);
  // The encoding tables of PDF give space and hyphen a second code whose
  // character has a name of its own (U+00A0, U+00AD): these codes show the
  // space and hyphen glyphs.
  if (encoding.BaseEncoding == beWinAnsi && code == 0xA0) return "space";
  if (encoding.BaseEncoding == beWinAnsi && code == 0xAD) return "hyphen";
  if (encoding.BaseEncoding == beMacRoman && code == 0xCA) return "space";
  const std::uint16_t* table = DOCDRV::GetFontCodePageTable(
      encoding.BaseEncoding == beMacExpert ? DOCDRV::cpMacExpert : encoding.GetCodePage());
  // A zero table entry means that the encoding has no character for the code.
  return table && table[code] ? DRV_FONT::UnicodeToGlyphName(table[code]) : nullptr;
}

} // namespace

// The name is settled first, from /Differences or else from the base encoding, and always gets a
// leading slash because ProcNames holds its keys that way. The search is linear and the first of
// equal names wins.
std::int32_t CPDFType3::CharProcIndex(std::uint32_t code) const {
  if (!m_Encoding) return -1;
  // A code that no /Differences run names keeps the glyph of its base
  // encoding.
  std::string name;
  const std::string* named = nullptr;
  // An entry that is just a slash names nothing, so the code falls back to its base encoding.
  if (m_Encoding->FindName(code, named) && named && named->size() > 1) {
    name = (*named)[0] == '/' ? *named : "/" + *named;
  } else if (const char* base = BaseEncodingGlyphName(*m_Encoding, code)) {
    name = std::string("/") + base;
  } else {
    return -1;
  }
  const auto it = std::find(ProcNames.begin(), ProcNames.end(), name);
  return it != ProcNames.end() ? static_cast<std::int32_t>(it - ProcNames.begin()) : -1;
}

bool CPDFType3::FindCharProc(std::uint32_t code) const { return CharProcIndex(code) >= 0; }

// Null covers three cases: the code has no procedure, ProcData is shorter than ProcNames, or the
// procedure could not be read.
const std::vector<std::uint8_t>* CPDFType3::CharProcOf(std::uint32_t code) const {
  const std::int32_t index = CharProcIndex(code);
  return index >= 0 && static_cast<std::size_t>(index) < ProcData.size() ? ProcData[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// Only the first byte counts, as the codes of this font are single bytes. The width is cut to a
// whole number (499.9 gives 499) and is 0 when not positive. It is set even when the result is -1,
// except for a null or empty code, which leaves it untouched.
std::int32_t CPDFType3::GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t,
                                    std::uint32_t& width) {
  if (!code || length == 0) return -1;
  // This creates m_Widths on first use, so it must come before the table is read.
  if (EnsureWidths() < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  const float w = m_Widths[code[0]];
  width = w > 0.0f ? static_cast<std::uint32_t>(w) : 0u;
  return m_Encoding && m_Encoding->HasDifferences && FindCharProc(code[0]) ? 1 : -1;
}

const char* CPDFType3::GetBaseFontName() const {
  const std::string& name = m_NameEntry;
  if (name.empty()) return nullptr;
  return name[0] == '/' ? name.c_str() + 1 : name.c_str();
}

std::uint32_t CPDFType3::GetBaseFontNameLength() const {
  const char* name = GetBaseFontName();
  return name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
}

const char* CPDFType3::GetDescriptorFontName() const {
  if (const char* name = CPDFAnsiFontBase::GetDescriptorFontName()) return name;
  return GetBaseFontName();
}

// The font matrix's translation is not applied, and the horizontal scale acts on x alone. At size
// 10 and 100 percent, with the matrix 0.001 0 0 0.001 0 0, the box 0 -200 1000 800 becomes 0 -2 10
// 8.
void CPDFType3::GetFontBBox(double hScalePercent, DRV_FONT::TFontRect& rect) const {
  const double s = GetFontSize();
  const float sx = static_cast<float>(s * (hScalePercent / 100.0) * (std::fabs(FontMatrix[0]) + std::fabs(FontMatrix[2])));
  const float sy = static_cast<float>(s * (std::fabs(FontMatrix[1]) + std::fabs(FontMatrix[3])));
  rect.Left = FontBBox[0] * sx;
  rect.Bottom = FontBBox[1] * sy;
  rect.Right = FontBBox[2] * sx;
  rect.Top = FontBBox[3] * sy;
  // A negative size or scale, or a box stored with its corners exchanged, turns the edges round;
  // the swaps keep Left <= Right and Bottom <= Top.
  if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
  if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
}

void CPDFType3::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The entry has to be in the document copy before the base class writes the font below.
  DOCDRV::CBaseObject* copy = DocumentCopy().Copy();
  if (copy && IsUsed() && !IsWritten() && IsPDFAVersion(pdf.PDFVersionCode()) && !copy->FindKey("/Resources", 10))
    m_AddedKeys.AddDict(copy, nullptr, "/Resources");
  CPDFAnsiFontBase::WriteFontObject(pdf, out);
}

} // namespace Tarvoni
