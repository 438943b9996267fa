// Simple fonts of imported documents: widths table, code-to-Unicode table,
// ToUnicode maps, measuring and decoding.
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

#include <cmath>
#include <cstring>
#include <new>

#include "font/drv_glyph_names.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_nonemb_font.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"

namespace Tarvoni {

namespace {
// Codes whose width is below this count as without width.
constexpr float kNoWidth = 1.1920929e-7f;

} // namespace

CPDFAnsiFontBase::CPDFAnsiFontBase(std::int32_t handle, std::int32_t kind, CCMapFileList* cmaps)
    : DRV_FONT::IFont(handle, kind), m_CMaps(cmaps) {}

// Defaulted here and not in the header because m_OwnedMetricsFont is a unique_ptr to
// CPDFNonEmbFont, which the header only forward-declares; destroying it needs the complete type
// included above.
CPDFAnsiFontBase::~CPDFAnsiFontBase() = default;

// Strings and widths are moved out of the record, while Encoding, Descriptor and ToUnicode are
// copied as plain pointers that the font does not own, so the objects behind them must outlive it.
// The moved members are cleared explicitly because a moved-from string or vector has an
// unspecified value.
void CPDFAnsiFontBase::TakeOver(TSimpleFontRecord& record) {
  m_BaseFont = std::move(record.BaseFont);
  record.BaseFont.clear();
  m_Encoding = record.Encoding;
  m_Metrics.FirstChar = record.FirstChar;
  m_Metrics.LastChar = record.LastChar;
  m_Descriptor = record.Descriptor;
  m_NameEntry = std::move(record.Name);
  record.Name.clear();
  m_ToUnicode = record.ToUnicode;
  m_ImportedWidths = std::move(record.Widths);
  record.Widths.clear();
  m_RangeRepaired = record.RangeRepaired;
  // The record's widths have just been moved away, so its flag must no longer announce them.
  record.HasWidths = false;
  if (m_Descriptor) m_Metrics.MissingWidth = static_cast<std::uint16_t>(m_Descriptor->MissingWidth);
  SetImported();
  SetExcludedFromReuse();
  // Makes the next InitSpaceWidth rebuild the code table and the space width from the values just
  // taken over, even if an earlier call had already computed them.
  SetFlags(afsSpaceWidthStale);
}

bool CPDFAnsiFontBase::IsSymbolicDescriptor() const noexcept {
  return m_Descriptor && (m_Descriptor->Flags & fdSymbolic) != 0;
}

// -------------------------------------------------------------- widths

std::int32_t CPDFAnsiFontBase::EnsureWidths() {
  // An existing table is kept as it is; after a change of the imported widths or the range,
  // RefreshWidths must be called to carry the change over.
  if (m_Widths) return 0;
  // The nothrow form lets a failed allocation be reported as a result code instead of an
  // exception.
  m_Widths.reset(new (std::nothrow) float[256]);
  if (!m_Widths) return DOCDRV::E_OUT_OF_MEMORY;
  // The call is virtual, so a class that overrides RefreshWidths, such as CPDFType1C, fills the
  // new table in its own way.
  RefreshWidths();
  return 0;
}

// Fills the table in two passes: the default width for codes outside FirstChar..LastChar, then the
// imported widths from FirstChar upwards. Without an allocated table it does nothing, since
// EnsureWidths calls it after allocating.
void CPDFAnsiFontBase::RefreshWidths() {
  if (!m_Widths) return;
  // A MissingWidth of zero leaves the present default in place, which is 0 unless something has
  // set it.
  if (m_Descriptor && m_Descriptor->MissingWidth != 0.0f) m_DefaultCodeWidth = m_Descriptor->MissingWidth;
  const std::uint32_t first = m_Metrics.FirstChar;
  const std::uint32_t last = m_Metrics.LastChar;
  for (std::uint32_t c = 0; c < 256; ++c)
    if (c < first || c > last) m_Widths[c] = m_DefaultCodeWidth;
  // The bound is the table size and not LastChar, so surplus widths replace defaults: with
  // FirstChar 32, LastChar 33 and three widths, code 34 gets the third. A FirstChar of 0xFFFF, the
  // record's initial value, copies nothing and leaves the default for all 256 codes.
  for (std::size_t i = 0; i < m_ImportedWidths.size() && first + i <= 255; ++i)
    m_Widths[first + i] = m_ImportedWidths[i];
}

// Joins the widths of another code range into the imported ones. The result is 0 when they agree,
// 1 when a code has two different widths, or the out-of-memory code. An inverted range or null
// widths count as nothing to merge. Only m_ImportedWidths and the range change here; m_Widths
// follows with RefreshWidths.
std::int32_t CPDFAnsiFontBase::MergeWidths(std::uint32_t firstCode, std::uint32_t lastCode, const float* widths) {
  if (lastCode < firstCode || !widths) return 0;
  const std::uint32_t first = m_Metrics.FirstChar;
  const std::uint32_t last = m_Metrics.LastChar;
  const bool empty = m_ImportedWidths.empty() || first > last;
  // The new range lies within the present one, so the widths are merged in place without
  // allocating. A conflict does not end the loop: later codes without width are still filled in,
  // and the result is 1.
  if (!empty && firstCode >= first && lastCode <= last) {
    std::int32_t result = 0;
    for (std::uint32_t c = firstCode; c <= lastCode; ++c) {
      float& mine = m_ImportedWidths[c - first];
      const float other = widths[c - firstCode];
      if (std::fabs(mine) < kNoWidth)
        mine = other;
      else if (mine != other)
        result = 1;
    }
    return result;
  }
  // The ranges are joined into one that spans both, including any gap between them, whose codes
  // get width 0. Example: 32..34 with {250, 0, 500} merged with 33..35 and {300, 500, 600} gives
  // 32..35 with {250, 300, 500, 600}.
  const std::uint32_t lo = empty ? firstCode : std::min(first, firstCode);
  const std::uint32_t hi = empty ? lastCode : std::max(last, lastCode);
  // The union is built in a separate vector, so that a conflict or a failed allocation can return
  // before any member has changed.
  std::vector<float> merged;
  try {
    merged.assign(hi - lo + 1, 0.0f);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  if (!empty)
    for (std::uint32_t c = first; c <= last && c - first < m_ImportedWidths.size(); ++c)
      merged[c - lo] = m_ImportedWidths[c - first];
  for (std::uint32_t c = firstCode; c <= lastCode; ++c) {
    float& mine = merged[c - lo];
    const float other = widths[c - firstCode];
    // A code outside the old range has no width of its own yet and takes the other one without a
    // comparison.
    const bool ownCode = !empty && c >= first && c <= last;
    if (!ownCode || std::fabs(mine) < kNoWidth)
      mine = other;
    else if (mine != other)
      return 1;  // the font stays as it was
  }
  // From here on nothing can fail; widths and range must change together, because m_ImportedWidths
  // is indexed by code minus FirstChar.
  m_ImportedWidths.swap(merged);
  m_Metrics.FirstChar = static_cast<std::uint16_t>(lo);
  m_Metrics.LastChar = static_cast<std::uint16_t>(hi);
  return 0;
}

// --------------------------------------------------------- Unicode table

void CPDFAnsiFontBase::BuildUnicodeTable() {
  // Both flags are set before the early return below, so a font without encoding also counts as
  // built.
  ClearFlags(afsSpaceWidthStale);
  SetFlags(afsUnicodeBuilt);
  if (!m_Encoding) {
    SetCodePageTable(m_CodeToUnicode, IsSymbolicDescriptor() ? DRV_FONT::fcp1252 : DRV_FONT::fcpAdobeStd, 0xF000);
    return;
  }
  std::int32_t codePage = DRV_FONT::fcpAdobeStd;
  std::uint16_t base = 0xF000;
  switch (m_Encoding->BaseEncoding) {
    case beMacExpert: codePage = DRV_FONT::fcpMacExpert; break;
    case beMacRoman: codePage = DRV_FONT::fcpMacRoman; break;
    case beWinAnsi: codePage = DRV_FONT::fcp1252; break;
    default:
      // Any other base encoding keeps the Adobe standard table set above, except in a Type 3 font,
      // which starts from the symbol table with base 0.
      if (GetFontType() == DRV_FONT::ftType3) {
        codePage = DRV_FONT::fcpSymbol;
        base = 0;
      }
      break;
  }
  SetCodePageTable(m_CodeToUnicode, codePage, base);
  // The differences come after the base table because they override single codes of it. Each run
  // counts upwards from its FirstCode: a run at 65 with the names /B and /C maps code 65 to U+0042
  // and code 66 to U+0043.
  for (const TDiffRun& run : m_Encoding->Differences) {
    std::uint32_t code = run.FirstCode;
    for (const std::string& name : run.Names) {
      // Ends this run only; a later run may start again at a lower code.
      if (code > 255) break;
      const char* text = name.c_str();
      if (*text == '/') ++text;
      const std::uint16_t u = DRV_FONT::GlyphNameToUnicode(text);
      // A name without a known character leaves the base entry standing, but it still uses up its
      // code, so the names after it stay aligned.
      if (u != 0) m_CodeToUnicode[code] = u;
      ++code;
    }
  }
}

std::int32_t CPDFAnsiFontBase::EnsureMaps() {
  if (m_Maps.BothLoaded()) return 0;
  return m_Maps.Load(m_CMaps, m_ToUnicode);
}

std::int32_t CPDFAnsiFontBase::InitSpaceWidth() {
  // The cached result holds only if the widths exist, the code table is built, nothing was marked
  // stale and a width was found. The fallback at the end never leaves the width at 0, so a
  // completed run lets the next call return here.
  if (m_Widths && !(GetFlags() & afsSpaceWidthStale) && (GetFlags() & afsUnicodeBuilt) && m_SpaceWidth != 0)
    return 0;
  // Must run first: it clears the stale mark and fills the table that the search below uses when
  // the ToUnicode map names no space.
  BuildUnicodeTable();
  std::int32_t rc = EnsureWidths();
  if (rc < 0) return rc;
  bool found = false;
  if (m_ToUnicode) {
    rc = EnsureMaps();
    if (rc < 0) return rc;
    const std::int32_t code = m_Maps.Second->FindSpaceCode();
    // The map may yield no code or one beyond a single byte; the check also keeps the index inside
    // the 256-entry widths table.
    if (code >= 0 && code < 256) {
      m_SpaceCode = static_cast<std::uint16_t>(code);
      m_SpaceWidth = static_cast<std::uint16_t>(m_Widths[code]);
      found = true;
    }
  }
  if (!found) {
    // Symbolic fonts are searched for the space at U+F020, the others at U+0020. The lowest
    // matching code wins.
    const std::uint16_t space = IsSymbolicDescriptor() ? 0xF020 : 0x0020;
    for (std::uint32_t c = 0; c < 256; ++c) {
      if (m_CodeToUnicode[c] != space) continue;
      m_SpaceCode = static_cast<std::uint16_t>(c);
      m_SpaceWidth = static_cast<std::uint16_t>(m_Widths[c]);
      break;
    }
  }
  // Covers both a font without a space and a space whose width is 0 after truncation to an
  // integer: 600 for a fixed-pitch descriptor, otherwise 250.
  if (m_SpaceWidth == 0) m_SpaceWidth = (m_Descriptor && (m_Descriptor->Flags & fdFixedPitch)) ? 600 : 250;
  return 0;
}

// ------------------------------------------------------------ measuring

std::uint32_t CPDFAnsiFontBase::CodeToUnicodeValues(std::uint8_t code, std::uint16_t* units) {
  // Nothing is loaded here: without loaded maps the code goes straight to the encoding table, so
  // callers run EnsureMaps first.
  if (m_Maps.BothLoaded() && m_ToUnicode) {
    // The null buffer asks for the count alone. Callers pass room for 32 units, so a longer string
    // is not fetched and the encoding table answers instead.
    std::uint32_t n = m_Maps.Second->LookupUnicodeStr(code, nullptr);
    if (n > 0 && n <= 32) {
      m_Maps.Second->LookupUnicodeStr(code, units);
      // Only the last unit is checked; where it is 0 or U+FFFD, the encoding supplies that one
      // unit and the units before it stay.
      if (units[n - 1] == 0 || units[n - 1] == 0xFFFD) units[n - 1] = m_CodeToUnicode[code];
      return n;
    }
  }
  units[0] = m_CodeToUnicode[code];
  return 1;
}

std::uint32_t CPDFAnsiFontBase::TextOfCode(std::uint8_t code, std::uint16_t* units) {
  // A failed load has to be caught here, because CodeToUnicodeValues would quietly fall back to
  // the encoding and hide it.
  if (m_ToUnicode && EnsureMaps() < 0) return 0;
  return CodeToUnicodeValues(code, units);
}

std::int32_t CPDFAnsiFontBase::GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t flags,
                                           std::uint32_t& width) {
  // Returns before width is assigned, so the caller's value stays untouched.
  if (!code || length == 0) return -1;
  if (EnsureWidths() < 0) DRV_FONT::Throw(DOCDRV::E_OUT_OF_MEMORY);
  const float w = m_Widths[code[0]];
  // The fraction is cut off and a negative width becomes 0: 277.8 gives 277.
  width = w > 0.0f ? static_cast<std::uint32_t>(w) : 0u;
  if (m_DelegateFont) return m_DelegateFont->AddCodeWithWidth(code, length, width, flags);
  return 1;
}

std::int32_t CPDFAnsiFontBase::AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                               std::uint32_t flags) {
  if (m_DelegateFont) return m_DelegateFont->AddCodeWithWidth(code, length, width, flags);
  return 1;
}

std::int32_t CPDFAnsiFontBase::MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                          std::uint32_t& unicode, std::uint32_t& used, std::uint32_t& characters,
                                          double charSpacing, double wordSpacing, double hScale) {
  used = 1;
  // Empty input is not an error: it returns 1 with used at 0, so a caller that advances by used
  // must stop on its own.
  if (!code || length == 0) {
    characters = 0;
    used = 0;
    width = 0.0;
    return 1;
  }
  if (!(GetFlags() & afsUnicodeBuilt)) InitSpaceWidth();
  if (EnsureWidths() < 0) return DOCDRV::E_OUT_OF_MEMORY;
  if (m_ToUnicode) EnsureMaps();
  const std::uint8_t c = code[0];
  std::uint16_t units[32];
  characters = CodeToUnicodeValues(c, units);
  unicode = units[0];
  // A surrogate pair is joined into one code point while characters still counts both units: D83D
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (characters >= 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
    unicode = 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
  double w = m_Widths[c] * static_cast<double>(m_Scale) + charSpacing;
  // Word spacing depends on the code 32 and not on the character, as PDF defines it for
  // single-byte codes; a space under another code does not get it.
  if (c == 32) w += wordSpacing;
  // hScale is a percentage and also scales the spacing: width 500 with m_Scale 0.012, charSpacing
  // 1 and hScale 50 gives (6 + 1) * 0.5 = 3.5.
  width = w * hScale * 0.01;
  return 1;
}

// Applies the arithmetic of MeasureChar to a whole string. The characters are appended to unicode,
// whose earlier content stays; width remains 0 when an error code is returned.
std::int32_t CPDFAnsiFontBase::MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                          std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                                          double wordSpacing, double hScale) {
  complete = true;
  width = 0.0;
  if (!(GetFlags() & afsUnicodeBuilt)) {
    const std::int32_t rc = InitSpaceWidth();
    if (rc < 0) return rc;
  }
  if (EnsureWidths() < 0) return DOCDRV::E_OUT_OF_MEMORY;
  if (m_ToUnicode) {
    const std::int32_t rc = EnsureMaps();
    if (rc < 0) return rc;
  }
  double sum = 0.0;
  std::uint32_t spaces = 0;
  try {
    for (std::uint32_t i = 0; codes && i < length; ++i) {
      std::uint16_t units[32];
      const std::uint32_t n = CodeToUnicodeValues(codes[i], units);
      unicode.insert(unicode.end(), units, units + n);
      sum += m_Widths[codes[i]];
      if (codes[i] == 32) ++spaces;
    }
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // Character spacing counts for every code, the last included. Widths 700 and 300, the second for
  // code 32, with m_Scale 0.01, charSpacing 1, wordSpacing 2 and hScale 100 give 10 + 2 + 2 = 14.
  width = (sum * m_Scale + wordSpacing * spaces + length * charSpacing) * hScale * 0.01;
  return 1;
}

void CPDFAnsiFontBase::GetFontBBox(double hScalePercent, DRV_FONT::TFontRect& rect) const {
  rect = DRV_FONT::TFontRect{};
  if (!m_Descriptor) return;
  // The horizontal percentage affects left and right only; bottom and top follow m_Scale alone.
  const double h = hScalePercent / 100.0;
  const float* box = m_Descriptor->FontBBox;
  rect.Left = h * box[0] * m_Scale;
  rect.Right = h * box[2] * m_Scale;
  rect.Bottom = box[1] * static_cast<double>(m_Scale);
  rect.Top = box[3] * static_cast<double>(m_Scale);
  // A negative scale or a box with exchanged corners would turn the rectangle round; the swaps
  // keep Left <= Right and Bottom <= Top.
  if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
  if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
}

void CPDFAnsiFontBase::SetFontSize(double size) {
  // The size goes to the metrics font as well, since it answers the metric queries once it exists.
  // One made later receives the current size in CreateMetricsFont.
  if (m_MetricsFont) m_MetricsFont->SetFontSize(size);
  DRV_FONT::IFont::SetFontSize(size);
}

void CPDFAnsiFontBase::SetSizeValue(double size) {
  if (m_MetricsFont) m_MetricsFont->SetSizeValue(size);
  DRV_FONT::IFont::SetSizeValue(size);
}

// ------------------------------------------------------------- metrics

void CPDFAnsiFontBase::CreateMetricsFont(std::int32_t fontType) {
  // Built completely in a local pointer, so an exception on the way leaves the present metrics
  // font in place.
  auto metrics = std::make_unique<CPDFNonEmbFont>(GetHandle(), fontType);
  if (m_Descriptor) metrics->SetMetricsFromDescriptor(*m_Descriptor);
  metrics->SetEncodingFor(m_Encoding, fontType, IsSymbolicDescriptor());
  // m_Widths is handed over twice below and must exist by then.
  const std::int32_t rc = EnsureWidths();
  if (rc < 0) DRV_FONT::Throw(rc);
  metrics->TakeWidths(m_Widths.get(), m_Metrics.FirstChar, m_Metrics.LastChar);
  metrics->InstallGlyphMap(m_Widths.get());
  metrics->SetFontSize(GetFontSize());
  // The assignment destroys any earlier metrics font, so the pointer to it has to be replaced
  // directly afterwards.
  m_OwnedMetricsFont = std::move(metrics);
  SetMetricsFont(m_OwnedMetricsFont.get());
}

bool CPDFAnsiFontBase::LoadMetricsFont() {
  // Every kind other than TrueType, multiple master fonts included, uses the Type 1 code mapping.
  if (!m_MetricsFont) CreateMetricsFont(GetFontType() == DRV_FONT::ftTrueType ? DRV_FONT::ftTrueType : DRV_FONT::ftType1);
  return m_MetricsFont != nullptr;
}

DRV_FONT::IFont* CPDFAnsiFontBase::ProgramlessMetrics() {
  if (HasFontFile() || GetFontType() == DRV_FONT::ftType3) return nullptr;
  return LoadMetricsFont() ? m_MetricsFont : nullptr;
}

// Unlike ProgramlessMetrics, this also serves fonts with an embedded program. Measuring a text can
// therefore create the metrics font, after which GetAscent and the other metric queries take their
// values from it.
DRV_FONT::IFont* CPDFAnsiFontBase::WidthsMetrics() {
  if (GetFontType() == DRV_FONT::ftType3) return nullptr;
  return LoadMetricsFont() ? m_MetricsFont : nullptr;
}

bool CPDFAnsiFontBase::DecodeProgram(std::uint32_t maxSize, std::vector<std::uint8_t>& out) const {
  CPDFFontFile* file = m_Descriptor ? m_Descriptor->FontFile : nullptr;
  if (!file) return false;
  try {
    DOCDRV::CStream decoded(4096);
    file->DecodeInto(decoded, false, nullptr);
    const std::uint32_t size = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    if (!data || !size || size > maxSize) return false;
    // The bytes are copied because the stream that holds them ends with this block.
    out.assign(data, data + size);
    return true;
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Returns the index of the first code without a glyph, or -1. The metrics font answers for a font
// without program, the base class when the program's glyphs cannot be read, and otherwise the
// program itself, code by code.
std::int32_t CPDFAnsiFontBase::FindUnsupportedCharA(const char* text, std::uint32_t length) {
  if (DRV_FONT::IFont* metrics = ProgramlessMetrics()) return metrics->FindUnsupportedCharA(text, length);
  if (!ProgramGlyphsReadable()) return IFont::FindUnsupportedCharA(text, length);
  if (!text) return -1;
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  const auto* codes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::uint32_t i = 0; i < length; ++i) {
    // The space is shown as an advance, with or without a glyph.
    if (codes[i] == 0x20 || m_CodeToUnicode[codes[i]] == 0x20) continue;
    if (!ProgramHasGlyphOfCode(codes[i])) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t CPDFAnsiFontBase::FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length) {
  if (DRV_FONT::IFont* metrics = ProgramlessMetrics()) return metrics->FindUnsupportedCharW(text, length);
  if (!ProgramGlyphsReadable()) return IFont::FindUnsupportedCharW(text, length);
  if (!text) return -1;
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  const bool symbolic = IsSymbolicDescriptor();
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint16_t u = text[i];
    if (u == 0x20) continue;
    // The code that shows the character: by its value in the code table; a
    // symbolic font also takes codes as they are, or in the symbol range.
    std::int32_t code = -1;
    // The table is searched backwards from character to code, and the lowest code that shows the
    // character is used.
    for (std::uint32_t c = 0; c < 256 && code < 0; ++c)
      if (m_CodeToUnicode[c] == u) code = static_cast<std::int32_t>(c);
    // In a symbolic font the low byte serves as the code, so both U+0041 and U+F041 lead to code
    // 0x41.
    if (code < 0 && symbolic && (u < 0x100 || (u >= 0xF000 && u <= 0xF0FF))) code = u & 0xFF;
    if (code < 0 || !ProgramHasGlyphOfCode(static_cast<std::uint8_t>(code))) return static_cast<std::int32_t>(i);
  }
  return -1;
}

double CPDFAnsiFontBase::GetTextWidthA(const char* text, std::uint32_t length, double charSpacing,
                                       double wordSpacing, double hScale) {
  if (DRV_FONT::IFont* metrics = WidthsMetrics())
    return metrics->GetTextWidthA(text, length, charSpacing, wordSpacing, hScale);
  return IFont::GetTextWidthA(text, length, charSpacing, wordSpacing, hScale);
}

double CPDFAnsiFontBase::GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing,
                                       double wordSpacing, double hScale) {
  if (DRV_FONT::IFont* metrics = WidthsMetrics())
    return metrics->GetTextWidthW(text, length, charSpacing, wordSpacing, hScale);
  return IFont::GetTextWidthW(text, length, charSpacing, wordSpacing, hScale);
}

// This getter and the ones below only use an existing metrics font and never make one; until
// LoadMetricsFont has run, the base class answers.
double CPDFAnsiFontBase::GetAscent() const { return m_MetricsFont ? m_MetricsFont->GetAscent() : IFont::GetAscent(); }
double CPDFAnsiFontBase::GetDescent() const {
  return m_MetricsFont ? m_MetricsFont->GetDescent() : IFont::GetDescent();
}
double CPDFAnsiFontBase::GetCapHeight() const {
  return m_MetricsFont ? m_MetricsFont->GetCapHeight() : IFont::GetCapHeight();
}
double CPDFAnsiFontBase::GetLineHeight() {
  return m_MetricsFont ? m_MetricsFont->GetLineHeight() : IFont::GetLineHeight();
}
double CPDFAnsiFontBase::GetLeading() const { return m_MetricsFont ? m_MetricsFont->GetLeading() : IFont::GetLeading(); }
std::uint32_t CPDFAnsiFontBase::GetStyle() const { return m_MetricsFont ? m_MetricsFont->GetStyle() : IFont::GetStyle(); }
std::int32_t CPDFAnsiFontBase::GetWeight() const {
  return m_MetricsFont ? m_MetricsFont->GetWeight() : IFont::GetWeight();
}
bool CPDFAnsiFontBase::IsFixedPitch() const {
  return m_MetricsFont ? m_MetricsFont->IsFixedPitch() : IFont::IsFixedPitch();
}
bool CPDFAnsiFontBase::IsSymbolic() const { return m_MetricsFont ? m_MetricsFont->IsSymbolic() : IFont::IsSymbolic(); }
double CPDFAnsiFontBase::GetItalicAngle() const {
  return m_MetricsFont ? m_MetricsFont->GetItalicAngle() : IFont::GetItalicAngle();
}
std::int32_t CPDFAnsiFontBase::GetXHeightUnits() const {
  return m_MetricsFont ? m_MetricsFont->GetXHeightUnits() : IFont::GetXHeightUnits();
}
double CPDFAnsiFontBase::GetDefaultWidth() const {
  return m_MetricsFont ? m_MetricsFont->GetDefaultWidth() : IFont::GetDefaultWidth();
}

// ------------------------------------------------------------- names

const char* CPDFAnsiFontBase::GetBaseFontName() const {
  // The first character, the slash, is skipped; an empty name or a lone slash gives an empty
  // string. The pointer leads into m_BaseFont and is valid only until that changes.
  return m_BaseFont.size() > 1 ? m_BaseFont.c_str() + 1 : "";
}

std::uint32_t CPDFAnsiFontBase::GetBaseFontNameLength() const {
  return m_BaseFont.size() > 1 ? static_cast<std::uint32_t>(m_BaseFont.size() - 1) : 0;
}

const char* CPDFAnsiFontBase::GetDescriptorFontName() const {
  if (!m_Descriptor || m_Descriptor->FontName.empty()) return nullptr;
  const std::string& name = m_Descriptor->FontName;
  // A descriptor name may come with or without its slash, so it is tested here. A missing name
  // gives null, not an empty string as in GetBaseFontName.
  return name[0] == '/' ? name.c_str() + 1 : name.c_str();
}

std::uint32_t CPDFAnsiFontBase::GetDescriptorFlags() const { return m_Descriptor ? m_Descriptor->Flags : 0; }

bool CPDFAnsiFontBase::HasFontFile() const { return m_Descriptor && m_Descriptor->FontFile; }

void CPDFAnsiFontBase::CheckNames() {
  // The replacement needs its slash, because GetBaseFontName drops the first character without
  // looking at it.
  if (!IsValidUTF8(m_BaseFont)) m_BaseFont = "/UnknownFont";
  if (m_Descriptor) m_Descriptor->CheckFontName();
}

// -------------------------------------------- operations of new-text fonts

void CPDFAnsiFontBase::LoadForEditing() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
void CPDFAnsiFontBase::UseFullEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
// The caller gets an exception here too, not a negative result code.
std::int32_t CPDFAnsiFontBase::CompleteEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
void CPDFAnsiFontBase::SetEncoding(CPDFEncoding*, bool) { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }

// The dictionary of an imported page is written from its copy, which keeps
// every key as it was read; this object only decodes and measures.
void CPDFAnsiFontBase::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_DocumentCopy.Copy()) DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR);
  m_DocumentCopy.Write(*this, pdf, out);
}

std::int32_t CPDFAnsiFontBase::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Numbering without a copy falls back to the base class, whereas WriteFontObject throws in the
  // same state.
  if (!m_DocumentCopy.Copy()) return DRV_FONT::IFont::AssignObjNumbers(next, mark, numberPass);
  return m_DocumentCopy.Number(*this, next, mark, numberPass);
}

} // namespace Tarvoni
