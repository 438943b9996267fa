// Text records of the metafile converter: logical fonts matched to engine
// fonts by family name, and text runs placed by reference point, alignment
// and escapement in one text object each.
#include <cmath>
#include <vector>

#include "foundation/drv_crc32.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"
#include "foundation/drv_matrix.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kUnicodeCodePage = 39;
constexpr std::uint32_t taUpdateCP = 1, taRight = 2, taCenter = 6, taBottom = 8, taBaseline = 24;
constexpr std::uint32_t etoOpaque = 2, etoGlyphIndex = 0x10;
constexpr std::int32_t kGlyphIndexCodePage = 65;
using DOCDRV::kPi;
// Characters of one text record; longer runs are damaged records.
constexpr std::uint32_t kMaxChars = 1u << 20;

std::uint32_t NameKey(const std::uint16_t* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32StrW(state, DOCDRV::crcNoCaseNoSpaces, name);
}

} // namespace

void CEMF::SetFont(CEMFRecordReader& r) {
  Debug("SetFont32");
  if (r.Size() < 104 || !m_PDF) return;
  const std::int32_t height = r.I32(12);
  m_DC.FontWidth = std::fabs(static_cast<double>(r.I32(16)));
  m_DC.Escapement = r.I32(20);
  const std::int32_t weight = r.I32(28);
  const bool italic = r.U8(32) != 0;
  std::uint16_t face[33] = {};
  for (std::uint32_t i = 0; i < 32; ++i) face[i] = r.U16(40 + 2 * i);
  // A positive height is the cell height; the em is about its 85 percent.
  m_DC.FontSize = height < 0 ? -static_cast<double>(height) : height * 0.85;
  if (m_DC.FontSize == 0) m_DC.FontSize = 12;
  m_DC.FontStyle = (static_cast<std::uint32_t>(weight > 0 && weight < 1000 ? weight : 400) << 20) | (italic ? 1u : 0u);
  static const std::uint16_t kFallbacks[][10] = {{'A', 'r', 'i', 'a', 'l', 0}, {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0}};
  DRV_FONT::IFont* font = nullptr;
  if (face[0]) font = m_PDF->SelectFontByChecksum(NameKey(face), m_DC.FontStyle, true, kUnicodeCodePage);
  for (const auto& fallback : kFallbacks) {
    if (font) break;
    font = m_PDF->SelectFontByChecksum(NameKey(fallback), m_DC.FontStyle, true, kUnicodeCodePage);
  }
  m_DC.Font = font;
}

void CEMF::SelectStockFont() {
  static const std::uint16_t kArial[] = {'A', 'r', 'i', 'a', 'l', 0};
  m_DC.FontSize = 12;
  m_DC.FontWidth = 0;
  m_DC.Escapement = 0;
  m_DC.FontStyle = 400u << 20;
  m_DC.Font = m_PDF ? m_PDF->SelectFontByChecksum(NameKey(kArial), m_DC.FontStyle, true, kUnicodeCodePage) : nullptr;
}

void CEMF::ExtTextOut(CEMFRecordReader& r, bool wide) {
  Debug(wide ? "ExtTextOutW" : "ExtTextOutA");
  if (r.Size() < 76 || (m_Flags & mfNoText)) return;
  const double refX = r.I32(36), refY = r.I32(40);
  const std::uint32_t count = r.U32(44), offset = r.U32(48), options = r.U32(52);
  if (count > kMaxChars || !r.Fits(offset, count, wide ? 2 : 1)) {
    m_Error = kRecordTruncated;
    return;
  }
  m_OutState.FlushFigure();
  if (options & etoOpaque) {
    // The background rectangle of the run.
    const double l = r.I32(56), t = r.I32(60), rr = r.I32(64), b = r.I32(68);
    if (rr > l && b > t) {
      const std::uint32_t brush = m_DC.BrushColor, flags = m_DC.DCFlags;
      m_DC.BrushColor = m_DC.BkColor;
      m_DC.DCFlags = (m_DC.DCFlags & ~dcNullBrush) | dcNullPen;
      m_OutState.AddRect(l, t, rr, b);
      m_OutState.PaintClosedFigure();
      m_DC.BrushColor = brush;
      m_DC.DCFlags = flags;
    }
  }
  if (count == 0) return;
  if (!m_DC.Font) SelectStockFont();
  DRV_FONT::IFont* font = m_DC.Font;
  CPDFTemplate* target = m_PDF ? m_PDF->OpenTarget() : nullptr;
  if (!font || !target) return;
  std::vector<std::uint16_t> text(count);
  for (std::uint32_t i = 0; i < count; ++i) text[i] = wide ? r.U16(offset + 2 * i) : r.U8(offset + i);
  // The run's bytes in the font's encoding and its width in em units.
  target->AddResource(font);
  font->SetFontSize(1);
  DOCDRV::CStream encoded(256);
  std::uint32_t length = count, spaces = 0;
  double width = 0;
  // ETO_GLYPH_INDEX: the run holds glyph indexes of the font (print spool
  // files address their fonts so), which a two-byte font writes as they are.
  const std::int32_t codePage = font->GetCodePage();
  const bool glyphIndexes = wide && (options & etoGlyphIndex) && font->HasTwoByteCodes();
  if (glyphIndexes) font->SelectCodePage(kGlyphIndexCodePage);
  const std::int32_t written = font->WriteTextW(encoded, text.data(), length, width, 0, 0, 100, spaces);
  if (glyphIndexes) font->SelectCodePage(codePage);
  if (written < 0 || encoded.GetError() < 0) return;
  width = std::isfinite(width) ? width : 0;
  const double size = m_DC.FontSize;
  double x = refX, y = refY;
  if (m_DC.TextAlign & taUpdateCP) {
    x = m_DC.CurrentX;
    y = m_DC.CurrentY;
  }
  // Advance and up directions of the run on the y-down device.
  const double e = m_DC.Escapement * kPi / 1800.0;
  const double dx = std::cos(e), dy = -std::sin(e), ux = -std::sin(e), uy = -std::cos(e);
  const std::uint32_t h = m_DC.TextAlign & taCenter;
  const double shift = h == taCenter ? -width * size / 2 : (h == taRight ? -width * size : 0);
  double rise = 0;
  const std::uint32_t v = m_DC.TextAlign & taBaseline;
  // Font metrics are in em units at the size of 1 set above.
  if (v == 0) rise = -font->GetAscent() * size;  // top: baseline below the reference point
  else if (v == taBottom) rise = -font->GetDescent() * size;
  const double bx = x + dx * shift + ux * rise, by = y + dy * shift + uy * rise;
  if ((m_DC.TextAlign & taUpdateCP) && h != taCenter) {
    const double advance = h == taRight ? -width * size : width * size;
    m_DC.CurrentX = static_cast<std::int32_t>(std::lround(x + dx * advance));
    m_DC.CurrentY = static_cast<std::int32_t>(std::lround(y + dy * advance));
    m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
  }
  const double* m = m_OutState.Matrix();
  double ox, oy;
  m_OutState.Transform(bx, by, ox, oy);
  const double tm[4] = {size * (m[0] * dx + m[2] * dy), size * (m[1] * dx + m[3] * dy),
                        size * (m[0] * ux + m[2] * uy), size * (m[1] * ux + m[3] * uy)};
  for (double c : tm)
    if (!std::isfinite(c)) return;
  DOCDRV::CStream& out = m_OutState.Stream();
  out.Printf("BT\n");
  m_OutState.WriteFillColor(m_DC.TextColor);
  out.Printf("%n 1 Tf\n%f %f %f %f %f %f Tm\n(", font->GetName(), tm[0], tm[1], tm[2], tm[3], ox, oy);
  out.Write(encoded.GetBuffer(0), encoded.GetSize());
  out.Printf(")Tj\nET\n");
}

} // namespace Tarvoni
