// The 14 standard fonts: loading from the built-in tables, encodings for
// new text and form fields, imported widths and the font dictionary.
#include "tarvoni/fonts/pdf_std_font.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "font/drv_glyph_names.h"
#include "font/drv_std_font_cmap2.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "tarvoni/fonts/pdf_std_font_type3.h"

namespace Tarvoni {

namespace {

constexpr std::uint16_t kBulletGlyph = kStdBulletGlyph;

// LoadStdMetrics tests this before it stores anything, so a refused code page leaves the font as
// it was.
bool IsStdCodePage(std::int32_t codePage) noexcept {
  switch (codePage) {
    case 2:
    case 22:
    case 39:
    case 62:
    case 63:
    case 66:
      return true;
    default:
      return false;
  }
}

int CompareUnicode(const DRV_FONT::TGlyph& a, const DRV_FONT::TGlyph& b) noexcept {
  return a.Unicode < b.Unicode ? -1 : (a.Unicode > b.Unicode ? 1 : 0);
}

// Quicksort with the middle element as pivot (the order of equal values is
// that of this algorithm, which the glyph map's lookups rely on).
void SortByUnicode(DRV_FONT::TGlyph* items, std::int32_t lo, std::int32_t hi) noexcept {
  // Each pass splits the range and handles one part by recursion. As that is the smaller part, 256
  // records nest about eight calls deep at most.
  while (lo < hi) {
    // The pivot is a copy because the swaps below may move the element it came from.
    const DRV_FONT::TGlyph pivot = items[(lo + hi) / 2];
    std::int32_t i = lo, j = hi;
    while (i <= j) {
      while (i < hi && CompareUnicode(items[i], pivot) < 0) ++i;
      while (j > lo && CompareUnicode(items[j], pivot) > 0) --j;
      // The swap also runs when i equals j: the element changes places with itself, but both
      // indexes move past each other and the loop ends. Records equal to the pivot are swapped
      // too, so codes sharing a Unicode value do not keep their code order.
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller part, loop over the larger one.
    if (j - lo < hi - i) {
      if (lo < j) SortByUnicode(items, lo, j);
      lo = i;
    } else {
      if (i < hi) SortByUnicode(items, i, hi);
      hi = j;
    }
  }
}

}  // namespace

// Until LoadStdMetrics succeeds in setting it, m_StdIndex is -1 and m_FontName is null, which the
// getters and the writer test for.
CPDFStdFont::CPDFStdFont(std::int32_t handle, CPDF* pdf)
    : DRV_FONT::IFont(handle, DRV_FONT::fokStdFont), m_Document(pdf) {}

// Defined here and not in the header, where CStdFontType3 is only declared: the unique_ptr needs
// the complete type to delete it.
CPDFStdFont::~CPDFStdFont() = default;

std::uint32_t CPDFStdFont::GetBaseFontNameLength() const {
  return m_FontName ? static_cast<std::uint32_t>(std::strlen(m_FontName)) : 0;
}

// The tables keep four members per text family: 0 to 3 Courier, 4 to 7 Helvetica, 8 to 11 Times,
// then Symbol and ZapfDingbats. Index 5 therefore gives Arial. Find relies on the same order.
const char* CPDFStdFont::GetHostFamilyName() const noexcept {
  if (m_StdIndex < 0) return nullptr;
  if (m_StdIndex < 4) return "Courier New";
  if (m_StdIndex < 8) return "Arial";
  if (m_StdIndex < 12) return "Times New Roman";
  return m_StdIndex == 12 ? "Symbol" : "ITC Zapf Dingbats";
}

// Needs a loaded font, since m_StdIndex is used as an unsigned table index. A negative lookup
// result means the font has no such character; that becomes glyph 0 or, for a text font with
// encoding code page 2, the bullet.
std::uint16_t CPDFStdFont::GlyphOfUnicode(std::uint32_t unicode) const noexcept {
  const int glyph = StdFontGlyphOf(static_cast<std::uint32_t>(m_StdIndex), unicode);
  if (glyph >= 0) return static_cast<std::uint16_t>(glyph);
  // Characters the text fonts lack show the bullet, as WinAnsi readers do.
  if (m_StdIndex < 12 && m_EncodingCodePage == 2 && unicode > 32) return kBulletGlyph;
  return 0;
}

std::uint32_t StdFontDescriptorFlags(std::int32_t index, bool symbolicEncoding) noexcept {
  if (index < 0 || index >= static_cast<std::int32_t>(kStdFontCount)) return 0;
  const TStdFontRow& row = kStdFontRows[index];
  // The bits add up independently: a slanted Courier of weight 700 with a nonsymbolic encoding
  // gives 0x1 + 0x40 + 0x40000 + 0x20 = 0x40061.
  std::uint32_t flags = index < 4 ? 1u : 0u;  // Courier: fixed pitch
  if (row.ItalicAngle != 0) flags |= 0x40;
  if (row.Weight > 500) flags |= 0x40000;
  // Exactly one of symbolic (4) and nonsymbolic (0x20) is set, as PDF requires of the two flags.
  return flags | (symbolicEncoding ? 4u : 0x20u);
}

// ------------------------------------------------------------ loading

std::int32_t CPDFStdFont::LoadStdMetrics(std::int32_t mode, std::int32_t index, std::uint32_t style,
                                         std::int32_t codePage) {
  if (!IsStdCodePage(codePage)) return DRV_FONT::E_TYPE1_NO_UNICODE;
  if (index < 0 || index >= static_cast<std::int32_t>(kStdFontCount)) return DRV_FONT::E_INVALID_FONT_INDEX;
  try {
    const TStdFontRow& row = kStdFontRows[index];
    const TStdFontData& data = kStdFontData[index];
    const bool symbolic = index >= static_cast<std::int32_t>(kStdSymbol);
    DRV_FONT::TFontObjMetrics& m = m_Metrics;
    for (int i = 0; i < 4; ++i) m.FontBBox[i] = static_cast<std::int16_t>(row.FontBBox[i]);
    m.Ascent = static_cast<std::int16_t>(row.Ascent);
    m.CapHeight = static_cast<std::int16_t>(row.CapHeight);
    m.Descent = static_cast<std::int16_t>(row.Descent);
    m.ItalicAngle = static_cast<float>(row.ItalicAngle);
    m.Weight = static_cast<std::uint16_t>(row.Weight);
    m.FixedPitch = index < 4 ? 1 : 0;
    // The underline is placed by its middle.
    m.UnderlinePosition =
        static_cast<std::int16_t>(kStdUnderlinePosition - kStdUnderlineThickness / 2);
    m.UnderlineWidth = static_cast<std::int16_t>(kStdUnderlineThickness);
    m.StrikeoutPosition = static_cast<std::int16_t>(row.StrikeoutPosition);
    m.StrikeoutWidth = static_cast<std::int16_t>(kStdStrikeoutThickness);
    m.FontStyle = row.BaseStyle;
    // The bottom of the box is normally negative, so subtracting it adds the depth: a box from
    // -200 to 900 gives a line height of 1100.
    m.LineHeight = static_cast<std::uint16_t>(row.FontBBox[3] - row.FontBBox[1]);
    m.Style = style;
    m.FirstChar = 32;
    m.LastChar = 255;
    m.Symbolic = symbolic ? 1 : 0;
    m_SpaceCode = m_SpaceCode16 = 32;
    m_TextMode = DRV_FONT::tmSingleByte;
    m_CodePage = codePage;
    // Symbol and ZapfDingbats ignore the requested code page. For a text font Unicode becomes code
    // page 2, because the font is written with single-byte codes and needs a table of 256
    // characters.
    m_EncodingCodePage =
        symbolic ? DRV_FONT::fcpSymbol : (codePage == DRV_FONT::fcpUnicode ? 2 : codePage);
    m_StdIndex = index;
    m_FontName = row.FontName;
    DOCDRV::CString name;
    if (name.SetValue(row.FontName, static_cast<std::uint32_t>(std::strlen(row.FontName)), 0) < 0)
      return DOCDRV::E_OUT_OF_MEMORY;
    std::uint32_t state = 0xFFFFFFFFu;
    // HasNameKey compares against these keys. FindFontByKey starts its hash from the same state
    // value, so both must change together.
    DOCDRV::CRC32Keys(state, m_NameKeys, name);
    m_FullName.AddNameA(row.FullName);
    m_GlyphUnicodes = data.GlyphUnicodes;
    m_GlyphNames = data.GlyphNames;
    m_GlyphCount = data.GlyphCount;

    if (!symbolic && codePage == DRV_FONT::fcpSymbol) {
      SetCodePageTable(m_CodeToUnicode, DRV_FONT::fcpSymbol, 0);
    } else {
      FillCodePageTable(m_CodeToUnicode, m_EncodingCodePage, 0xF000);
    }
    // The no-break space of these code pages has no glyph of its own.
    if (m_EncodingCodePage == 2) m_CodeToUnicode[160] = 0x20;
    if (m_EncodingCodePage == 62) m_CodeToUnicode[202] = 0x20;

    // The order matters: the code page table is filled first because the differences overwrite
    // single entries of it, and the glyph map is built later from the result. The encoding must
    // therefore be attached before this method runs.
    if (m_Encoding && m_Encoding->HasDifferences) ApplyDifferences();

    // Loading resets the widths to the built-in ones, so SetWidths has to come after it. Slots
    // beyond the glyph count stay 0.
    std::fill(m_GlyphWidths, m_GlyphWidths + 256, 0);
    std::copy(data.Widths, data.Widths + std::min<std::uint32_t>(data.GlyphCount, 256),
              m_GlyphWidths);
    // Reads both the code table and the glyph widths, so it must follow the steps above.
    BuildGlyphMap();

    if (mode != slmMetricsOnly) {
      AddBaseRecords();
      AddNameA(row.Family);
      // Must precede UseFullEncoding, which may change m_EncodingCodePage: the flags describe the
      // encoding the font was loaded with.
      m_DescriptorFlags = StdFontDescriptorFlags(index, m_EncodingCodePage == 63 || m_EncodingCodePage == 22);
      if (mode == slmFieldFont) {
        UseFullEncoding();
        // A resource name the font already has is kept, here and for page fonts below.
        if (!GetOwnName() &&
            SetName(row.FormResName, static_cast<std::uint32_t>(std::strlen(row.FormResName))) < 0)
          return DOCDRV::E_OUT_OF_MEMORY;
      } else if (!GetOwnName() && SetRandomName("FT") < 0) {
        return DOCDRV::E_OUT_OF_MEMORY;
      }
    }
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    // Passes on the code of a driver exception, such as the one BuildGlyphMap throws when the map
    // refuses its records. Any other exception is reported as out of memory.
    return e.Code();
  } catch (...) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

// Rewrites m_CodeToUnicode from the runs of the attached encoding, each a first code followed by
// names for consecutive codes, and then looks for the space again because the runs may have moved
// it.
void CPDFStdFont::ApplyDifferences() {
  const TStdFontData& data = kStdFontData[m_StdIndex];
  bool first = true;
  for (const TDiffRun& run : m_Encoding->Differences) {
    // Only the first run can lower FirstChar: if it starts at code 24, the usual 32 becomes 24.
    if (first && run.FirstCode < m_Metrics.FirstChar) m_Metrics.FirstChar = run.FirstCode;
    first = false;
    std::uint32_t code = run.FirstCode;
    for (const std::string& text : run.Names) {
      const std::uint32_t c = code++;
      if (c > 255) break;
      const char* name = text.c_str();
      if (*name == '/') ++name;
      std::int32_t found = -1;
      // A linear search from both ends towards the middle, so the names need no order. The index
      // found is also valid in GlyphUnicodes, which runs parallel to the names.
      for (std::int32_t i = 0, j = data.GlyphCount - 1; i <= j && found < 0; ++i, --j) {
        if (std::strcmp(data.GlyphNames[i], name) == 0)
          found = i;
        else if (std::strcmp(data.GlyphNames[j], name) == 0)
          found = j;
      }
      if (found >= 0) {
        const std::uint16_t unicode = data.GlyphUnicodes[found];
        // The font is kept from reuse only when a code really changes its character; a difference
        // that repeats the code page does no harm to sharing.
        if (m_CodeToUnicode[c] != unicode) {
          m_CodeToUnicode[c] = unicode;
          SetExcludedFromReuse();
        }
        continue;
      }
      const std::uint16_t unicode = DRV_FONT::GlyphNameToUnicode(name);
      // The name is not in the font's own list but may be another name for a character it has. If
      // the lookup gives no glyph above 0, the code keeps its code page character.
      if (StdFontGlyphOf(static_cast<std::uint32_t>(m_StdIndex), unicode) > 0)
        m_CodeToUnicode[c] = unicode;
    }
  }
  // Code 32 still shows the space, so the space codes set by LoadStdMetrics remain right.
  if (m_CodeToUnicode[32] == 0x20) return;
  // The low byte alone lets a symbol code such as 0xF020 count as a space. ZapfDingbats compares
  // the whole value, since its U+2720 also ends in 0x20 and is a visible sign.
  const std::uint16_t mask =
      m_StdIndex == static_cast<std::int32_t>(kStdZapfDingbats) ? 0xFFFF : 0xFF;
  for (std::uint32_t i = 0; i < 128; ++i) {
    // Codes are tried as 0, 255, 1, 254 and so on, and the first hit wins. With spaces at 100 and
    // 160, code 160 is chosen, because it is reached at i = 95. Without a hit the space code stays
    // 32.
    for (const std::uint32_t c : {i, 255 - i}) {
      if ((m_CodeToUnicode[c] & mask) == 32) {
        m_SpaceCode = m_SpaceCode16 = static_cast<std::uint16_t>(c);
        return;
      }
    }
  }
}

// Replaces the whole map, so records added to the old one are lost and callers that need the base
// records must add them again. Throws when the new map refuses its records; m_Glyphs then still
// holds the old map.
void CPDFStdFont::BuildGlyphMap() {
  for (std::uint32_t c = 0; c < 256; ++c) {
    const std::uint16_t unicode = m_CodeToUnicode[c];
    const std::uint16_t glyph = GlyphOfUnicode(unicode);
    m_CodeGlyphs[c] =
        DRV_FONT::TGlyph{glyph, m_GlyphWidths[glyph], static_cast<std::uint16_t>(c), 0, unicode};
  }
  // Glyph 0 supplies both the width of missing characters and that of the space.
  m_Metrics.MissingWidth = m_GlyphWidths[0];
  m_SpaceWidth = m_GlyphWidths[0];
  // From here on m_CodeGlyphs is in Unicode order and can no longer be indexed by code; the code
  // is found in each record.
  SortByUnicode(m_CodeGlyphs, 0, 255);
  auto map = std::make_unique<DRV_FONT::CStdFontCMAP2>(static_cast<std::uint16_t>(m_StdIndex),
                                                       m_GlyphWidths);
  const std::int32_t result = map->SetGlyphRecords(m_CodeGlyphs, 256);
  if (result < 0) throw DOCDRV::CDrvException(result);
  m_Glyphs = std::move(map);
}

void CPDFStdFont::AddBaseRecords() {
  // Index 0 is the record with the lowest Unicode value, not that of code 0, as the array has been
  // sorted.
  m_Glyphs->Add(0, 0, m_CodeGlyphs[0].Width, 0);
  if (m_Metrics.FirstChar == 32) m_Glyphs->Add(m_CodeToUnicode[32], 0, m_CodeGlyphs[0].Width, 32);
}

// Stores widths by glyph, not by code: codes that share a glyph share its width, and the last one
// in the range decides. Does nothing before the glyph map exists.
void CPDFStdFont::SetWidths(std::uint32_t firstCode, const float* widths, std::uint32_t count) {
  if (!widths || firstCode > 255 || count == 0 || !m_Glyphs) return;
  // Cuts the range at code 255: 100 widths from code 200 on become 56.
  if (count > 256 - firstCode) count = 256 - firstCode;
  m_Metrics.LastChar = static_cast<std::uint16_t>(firstCode + count - 1);
  const std::uint32_t start = std::max<std::uint32_t>(firstCode, m_Metrics.FirstChar);
  for (std::uint32_t c = start; c < firstCode + count; ++c) {
    // The index counts from firstCode even when the loop starts later at FirstChar, so skipped
    // codes still use up their entries. Fractions are dropped, and a width of 0, below 0 or above
    // 65535 leaves the built-in one.
    const auto w = static_cast<std::int32_t>(widths[c - firstCode]);
    if (w <= 0 || w > 0xFFFF) continue;
    const std::uint16_t glyph = m_Glyphs->GetGlyph(m_CodeToUnicode[c]);
    // Glyph 0 stands for every character without a glyph: only the first
    // code may set its width.
    if (glyph == 0 && c != start) continue;
    m_GlyphWidths[glyph] = static_cast<std::uint16_t>(w);
  }
  if (m_Widths)
    for (std::uint32_t c = 0; c < 256; ++c)
      m_Widths[c] = m_Glyphs->GetCodeWidth(m_CodeToUnicode[c]);
  // Makes WriteFontObject write /Widths; otherwise the dictionary relies on the widths every
  // reader knows for the standard fonts.
  m_Flags2 |= DRV_FONT::ffStdFontWidths;
}

// Uses only the first byte of the code. The first call for a code settles its width; later calls
// find the record and return without looking at the width.
std::int32_t CPDFStdFont::AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                          std::uint32_t) {
  if (!code || length == 0 || !m_Glyphs) return -1;
  const std::uint8_t c = code[0];
  if (const DRV_FONT::TGlyph* record = m_Glyphs->FindByCode(c))
    return record->GlyphID == m_Glyphs->DefaultGlyph() ? -1 : 1;
  const std::uint16_t unicode = m_CodeToUnicode[c];
  const std::uint16_t glyph = m_Glyphs->GetGlyph(unicode);
  if (glyph == m_Glyphs->DefaultGlyph()) return -1;
  const std::uint16_t wanted = static_cast<std::uint16_t>(width > 0xFFFF ? 0xFFFF : width);
  // A width of 0 keeps the present one. A new width applies to the glyph, so it also changes other
  // codes that show it, which is why the whole table is refreshed.
  if (wanted != 0 && wanted != m_GlyphWidths[glyph]) {
    m_GlyphWidths[glyph] = wanted;
    if (m_Widths)
      for (std::uint32_t other = 0; other < 256; ++other)
        m_Widths[other] = m_Glyphs->GetCodeWidth(m_CodeToUnicode[other]);
    m_Flags2 |= DRV_FONT::ffStdFontWidths;
  }
  // Added last so that the record carries the width just set.
  m_Glyphs->Add(unicode, glyph, m_GlyphWidths[glyph], c);
  return 1;
}

// Creates the width table of all 256 codes on first use. Later calls keep it, and SetWidths and
// AddCodeWithWidth bring it up to date. The allocation does not throw, so failure comes back as an
// error code.
std::int32_t CPDFStdFont::InitSpaceWidth() {
  if (m_Widths) return 0;
  m_Widths.reset(new (std::nothrow) float[256]);
  if (!m_Widths) return DOCDRV::E_OUT_OF_MEMORY;
  for (std::uint32_t c = 0; c < 256; ++c)
    m_Widths[c] = m_Glyphs ? m_Glyphs->GetCodeWidth(m_CodeToUnicode[c]) : 0.0f;
  return 0;
}

// ------------------------------------------------------------ encodings

CPDFEncoding* CPDFStdFont::SharedStdEncoding() {
  if (!m_Document) {
    // Without a document the font owns the encoding itself. The mark makes the writing code treat
    // it like the shared one.
    if (!m_OwnEncoding) {
      m_OwnEncoding = std::make_unique<CPDFEncoding>();
      m_OwnEncoding->StdFontMark = true;
    }
    return m_OwnEncoding.get();
  }
  return SharedStdFontEncoding(m_Document->Doc().Encodings);
}

void CPDFStdFont::UseFullEncoding() {
  // The flag is set at the end on every path, so the work is done once.
  if (m_Flags2 & DRV_FONT::ffEncodingComplete) return;
  // Text already written keeps the codes of the font's encoding: a font
  // whose encoding is a whole named one (WinAnsi, MacRoman) stays with it,
  // since a new encoding would show that text with other glyphs.
  const bool keepNamedEncoding =
      GetUsageCount() > 0 && !m_Encoding && (m_EncodingCodePage == 2 || m_EncodingCodePage == 62);
  if (!m_Metrics.Symbolic && !keepNamedEncoding) {
    if (m_EncodingCodePage != DRV_FONT::fcpPDFDoc) {
      FillCodePageTable(m_CodeToUnicode, DRV_FONT::fcpPDFDoc, 0);
      m_EncodingCodePage = DRV_FONT::fcpPDFDoc;
      // The shared encoding gives the codes from 24 on the spacing accents:
      // text may use them.
      if (m_Metrics.FirstChar > 24) m_Metrics.FirstChar = 24;
      // The glyph map follows the new characters of the codes.
      const bool baseRecords = m_Glyphs && m_Glyphs->Count() > 0;
      // Runs after m_EncodingCodePage has changed, because GlyphOfUnicode reads it: characters the
      // font lacks now give glyph 0 and no longer the bullet. Whether base records existed had to
      // be noted before this call replaces the map.
      BuildGlyphMap();
      if (baseRecords) AddBaseRecords();
    }
    if (!m_Encoding) m_Encoding = SharedStdEncoding();
  }
  m_Flags2 |= DRV_FONT::ffEncodingComplete | DRV_FONT::ffFieldFont;
}

void CPDFStdFont::SetEncoding(CPDFEncoding*, bool) {
  throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
}

// Prepares the replacement font, if there is one: marks it used, gives it an encoding that matches
// the codes of this font and hands over the widths, so existing text keeps its codes and layout.
void CPDFStdFont::LoadForEditing() {
  IFont* delegate = m_DelegateFont;
  if (!delegate) return;
  delegate->SetUsed();
  delegate->SetExcludedFromReuse();
  const bool symbolic = m_Metrics.Symbolic != 0;
  if (!m_Encoding) {
    // Lives only to the end of this block, so the replacement must not hold on to the pointer it
    // is given.
    CPDFEncoding temporary;
    bool have = true;
    switch (m_EncodingCodePage) {
      case 2:
      case 66:
        temporary.BaseEncoding = beWinAnsi;
        break;
      case 62:
        temporary.BaseEncoding = beMacRoman;
        break;
      case 63:
        temporary.BaseEncoding = beStandard;
        break;
      default:
        have = false;
        break;
    }
    if ((m_EncodingCodePage == 2 || m_EncodingCodePage == 62) && m_Metrics.FirstChar > 31 &&
        delegate->GetFontObjectType() == DRV_FONT::fokTrueType)
      delegate->SetStdDelegate(true);
    delegate->SetEncoding(have ? &temporary : nullptr, symbolic);
  } else if (!m_Encoding->StdFontMark) {
    // Reached only for an imported encoding; with the shared standard one the replacement gets no
    // SetEncoding call here.
    delegate->SetEncoding(m_Encoding, symbolic);
  }
  // ResetGlyphs below takes the width table, so it has to exist by then.
  const std::int32_t result = InitSpaceWidth();
  if (result < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  ResetGlyphs(m_Metrics.FirstChar, m_Widths.get());
}

// Kerning is stored by glyph pair, so both codes go through their Unicode value to a glyph. Codes
// above 255 give 0, as the code table has 256 entries.
std::int32_t CPDFStdFont::GetKerning(std::uint16_t leftCode, std::uint16_t rightCode) const {
  if (m_StdIndex < 0 || !m_Glyphs || leftCode > 255 || rightCode > 255) return 0;
  const std::uint16_t left = m_Glyphs->GetGlyph(m_CodeToUnicode[leftCode]);
  const std::uint16_t right = m_Glyphs->GetGlyph(m_CodeToUnicode[rightCode]);
  return StdFontKerning(static_cast<std::uint32_t>(m_StdIndex), left, right);
}

// ------------------------------------------------------------ writing

std::int32_t CPDFStdFont::ConvertToType3() {
  if (m_Type3) return 0;
  std::int32_t error = 0;
  try {
    m_Type3 = CStdFontType3::Build(*this, m_Document ? &m_Document->ErrLog() : nullptr, error);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return m_Type3 ? 0 : error;
}

// Takes the next free object number and returns the one after those used. A replacement font comes
// first, then the Type 3 form, then the plain dictionary, the same precedence as in
// WriteFontObject. Unused or already numbered fonts take no number of their own.
std::int32_t CPDFStdFont::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (m_Type3 && !m_DelegateFont) {
    if (IsNumbered() || !IsUsed()) return next;
    next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
    // The Type 3 objects are numbered only once the font itself has a number, and follow it.
    return IsNumbered() ? m_Type3->Number(next) : next;
  }
  if (m_DelegateFont && IsUsed()) {
    next = m_DelegateFont->AssignObjNumbers(next, mark, numberPass);
    // The resources that name this font refer to the replacement's object.
    if (numberPass && m_DelegateFont->IsNumbered()) SetObjNum(m_DelegateFont->GetObjNum());
    return next;
  }
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The same condition decides in WriteFontObject whether /Encoding refers to an object. The two
  // must agree, or the reference would name an object without a number.
  if (m_Encoding && (m_Encoding->StdFontMark || m_Encoding->HasDifferences))
    next = m_Encoding->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFStdFont::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  if (!IsNumbered() || !IsUsed() || IsWritten() || m_StdIndex < 0) return;
  // Set before any output, so a repeated call writes nothing.
  SetWritten();
  if (m_Type3) {
    m_Type3->Write(pdf, out, GetObjNum());
    return;
  }
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  Put(out, "/Type/Font/Subtype/Type1");
  if (IsFieldFont()) {
    const char* name = CurrentName(this);
    if (name) PutF(out, "/Name%s", name);
  }
  Put(out, "/BaseFont/");
  PutText(out, m_FontName);
  const bool encodingObject = m_Encoding && (m_Encoding->StdFontMark || m_Encoding->HasDifferences);
  if (encodingObject)
    PutF(out, "/Encoding %R", m_Encoding->GetObjNum(), 0);
  else if (m_EncodingCodePage == 2)
    Put(out, "/Encoding/WinAnsiEncoding");
  else if (m_EncodingCodePage == 62)
    Put(out, "/Encoding/MacRomanEncoding");
  // The array must have one entry for each code from FirstChar to LastChar. As LastChar is written
  // as 255, a FirstChar of 32 gives 224 entries and one of 24 gives 232.
  if (m_Flags2 & DRV_FONT::ffStdFontWidths) {
    const std::uint32_t first = m_Metrics.FirstChar;
    PutF(out, "/FirstChar %d/LastChar 255", static_cast<std::int32_t>(first));
    for (std::uint32_t c = first; c < 256; ++c)
      PutF(out, c == first ? "/Widths[%d" : " %d",
           static_cast<std::int32_t>(m_Glyphs->GetCodeWidth(m_CodeToUnicode[c])));
    Put(out, "]");
  }
  WriteDictEnd(out);
  // The encoding is an object of its own and can only follow once the font dictionary is closed.
  if (encodingObject) m_Encoding->WriteObject(pdf, out);
  // Stream errors are gathered and checked once here, after the last write.
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

// ------------------------------------------------------------ catalogue

std::int32_t CPDFStdFntHdlr::EnumFonts(void* data, TEnumCallback callback) const {
  if (!callback) return static_cast<std::int32_t>(kStdFontCount);
  for (std::uint32_t i = 0; i < kStdFontCount; ++i) {
    std::uint16_t family[32] = {};
    const char* text = kStdFontRows[i].Family;
    // Copies at most 31 characters into the zeroed buffer, so the name always ends with a 0. The
    // buffer is valid only during the callback.
    for (std::uint32_t k = 0; k < 31 && text[k]; ++k)
      family[k] = static_cast<unsigned char>(text[k]);
    if (callback(data, family, kStdFontRows[i].FontName, kStdFontRows[i].BaseStyle) != 0)
      return static_cast<std::int32_t>(i);
  }
  return static_cast<std::int32_t>(kStdFontCount);
}

// The search shared by the three public methods, which differ only in how the predicate compares a
// table name with the wanted one. Returns an index from 0 to 13 or -1.
template <class Match>
std::int32_t CPDFStdFntHdlr::Find(Match match, std::uint32_t style, std::int32_t codePage,
                                  std::int32_t kind) const {
  if (!m_Enabled || codePage == DRV_FONT::fcpGlyphIndexes) return -1;
  const bool textCodePage = codePage == 2 || codePage == 39 || codePage == 62 || codePage == 66;
  if (kind == nkFamily) {
    // Symbol and ZapfDingbats have one member each and their own encoding, so neither style nor
    // code page is looked at.
    if (match("Symbol")) return 12;
    if (match("ZapfDingbats")) return 13;
    std::int32_t group = -1;
    if (match("Courier"))
      group = 0;
    else if (match("Helvetica"))
      group = 4;
    else if (match("Times"))
      group = 8;
    if (group < 0 || !textCodePage) return -1;
    // Weights above 600 (or a bold request) choose the bold member.
    const std::uint32_t wanted = (style & DRV_FONT::fsItalic) |
                                 (style > 0x25800001u ? DRV_FONT::fsBold : DRV_FONT::fsRegular);
    // The weight stands in the upper 12 bits of the style: 700 is 0x2BC, so 0x2BC00000 exceeds the
    // limit and asks for bold, while 0x19000000 (400) asks for regular. The member must match
    // weight and slant exactly.
    for (std::int32_t i = group; i < group + 4; ++i)
      if (kStdFontRows[i].BaseStyle == wanted) return i;
    return -1;
  }
  for (std::int32_t i = 0, j = static_cast<std::int32_t>(kStdFontCount) - 1; i <= j; ++i, --j) {
    for (const std::int32_t k : {i, j}) {
      const char* text = kind == nkFullName ? kStdFontRows[k].FullName : kStdFontRows[k].FontName;
      if (!match(text)) continue;
      // A text font found by name still needs a text code page; otherwise the search goes on and
      // normally ends with -1.
      if (k >= 12 || textCodePage) return k;
    }
  }
  return -1;
}

std::int32_t CPDFStdFntHdlr::FindFontA(const char* name, std::uint32_t style, std::int32_t codePage,
                                       std::int32_t kind) const {
  if (!name) return -1;
  return Find([name](const char* text) { return std::strcmp(name, text) == 0; }, style, codePage,
              kind);
}

std::int32_t CPDFStdFntHdlr::FindFontW(const std::uint16_t* name, std::uint32_t style,
                                       std::int32_t codePage, std::int32_t kind) const {
  if (!name) return -1;
  return Find(
      [name](const char* text) {
        std::uint32_t k = 0;
        // A shorter name differs at its terminating 0, so the loop never reads beyond it; the test
        // after the loop refuses a longer one.
        for (; text[k]; ++k)
          if (name[k] != static_cast<unsigned char>(text[k])) return false;
        return name[k] == 0;
      },
      style, codePage, kind);
}

std::int32_t CPDFStdFntHdlr::FindFontByKey(std::int32_t variant, std::uint32_t key,
                                           std::uint32_t style, std::int32_t codePage,
                                           std::int32_t kind) const {
  if (variant < 0 || variant > 3) return -1;
  return Find(
      [variant, key](const char* text) {
        // The state starts afresh for each candidate, so every key depends on one name alone.
        std::uint32_t state = 0xFFFFFFFFu;
        return DOCDRV::CRC32Str(state, variant, text) == key;
      },
      style, codePage, kind);
}

}  // namespace Tarvoni
