// The font interface: construction, the small operations every font class
// shares, code-page tables, glyph-record upkeep and the missing-glyph list.
#include "tarvoni/fonts/pdf_ifont.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

#include "foundation/drv_codepage.h"
#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_code_pages.h"

namespace DRV_FONT {

namespace {

// Adobe StandardEncoding, with code 2 as germandbls (the engine's own slot
// for it, so that text fonts in this code page can reach the character).
struct TAdobeStdTable {
  std::uint16_t Values[256];
  TAdobeStdTable() noexcept {
    Tarvoni::FillCodePageTable(Tarvoni::cpAdobeStd, 0, Values);
    // Must follow the fill, which could otherwise overwrite this slot.
    Values[2] = 0x00DF;
  }
};

}  // namespace

// The result is a shared table, not a copy, and callers must expect null. The Adobe table is built
// once, on the first request, under the thread-safe initialisation of a local static.
const std::uint16_t* CodePageTable(std::int32_t codePage) noexcept {
  switch (codePage) {
    case fcp1252:
      return DOCDRV::WinAnsiToUnicode;
    case fcpPDFDoc:
      return DOCDRV::PDFDocToUnicode;
    case fcpAdobeStd: {
      static const TAdobeStdTable table;
      return table.Values;
    }
    case fcpSymbol:
    case fcpUnicode:
    case fcpGlyphIndexes:
      return nullptr;
    default:
      return DOCDRV::GetFontCodePageTable(codePage);
  }
}

namespace {

// Every font that exists, by address. The registry lives until the engine's
// module is unloaded (or the program ends); fonts that objects of static
// lifetime still hold after that find it gone and leave it alone, which the
// flag below (constant-initialised, never destroyed) tells them.
std::atomic<bool> gLiveFontRegistryGone{false};
struct TLiveFontRegistry {
  std::mutex Lock;
  std::unordered_set<const void*> Fonts;
  ~TLiveFontRegistry() { gLiveFontRegistryGone = true; }
};
TLiveFontRegistry* LiveFontRegistry() {
  // The flag has to be tested before the static is touched: once the registry is destroyed, its
  // mutex and set must not be used again.
  if (gLiveFontRegistryGone) return nullptr;
  static TLiveFontRegistry registry;
  return &registry;
}

}  // namespace

IFont::IFont(std::int32_t handle, std::int32_t kind)
    : DOCDRV::CBaseResource(kTypeCode), m_FontObjectType(kind), m_Handle(handle) {
  if (TLiveFontRegistry* live = LiveFontRegistry()) {
    std::lock_guard<std::mutex> hold(live->Lock);
    live->Fonts.insert(this);
  }
}

IFont::~IFont() {
  std::free(m_MissingGlyphs);
  m_MissingGlyphs = nullptr;
  if (TLiveFontRegistry* live = LiveFontRegistry()) {
    std::lock_guard<std::mutex> hold(live->Lock);
    live->Fonts.erase(this);
  }
}

// The address is only looked up, never dereferenced, so a stale or arbitrary value may be passed.
// The answer describes the moment of the lookup; callers must themselves keep the font alive while
// they use it.
bool IFont::IsLive(const void* font) {
  if (!font) return false;
  TLiveFontRegistry* live = LiveFontRegistry();
  if (!live) return false;
  std::lock_guard<std::mutex> hold(live->Lock);
  return live->Fonts.count(font) != 0;
}

// ------------------------------------------------------------ defaults

void IFont::MergeFontProgram(DOCDRV::CStream&) {
  throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
}

std::int32_t IFont::MergeWidths(std::uint32_t, std::uint32_t, const float*) { return -1; }

void IFont::ReloadGlyphMetrics() { throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR); }

// With a delegate set, only the delegate's flag changes. HasFontFile asks the delegate in the same
// way, so the two agree.
void IFont::SetEmbed(bool embed) {
  if (m_DelegateFont) {
    m_DelegateFont->SetEmbed(embed);
    return;
  }
  SetFlag(ffEmbed, embed);
}

std::int32_t IFont::AddGlyph(std::uint32_t, std::uint16_t, std::uint32_t, std::uint16_t,
                             std::uint32_t) {
  return 0;
}

std::int32_t IFont::AddCodeWithWidth(const std::uint8_t*, std::uint32_t, std::uint32_t,
                                     std::uint32_t) {
  throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
}

bool IFont::HasFontFile() const {
  return m_DelegateFont ? m_DelegateFont->HasFontFile() : (m_Flags2 & ffEmbed) != 0;
}

bool IFont::ProhibitsEditing() const {
  return m_DelegateFont ? m_DelegateFont->ProhibitsEditing() : (m_Flags2 & ffNoEditing) != 0;
}

bool IFont::ProhibitsEmbedding() const {
  return m_DelegateFont ? m_DelegateFont->ProhibitsEmbedding() : (m_Flags2 & ffNoEmbedding) != 0;
}

std::int32_t IFont::SetFontFilePath(const char*, std::uint32_t) { return DOCDRV::E_UNKNOWN_ERROR; }

std::int32_t IFont::SetFontFilePathW(const std::uint16_t*, std::uint32_t) {
  return DOCDRV::E_UNKNOWN_ERROR;
}

// ------------------------------------------------------------ metrics

double IFont::GetLineHeight() {
  // Zero means not computed yet: Ascent 750 and Descent -250 give 1000, which is stored. Code that
  // changes either value later must reset LineHeight to 0, or the old height stays in use.
  if (m_Metrics.LineHeight == 0)
    m_Metrics.LineHeight = static_cast<std::uint16_t>(m_Metrics.Ascent - m_Metrics.Descent);
  // Equal values, such as metrics still at zero, give no usable height, so the font size stands
  // in.
  if (m_Metrics.Ascent == m_Metrics.Descent) return m_FontSize;
  return m_Metrics.LineHeight * static_cast<double>(m_Scale);
}

void IFont::GetFontBBox(double hScalePercent, TFontRect& rect) const {
  const double scale = m_Scale;
  const double h = hScalePercent / 100.0;
  rect.Left = m_Metrics.FontBBox[0] * h * scale;
  rect.Bottom = m_Metrics.FontBBox[1] * scale;
  rect.Right = m_Metrics.FontBBox[2] * h * scale;
  rect.Top = m_Metrics.FontBBox[3] * scale;
  // A negative scaling turns the edges round: at -100 percent, 0 to 500 becomes 0 to -500. The
  // swaps keep Left <= Right and Bottom <= Top.
  if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
  if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
}

// With keepProgramStyle the request contributes only underline and strike-out, and the rest comes
// from the font program: a bold underlined request on a regular font gives regular underlined.
void IFont::SetStyle(bool keepProgramStyle, std::uint32_t style) {
  m_Metrics.Style =
      keepProgramStyle ? ((style & (fsUnderlined | fsStriked)) | m_Metrics.FontStyle) : style;
}

// With 5 characters listed and 3 reported, this returns 2, and 0 on the next call if none were
// added.
std::uint32_t IFont::TakeNewMissingCount() {
  const std::uint32_t fresh = static_cast<std::uint32_t>(m_MissingCount - m_MissingReported);
  m_MissingReported = m_MissingCount;
  return fresh;
}

// ------------------------------------------------------------ widths and glyph records

bool IFont::CompareWidths(std::uint32_t firstCode, const float* widths, std::uint32_t count) {
  if (!widths || !m_Glyphs || count == 0) return true;
  // For a fixed-pitch font one width speaks for the rest: widths[0] is compared with the character
  // at code 0, whatever firstCode is, and may differ by 2 units.
  if (m_Metrics.FixedPitch) {
    const std::int32_t own = m_Glyphs->GetCodeWidth(m_CodeToUnicode[0]);
    const std::int32_t given = std::abs(static_cast<std::int32_t>(widths[0]));
    return std::abs(own - given) <= 2;
  }
  if (firstCode > 255) return true;
  // Keeps firstCode + i inside the 256-entry table: firstCode 250 with count 10 checks 6 codes.
  if (count > 256 - firstCode) count = 256 - firstCode;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t given = std::abs(static_cast<std::int32_t>(widths[i]));
    // A given width of zero is not held against the font.
    if (given == 0) continue;
    const std::int32_t own = m_Glyphs->GetCodeWidth(m_CodeToUnicode[firstCode + i]);
    // Fractions were cut off before this test: a given 500.9 counts as 500, so an own width of 510
    // passes and 511 fails.
    if (std::abs(own - given) > 10) return false;
  }
  return true;
}

// An existing record of the code answers first; otherwise the code goes through m_CodeToUnicode to
// a glyph, and a record is added for later calls. The early -1 returns leave width untouched,
// while a code that reaches only the default glyph returns -1 with that glyph's width.
std::int32_t IFont::GetCharWidth(const std::uint8_t* code, std::uint32_t length,
                                 std::uint32_t flags, std::uint32_t& width) {
  if (m_DelegateFont) return m_DelegateFont->GetCharWidth(code, length, flags, width);
  if (IsCIDFont()) {
    width = 0;
    return 2;
  }
  if (!code || length == 0 || !m_Glyphs) return -1;
  const std::uint16_t c = code[0];
  // FirstChar starts at 0xFFFF, above any byte value, so codes are refused until it has been set.
  if (c < m_Metrics.FirstChar) return -1;
  if (const TGlyph* record = m_Glyphs->FindByCode(c)) {
    width = record->Width;
    return 1;
  }
  const std::uint32_t unicode = m_CodeToUnicode[c];
  const std::uint16_t glyph = m_Glyphs->GetGlyph(unicode);
  width = m_Glyphs->GetGlyphWidth(glyph);
  // Returning before the Add keeps codes without a glyph of their own out of the records.
  if (glyph == m_Glyphs->DefaultGlyph()) return -1;
  m_Glyphs->Add(unicode, glyph, static_cast<std::uint16_t>(width), c);
  return 1;
}

// Only whether firstCode is zero matters. Nonzero keeps the first record and reconciles it with
// widths; zero drops the records and rebuilds the one for code 0. The widths array is indexed by
// the code itself, not relative to firstCode, and may be written to.
std::int32_t IFont::ResetGlyphs(std::uint32_t firstCode, float* widths) {
  if (m_DelegateFont) return m_DelegateFont->ResetGlyphs(firstCode, widths);
  m_Flags2 &= ~ffEncodingComplete;
  if (!m_Glyphs) return 0;
  IGlyphManager& glyphs = *m_Glyphs;
  if (firstCode != 0) {
    glyphs.Truncate(1);
    if (!widths) return 0;
    for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
      TGlyph& record = glyphs[i];
      const auto w = static_cast<std::uint16_t>(widths[record.Code & 0xFF]);
      if (w == record.Width) continue;
      // A zero entry is filled in with the font's own width, so the caller gets it back through
      // the array.
      if (w == 0) {
        widths[record.Code & 0xFF] = record.Width;
        continue;
      }
      // The glyph manager has to accept the width first; if it refuses, the exception leaves the
      // record with its old width.
      if (!glyphs.SetGlyphWidth(record.GlyphID, w))
        throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
      record.Width = w;
    }
    if (glyphs.Count() > 0) m_Metrics.MissingWidth = glyphs[0].Width;
    return 0;
  }
  glyphs.Truncate(0);
  // Reads the table entry of code 0, so m_CodeToUnicode must be filled before this call.
  const std::uint16_t glyph = glyphs.GetGlyph(m_CodeToUnicode[0]);
  m_Metrics.MissingWidth = glyphs.GetGlyphWidth(glyph);
  TGlyph* record = glyphs.Add(m_CodeToUnicode[0], glyph, m_Metrics.MissingWidth, 0);
  if (widths) {
    const auto w = static_cast<std::uint16_t>(widths[0]);
    if (w != m_Metrics.MissingWidth) {
      m_Metrics.MissingWidth = w;
      if (!glyphs.SetGlyphWidth(0, w)) throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
      record->Width = w;
    }
  }
  return 0;
}

// ------------------------------------------------------------ code pages

std::uint16_t* IFont::FillCodePageTable(std::uint16_t* table, std::int32_t codePage,
                                        std::uint16_t base) {
  // Done before the null test, so a call without a table still sets the flag.
  if (codePage == DOCDRV::cp1255 || codePage == DOCDRV::cp8859_8) m_Flags2 |= ffRightToLeft;
  if (!table) return table;
  // With base 0xF000, code 0x41 becomes 0xF041. Glyph indexes ignore the base and map each code to
  // itself, and a code page without a table leaves the entries as they were.
  if (codePage == fcpSymbol) {
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint16_t>(base + i);
  } else if (codePage == fcpGlyphIndexes) {
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint16_t>(i);
  } else if (const std::uint16_t* source = CodePageTable(codePage)) {
    std::copy(source, source + 256, table);
  }
  return table;
}

void IFont::SetCodePageTable(std::uint16_t* table, std::int32_t codePage, std::uint16_t base) {
  FillCodePageTable(table, codePage, base);
  // Glyph indexes are recorded as the symbol code page; the difference survives only in the table
  // contents.
  const std::int32_t stored = codePage == fcpGlyphIndexes ? fcpSymbol : codePage;
  m_CodePage = stored;
  m_EncodingCodePage = stored;
}

// A font without two-byte codes keeps its text mode. For the others the order of the tests
// decides: Type 1 wins over the requested page, and glyph indexes win over the CJK flag. That flag
// is read, not derived from codePage, so it must be right before the call.
std::int32_t IFont::SelectCodePage(std::int32_t codePage) {
  m_CodePage = codePage;
  if (!HasTwoByteCodes()) return 0;
  if (GetFontType() == ftType1)
    m_TextMode = tmSingleByte;
  else if (codePage == fcpGlyphIndexes)
    m_TextMode = tmGlyphIndexes;
  else if (m_Flags2 & ffCJKCodePage)
    m_TextMode = tmCJKCodePage;
  else
    m_TextMode = tmUnicodeGlyph;
  return 0;
}

// ------------------------------------------------------------ missing glyphs

void IFont::AddMissingGlyph(std::uint32_t value) {
  if (!m_MissingGlyphs) {
    m_MissingGlyphs = static_cast<std::uint32_t*>(std::malloc(64 * sizeof(std::uint32_t)));
    if (!m_MissingGlyphs) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    m_MissingCapacity = 64;
    m_MissingGlyphs[0] = value;
    m_MissingCount = 1;
    return;
  }
  // The index is still empty at up to 256 entries, so the array itself is searched; from 257 on
  // the index answers.
  if (m_MissingCount <= kMissingScanLimit) {
    // Searched from both ends: recent and early characters are found first.
    std::int32_t i = 0, j = static_cast<std::int32_t>(m_MissingCount) - 1;
    while (i <= j) {
      if (m_MissingGlyphs[i] == value || m_MissingGlyphs[j] == value) return;
      ++i;
      --j;
    }
  } else if (m_MissingIndex.count(value)) {
    return;
  }
  if (m_MissingCount >= m_MissingCapacity) {
    // Tested only when the array is full. The capacity runs 64, 192, 320 and so on to 65472, where
    // new values are dropped; one more step would pass the range of the 16-bit count.
    if (m_MissingCount > kMaxMissing) return;
    const std::int32_t capacity = m_MissingCapacity + 128;
    void* grown =
        std::realloc(m_MissingGlyphs, static_cast<std::size_t>(capacity) * sizeof(std::uint32_t));
    // A failed realloc leaves the old block valid, and m_MissingGlyphs still points to it, so the
    // list stays intact for the destructor.
    if (!grown) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    m_MissingGlyphs = static_cast<std::uint32_t*>(grown);
    m_MissingCapacity = capacity;
  }
  try {
    // The 257th value first copies the 256 existing ones into the index. If an insert throws, the
    // count is still 256, and the next call repeats the copy, which a set tolerates.
    if (m_MissingCount == kMissingScanLimit)
      m_MissingIndex.insert(m_MissingGlyphs, m_MissingGlyphs + m_MissingCount);
    if (m_MissingCount >= kMissingScanLimit) m_MissingIndex.insert(value);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  // Stored last, so a value whose index entry failed does not appear in the list.
  m_MissingGlyphs[m_MissingCount++] = value;
}

// The first byte becomes the lowest: 0x41, 0x42 is stored as 0x4241. Null input or a count outside
// 1 to 4 records the value 0.
void IFont::AddMissingGlyphBytes(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t value = 0;
  if (bytes && count >= 1 && count <= 4)
    for (std::uint32_t i = 0; i < count; ++i)
      value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  AddMissingGlyph(value);
}

// Here the first code ends up highest, unlike the byte form: 0xD83D, 0xDE00 is stored as
// 0xD83DDE00, not as the decoded character. Of more than two codes only the last two remain.
void IFont::AddMissingGlyphCodes(const std::uint16_t* codes, std::uint32_t count) {
  std::uint32_t value = 0;
  if (codes)
    for (std::uint32_t i = 0; i < count; ++i) value = (value << 16) | codes[i];
  AddMissingGlyph(value);
}

}  // namespace DRV_FONT
