// Text records of the metafile converter: logical fonts matched to engine
// fonts by family name, and text runs placed by reference point, alignment
// and escapement in one text object each.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"
#include "tarvoni/text/bidi/bidi_reorder.h"
#include "tarvoni/text/shaping/arabic_shaping.h"
#include "foundation/drv_matrix.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kUnicodeCodePage = 39, kAnsiCodePage = 2, kSymbolCodePage = 22;
constexpr std::uint8_t kSymbolCharSet = 2;
// The families of a logical font's PitchAndFamily.
constexpr std::uint32_t ffRoman = 0x10, ffSwiss = 0x20, ffModern = 0x30, ffScript = 0x40, ffDecorative = 0x50;
// The weight up to which missing bold is emulated.
constexpr std::int32_t kMaxFontWeight = 1000;
// The weight emulated bold stands for.
constexpr double kBoldWeight = 700;
// The stock font a text record without a selected font draws with.
constexpr std::uint32_t kSystemFont = 13;
constexpr std::uint32_t taUpdateCP = 1, taRight = 2, taCenter = 6, taBottom = 8, taBaseline = 24;
constexpr std::uint32_t taRtlReading = 0x100, etoRtlReading = 0x80, etoNoRect = 0x100;
constexpr std::uint32_t etoOpaque = 2, etoClipped = 4, etoGlyphIndex = 0x10, etoSmallChars = 0x200, etoPdy = 0x2000;
// Style bits of a logical font.
constexpr std::uint32_t fsUnderline = 4, fsStrikeOut = 8;
// Installed fonts one conversion may load for missing characters.
constexpr std::size_t kMaxCoveringFonts = 8;

// The character of a byte of an ANSI text record (Windows-1252).
std::uint16_t AnsiCode(std::uint8_t c) {
  static const std::uint16_t k80[32] = {0x20AC, 0x2022, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x2022, 0x017D, 0x2022,
                                        0x2022, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x2022, 0x017E, 0x0178};
  if (c == 0x7F) return 0x2022;  // unassigned, shown as a bullet like 0x81
  return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}
constexpr std::int32_t kGlyphIndexCodePage = 65;
using DOCDRV::kPi;
// Characters of one text record; longer runs are damaged records.
constexpr std::uint32_t kMaxChars = 1u << 20;

std::uint32_t NameKey(const std::uint16_t* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32StrW(state, DOCDRV::crcNoCaseNoSpaces, name);
}

// A face name that ends in a full stop and three letters names a font file
// ("arial.ttf"), not a family.
bool IsFontFileName(const std::uint16_t* face) {
  std::size_t n = 0;
  while (face[n]) ++n;
  return n > 4 && face[n - 4] == '.';
}

// "Required font: "%s" not found!", and the code it leaves when the host's
// error handling ends the document.
constexpr std::int32_t kRequiredFontNotFound = DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 418);
constexpr std::int32_t kRequiredFontNotFoundFatal = DOCDRV::MakeErrCode(DOCDRV::E_WARNING | DOCDRV::E_FATAL_ERROR, 418);

// Bold and italic the font lacks, as the engine's own text emulates them
// (dcEmulateBold, dcEmulateItalic): a weight more than 200 above the
// face's is stroked, an upright face slanted.
std::uint32_t EmulatedStyle(std::uint32_t asked, DRV_FONT::IFont* font) {
  if (!font) return 0;
  const std::uint32_t own = font->GetFontStyle();
  const std::int32_t weight = static_cast<std::int32_t>((asked >> 20) & 0x3FF);
  const std::int32_t ownWeight = static_cast<std::int32_t>((own >> 20) & 0x3FF);
  std::uint32_t flags = 0;
  if (weight - ownWeight > 200 && weight < kMaxFontWeight) flags |= dcEmulateBold;
  if ((asked & 1) && !(own & 1)) flags |= dcEmulateItalic;
  return flags;
}

// The em size of a font whose cell (ascent and descent) is `height` high.
double CellHeightToSize(DRV_FONT::IFont& font, std::int32_t height) {
  font.SetFontSize(1);
  const double cell = font.GetAscent() - font.GetDescent();
  return cell > 0.5 && cell < 3 ? height / cell : height * 0.85;
}

// tan(15 degrees): the slant of emulated italic.
constexpr double kItalicSlant = 0.2679491;

} // namespace

void CEMF::SetFont(CEMFRecordReader& r) {
  Debug("SetFont32");
  if (r.Size() < 104 || !m_PDF) return;
  const std::int32_t height = r.I32(12);
  m_DC.FontWidth = std::fabs(static_cast<double>(r.I32(16)));
  m_DC.Escapement = r.I32(20);
  std::int32_t weight = r.I32(28);
  // Weights 1 to 10 are hundreds (FW_THIN is 100), none is regular.
  if (weight <= 0) weight = 400;
  else if (weight <= 10) weight *= 100;
  else if (weight > 1000) weight = 1000;
  const bool italic = r.U8(32) != 0;
  const std::uint8_t charSet = r.U8(35);
  m_DC.FontPitchFamily = r.U8(39);
  std::uint16_t face[33] = {};
  for (std::uint32_t i = 0; i < 32; ++i) face[i] = r.U16(40 + 2 * i);
  // A vertical font ("@MS Mincho") is its face turned; the turn is not
  // drawn, the face is.
  const std::uint16_t* name = face;
  if (*name == '@') {
    ++name;
    while (*name == ' ') ++name;
  }
  m_DC.FontSize = height < 0 ? -static_cast<double>(height) : height;
  if (m_DC.FontSize == 0) m_DC.FontSize = 12;
  const std::uint32_t decorations = (r.U8(33) ? fsUnderline : 0u) | (r.U8(34) ? fsStrikeOut : 0u);
  // A logical font without a face name resizes the selected font: the font
  // stays, with its weight and slant; its size and decorations change.
  if (!face[0] && m_DC.Font) {
    if (height > 0) m_DC.FontSize = CellHeightToSize(*m_DC.Font, height);
    m_DC.FontStyle = (m_DC.FontStyle & ~(fsUnderline | fsStrikeOut)) | decorations;
    return;
  }
  m_DC.FontStyle = (static_cast<std::uint32_t>(weight) << 20) | (italic ? 1u : 0u);
  m_DC.FontCharSet = charSet;
  DRV_FONT::IFont* font = nullptr;
  if (name[0]) {
    font = m_PDF->SelectFontByChecksum(NameKey(name), m_DC.FontStyle, Embed(), CodePage(charSet));
    // A symbol font that has no symbol encoding may still have the codes.
    if (!font && charSet == kSymbolCharSet)
      font = m_PDF->SelectFontByChecksum(NameKey(name), m_DC.FontStyle, Embed(), kUnicodeCodePage);
  }
  if (!font && IsFontFileName(name)) {
    font = LoadFontFile(name);
    // Only the fatal font error ends the selection: Error keeps what earlier
    // records left in it (a note such as an unfinished curve).
    if (m_Error == kRequiredFontNotFoundFatal) return;
  }
  // A face that is not installed: one of its pitch and family.
  if (!font) font = FallbackFont(m_DC.FontPitchFamily, charSet, m_DC.FontStyle);
  // A positive height is the cell height (ascent and descent) of the face.
  if (font && height > 0) m_DC.FontSize = CellHeightToSize(*font, height);
  m_DC.Font = font;
  EmulateStyle();
  // Decorations are drawn by the converter, not asked of the font.
  m_DC.FontStyle |= decorations;
}

std::int32_t CEMF::CodePage(std::uint8_t charSet) const noexcept {
  if (charSet == kSymbolCharSet) return kSymbolCodePage;
  // Every other character set is drawn from Unicode (fonts of any script
  // take the characters the record holds), unless 8-bit text is asked for.
  return (m_Flags & mfNoUnicode) ? kAnsiCodePage : kUnicodeCodePage;
}

DRV_FONT::IFont* CEMF::FallbackFont(std::uint8_t pitchFamily, std::uint8_t charSet, std::uint32_t style) {
  // As GDI maps a face it does not have: fixed pitch first, then the
  // family, then the standard font of that family.
  static const std::uint16_t kCourierNew[] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w', 0};
  static const std::uint16_t kTimesNewRoman[] = {'T', 'i', 'm', 'e', 's', ' ', 'N', 'e', 'w', ' ',
                                                 'R', 'o', 'm', 'a', 'n', 0};
  static const std::uint16_t kArial[] = {'A', 'r', 'i', 'a', 'l', 0};
  static const std::uint16_t kArialUnicode[] = {'A', 'r', 'i', 'a', 'l', ' ', 'U', 'n', 'i', 'c', 'o',
                                                'd', 'e', ' ', 'M', 'S', 0};
  static const std::uint16_t kMincho[] = {'M', 'S', ' ', 'M', 'i', 'n', 'c', 'h', 'o', 0};
  static const std::uint16_t kCourier[] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', 0};
  static const std::uint16_t kTimes[] = {'T', 'i', 'm', 'e', 's', 0};
  static const std::uint16_t kHelvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
  const std::uint32_t family = pitchFamily & 0xF0u;
  const bool fixed = (pitchFamily & 3u) == 1;
  const bool serif = family == ffRoman || family == ffScript || family == ffDecorative;
  const bool modern = fixed || family == ffModern;
  // Far-east character sets: a face that has their characters.
  const bool cjk = charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136;
  std::vector<const std::uint16_t*> names;
  if (modern) {
    if (cjk && !fixed) names.push_back(kMincho);
    names.push_back(kCourierNew);
  } else if (serif) {
    names.push_back(kTimesNewRoman);
  } else {
    if (charSet > 1 && charSet != kSymbolCharSet && !(m_Flags & mfNoUnicode)) names.push_back(kArialUnicode);
    names.push_back(kArial);
  }
  const std::int32_t codePage = charSet == kSymbolCharSet ? CodePage(0) : CodePage(charSet);
  for (const std::uint16_t* n : names)
    if (DRV_FONT::IFont* font = m_PDF->SelectFontByChecksum(NameKey(n), style, Embed(), codePage)) return font;
  const std::uint16_t* standard = modern ? kCourier : (serif ? kTimes : kHelvetica);
  return m_PDF->SelectFontByChecksum(NameKey(standard), style, false, kAnsiCodePage);
}

void CEMF::EmulateStyle() {
  m_DC.DCFlags &= ~(dcEmulateBold | dcEmulateItalic);
  m_DC.DCFlags |= EmulatedStyle(m_DC.FontStyle, m_DC.Font);
}

DRV_FONT::IFont* CEMF::LoadFontFile(const std::uint16_t* face) {
  // In Unicode: each text run switches the font to glyph indexes itself
  // when its record asks for them.
  if (DRV_FONT::IFont* font = m_PDF->LoadFontByFileName(face, true, kUnicodeCodePage)) return font;
  // A missing file is reported once for the engine's life; the fallback
  // fonts draw the text.
  if (!m_PDF->NoteMissingFontFile(NameKey(face))) return nullptr;
  char name[33] = {};
  for (std::uint32_t i = 0; i < 32 && face[i]; ++i) name[i] = static_cast<char>(face[i] & 0xFF);
  m_PDF->SetError(kRequiredFontNotFound, "InsertMetafile", name);
  // The host's error handling ended the document: nothing more is drawn.
  if (m_PDF->DocumentEnded()) m_Error = kRequiredFontNotFoundFatal;
  return nullptr;
}

void CEMF::SelectStockFont(std::uint32_t index) {
  Debug("SetStockFont32");
  m_DC.FontSize = 12;
  m_DC.FontWidth = 0;
  m_DC.Escapement = 0;
  m_DC.FontStyle = 400u << 20;
  m_DC.FontCharSet = 0;
  // OEM_FIXED_FONT, ANSI_FIXED_FONT and SYSTEM_FIXED_FONT are fixed pitch,
  // the others (and the default font) a sans serif.
  const bool fixed = index == 10 || index == 11 || index == 16;
  m_DC.FontPitchFamily = fixed ? (ffModern | 1) : (ffSwiss | 2);
  m_DC.Font = m_PDF ? FallbackFont(m_DC.FontPitchFamily, 0, m_DC.FontStyle) : nullptr;
  m_DC.DCFlags &= ~(dcEmulateBold | dcEmulateItalic);
}

void CEMF::ExtTextOut(CEMFRecordReader& r, bool wide) {
  Debug("ExtTextOut32");
  if (r.Size() < 76 || (m_InPath && (m_Flags & mfNoText))) return;
  if (m_InPath) return DeferPathText(r, wide ? 1 : 0);
  TEMFTextRun run;
  run.Advanced = r.U32(24) == 2;
  run.X = r.I32(36);
  run.Y = r.I32(40);
  const std::uint32_t count = r.U32(44), offset = r.U32(48), dxOffset = r.U32(72);
  run.Options = r.U32(52);
  for (int i = 0; i < 4; ++i) run.Rect[i] = r.I32(56 + 4 * i);
  // A record without a rectangle of its own holds (0, 0, -1, -1): its
  // opaque background is the bounds of its output, unless those are
  // missing too.
  const auto none = [&](std::uint32_t at) {
    return r.I32(at) == 0 && r.I32(at + 4) == 0 && r.I32(at + 8) == -1 && r.I32(at + 12) == -1;
  };
  const std::uint32_t opaqueAt = none(56) ? 8 : 56;
  run.HasOpaque = !none(opaqueAt);
  for (int i = 0; i < 4; ++i) run.Opaque[i] = r.I32(opaqueAt + 4 * i);
  // Without text the backgrounds of the records are still filled.
  if (m_Flags & mfNoText) {
    Debug("text is disabled!");
    return DrawTextRun(run);
  }
  // A string that does not fit the record draws no text (its background
  // is still filled); the records after it still draw.
  if (count > kMaxChars || !r.Fits(offset, count, wide ? 2 : 1)) return DrawTextRun(run);
  run.Codes.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) run.Codes[i] = wide ? r.U16(offset + 2 * i) : AnsiCode(r.U8(offset + i));
  // The spacing array: one advance per character, or x and y advances
  // with ETO_PDY; ignored when the record does not hold all of it.
  const std::uint32_t entries = (run.Options & etoPdy) ? 2 * count : count;
  if (dxOffset != 0 && count > 0 && r.Fits(dxOffset, entries, 4)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (run.Options & etoPdy) {
        run.Dx.push_back(r.I32(dxOffset + 8 * i));
        run.Dy.push_back(r.I32(dxOffset + 8 * i + 4));
      } else {
        run.Dx.push_back(r.I32(dxOffset + 4 * i));
      }
    }
  }
  DrawTextRun(run);
}

void CEMF::SmallTextOut(CEMFRecordReader& r) {
  Debug("SmallTextOut32");
  if (r.Size() <= 35 || (m_Flags & mfNoText)) return;
  if (m_InPath) return DeferPathText(r, 2);
  TEMFTextRun run;
  run.X = r.I32(8);
  run.Y = r.I32(12);
  const std::uint32_t count = std::min<std::uint32_t>(r.U32(16), 32767);
  run.Options = r.U32(20);
  run.Advanced = r.U32(24) == 2;
  std::uint32_t at = 36;
  if (run.Options & (etoOpaque | etoClipped)) {
    for (int i = 0; i < 4; ++i) run.Opaque[i] = run.Rect[i] = r.I32(36 + 4 * i);
    // The rectangle of an opaque record is filled also when it has
    // characters, as for ExtTextOut: left out, text meant to stand on its
    // own background would show on whatever lies beneath it.
    run.HasOpaque = true;
    at = 52;
  }
  // Small characters are one byte each, others UTF-16 units.
  const bool small = (run.Options & etoSmallChars) != 0;
  if (!r.Fits(at, count, small ? 1 : 2)) return;
  run.Codes.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) run.Codes[i] = small ? AnsiCode(r.U8(at + i)) : r.U16(at + 2 * i);
  DrawTextRun(run);
}

DRV_FONT::IFont* CEMF::TextFont(const TEMFTextRun& run) {
  if (!m_DC.Font) SelectStockFont(kSystemFont);
  DRV_FONT::IFont* font = m_DC.Font;
  if (!font || !m_PDF || (run.Options & etoGlyphIndex) || run.Codes.empty()) return font;
  const std::uint16_t* text = run.Codes.data();
  const std::uint32_t length = static_cast<std::uint32_t>(run.Codes.size());
  if (font->FindUnsupportedCharW(text, length) < 0) return font;
  // Characters the metafile's font does not have (a script the face does
  // not cover): an installed font that has them all, loaded once.
  for (DRV_FONT::IFont* covering : m_CoveringFonts)
    if (covering->FindUnsupportedCharW(text, length) < 0) return covering;
  if (m_CoveringFonts.size() >= kMaxCoveringFonts) return font;
  TSystemFontRequest request;
  for (std::uint32_t i = 0; i < length; ++i) {
    std::uint32_t c = text[i];
    // A surrogate pair names one character.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c > 0x20 && c != 0xA0) request.Characters.push_back(c);
  }
  request.Bold = ((m_DC.FontStyle >> 20) & 0x3FF) >= 600;
  request.Italic = (m_DC.FontStyle & 1) != 0;
  request.Format = TSystemFontFormat::TrueType;
  const TSystemFontFile file = FindSystemFont(request);
  if (!file.Found()) return font;
  std::int32_t error = 0;
  DRV_FONT::IFont* covering = nullptr;
  try {
    covering = m_PDF->FontManager().LoadFontFile(file.Path.c_str(), file.Index,
                                                 m_DC.FontStyle & ~(fsUnderline | fsStrikeOut), 10, true,
                                                 kUnicodeCodePage, error);
  } catch (const DOCDRV::CDrvException&) {
    covering = nullptr;  // a font file that does not load: the run keeps its font
  }
  if (!covering) return font;
  m_CoveringFonts.push_back(covering);
  return covering;
}

namespace {

// A point of PDF space.
struct TPagePoint {
  double X, Y;
};
TPagePoint operator+(TPagePoint a, TPagePoint b) { return {a.X + b.X, a.Y + b.Y}; }
TPagePoint operator*(TPagePoint a, double k) { return {a.X * k, a.Y * k}; }

void WriteQuad(DOCDRV::CStream& out, TPagePoint origin, TPagePoint along, TPagePoint up, const char* op) {
  const TPagePoint p[4] = {origin, origin + along, origin + along + up, origin + up};
  out.Printf("%f %f m %f %f l %f %f l %f %f l h %s\n", p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, p[3].X,
             p[3].Y, op);
}

// What ends a run's text object: ")]TJ\nET\n".
constexpr std::uint32_t kTextEndLength = 8;
// What ends a text object: "ET\n".
constexpr std::uint32_t kObjectEndLength = 3;
// Render modes from 4 on add the glyphs to the clip.
constexpr std::int32_t kFirstClipMode = 4;

// The i-th of the pieces written one after another into `encoded`.
void WritePiece(DOCDRV::CStream& out, DOCDRV::CStream& encoded, const std::vector<std::uint32_t>& ends,
                std::size_t i) {
  const std::uint32_t start = i == 0 ? 0 : ends[i - 1];
  out.Write(encoded.GetBuffer(0) + start, ends[i] - start);
}

} // namespace

void CEMF::DrawTextRun(TEMFTextRun& run) {
  // A terminating zero some programs count with the string is not drawn.
  std::size_t count = run.Codes.size();
  while (count > 0 && run.Codes[count - 1] == 0) --count;
  run.Codes.resize(count);
  if (run.Dx.size() > count) run.Dx.resize(count);
  if (run.Dy.size() > count) run.Dy.resize(count);
  m_OutState.FlushFigure();
  // The rectangle of ETO_OPAQUE and ETO_CLIPPED, ordered (records give
  // its corners either way round); none with ETO_NO_RECT.
  const auto ordered = [](const std::int32_t* r, std::int32_t* out) {
    out[0] = std::min(r[0], r[2]);
    out[1] = std::min(r[1], r[3]);
    out[2] = std::max(r[0], r[2]);
    out[3] = std::max(r[1], r[3]);
    return out[2] > out[0] && out[3] > out[1];
  };
  std::int32_t rect[4], opaque[4];
  const bool hasRect = ordered(run.Rect, rect) && !(run.Options & etoNoRect);
  const bool hasOpaque = ordered(run.Opaque, opaque) && run.HasOpaque && !(run.Options & etoNoRect);
  if ((run.Options & etoOpaque) && hasOpaque && m_PathTextMode < 0) {
    // The background rectangle of the run (not part of a path).
    Debug("FillSolidRect32");
    const std::uint32_t brush = m_DC.BrushColor, flags = m_DC.DCFlags;
    const TEMFPaintPattern pattern = m_DC.BrushPattern;
    m_DC.BrushColor = m_DC.BkColor;
    m_DC.BrushPattern = {};
    // Filled by the non-zero rule, as a solid rectangle.
    m_DC.DCFlags = (m_DC.DCFlags & ~(dcNullBrush | dcAlternateFill)) | dcNullPen;
    m_OutState.AddRect(opaque[0], opaque[1], opaque[2], opaque[3]);
    m_OutState.PaintClosedFigure();
    m_DC.BrushColor = brush;
    m_DC.BrushPattern = pattern;
    m_DC.DCFlags = flags;
  }
  if (count == 0) return;
  // Arabic letters take the forms that join them to their neighbours, in
  // logical order (before the display order is made); a lam-alef ligature
  // takes the advances of both letters.
  if (!(run.Options & etoGlyphIndex)) {
    std::vector<std::size_t> source;
    std::vector<std::uint16_t> shaped = run.Codes;
    if (ShapeArabic(shaped, source)) {
      const auto merged = [&](const std::vector<double>& advances) {
        std::vector<double> out(shaped.size(), 0);
        for (std::size_t j = 0; j < shaped.size(); ++j) {
          const std::size_t end = j + 1 < shaped.size() ? source[j + 1] : count;
          for (std::size_t k = source[j]; k < end && k < advances.size(); ++k) out[j] += advances[k];
        }
        return out;
      };
      if (!run.Dx.empty()) run.Dx = merged(run.Dx);
      if (!run.Dy.empty()) run.Dy = merged(run.Dy);
      run.Codes.swap(shaped);
      count = run.Codes.size();
    }
  }
  // Right-to-left reading (TA_RTLREADING, ETO_RTLREADING): the record
  // holds the characters in logical order; they are drawn in display
  // order, each with its own advance.
  // mfApplyBidiAlgo: any run in logical order is, its paragraph direction
  // taken from its first strong character.
  const bool rtlReading = (m_DC.TextAlign & taRtlReading) || (run.Options & etoRtlReading);
  if ((rtlReading || (m_Flags & mfApplyBidiAlgo)) && !(run.Options & etoGlyphIndex)) {
    const TDisplayLine<char16_t> line =
        ReorderForDisplay(std::u16string_view(reinterpret_cast<const char16_t*>(run.Codes.data()), count),
                          rtlReading ? TBidiDirection::RightToLeft : TBidiDirection::FromText);
    if (line.Text.size() == count && line.Source.size() == count) {
      const std::vector<double> dx = run.Dx, dy = run.Dy;
      for (std::size_t i = 0; i < count; ++i) {
        run.Codes[i] = static_cast<std::uint16_t>(line.Text[i]);
        const auto from = static_cast<std::size_t>(line.Source[i]);
        if (from >= count) continue;
        if (!dx.empty()) run.Dx[i] = dx[from];
        if (!dy.empty()) run.Dy[i] = dy[from];
      }
    }
  }
  DRV_FONT::IFont* font = TextFont(run);
  CPDFTemplate* target = m_PDF ? m_PDF->OpenTarget() : nullptr;
  if (!font || !target) return;
  target->AddResource(font);
  font->SetFontSize(1);
  const double size = m_DC.FontSize;
  if (!(size > 0)) return;

  // The glyphs in the font's encoding, each apart when the record gives
  // advances (their widths in em units at the font size of 1 set above).
  // ETO_GLYPH_INDEX: the run holds glyph indexes of the font (print spool
  // files address their fonts so), which a two-byte font writes as they are.
  const std::int32_t codePage = font->GetCodePage();
  const bool glyphIndexes = (run.Options & etoGlyphIndex) && font->HasTwoByteCodes();
  if (glyphIndexes) font->SelectCodePage(kGlyphIndexCodePage);
  // mfNoTextScaling: the glyphs keep their own advances, the record's
  // spacing array is not used.
  if ((m_Flags & mfNoTextScaling) && run.Dy.empty()) run.Dx.clear();
  const bool apart = !run.Dx.empty();
  // The encoded pieces one after another, and where each ends.
  DOCDRV::CStream encoded(256);
  std::vector<std::uint32_t> ends;
  std::vector<double> widths;
  bool failed = false;
  for (std::size_t i = 0; i < count && !failed;) {
    std::uint32_t length = 1;
    if (!apart) length = static_cast<std::uint32_t>(count);
    else if (run.Codes[i] >= 0xD800 && run.Codes[i] < 0xDC00 && i + 1 < count) length = 2;
    double width = 0;
    std::uint32_t spaces = 0, written = length;
    failed = font->WriteTextW(encoded, &run.Codes[i], written, width, 0, 0, 100, spaces) < 0 ||
             encoded.GetError() < 0;
    ends.push_back(encoded.GetSize());
    widths.push_back(std::isfinite(width) ? width : 0);
    // A surrogate pair takes the advances of both its units.
    if (apart && length == 2) run.Dx[i] += run.Dx[i + 1], run.Dx[i + 1] = 0;
    i += length;
  }
  if (glyphIndexes) font->SelectCodePage(codePage);
  if (failed) return;

  // Baseline and up vectors of one logical unit on the page. The world
  // transform of GM_ADVANCED turns and mirrors the text with everything
  // else; under GM_COMPATIBLE the text stands upright on the page even
  // when the mapping flips an axis, only its size follows the mapping.
  const double e = m_DC.Escapement * kPi / 1800.0, ce = std::cos(e), se = std::sin(e);
  const double* m = m_OutState.Matrix();
  TPagePoint along, up;
  double aspect = 1;
  if (run.Advanced) {
    along = {m[0] * ce - m[2] * se, m[1] * ce - m[3] * se};
    up = {-m[0] * se - m[2] * ce, -m[1] * se - m[3] * ce};
  } else {
    // Upright on the page: under the matrix of the content ("cm") too.
    const double* o = m_OuterMatrix;
    const double det = o[0] * o[3] - o[1] * o[2];
    if (!(std::fabs(det) > 1e-12)) return;
    const double sx = std::hypot(o[0] * m[0] + o[2] * m[1], o[1] * m[0] + o[3] * m[1]);
    const double sy = std::hypot(o[0] * m[2] + o[2] * m[3], o[1] * m[2] + o[3] * m[3]);
    // Vectors of the page back in the content's space.
    const auto content = [&](double x, double y) -> TPagePoint {
      return {(o[3] * x - o[2] * y) / det, (-o[1] * x + o[0] * y) / det};
    };
    along = content(sx * ce, sx * se);
    up = content(-sy * se, sy * ce);
    // The glyphs keep their shape when the mapping stretches one axis:
    // the em is as wide as it is high on the page.
    aspect = sy / sx;
  }
  // The em along the baseline in logical units: the size, or for a
  // logical font with a width (lfWidth) that width against the face's
  // average character width; implausible ratios are dropped.
  double em = size * aspect;
  if (m_DC.FontWidth > 0 && font->GetAvgWidth() > 0) {
    const double wide = m_DC.FontWidth / font->GetAvgWidth(), ratio = wide / em;
    if (ratio >= 0.15 && ratio <= 2) em = wide;
  }
  if (!std::isfinite(em) || !(em > 0)) return;
  double natural = 0, width = 0;
  for (double w : widths) natural += w * em;
  if (apart) {
    // Advances of every character but the last, which keeps its own width.
    for (std::size_t i = 0; i + 1 < count; ++i) width += run.Dx[i];
    width += widths.back() * em;
  } else {
    width = natural;
  }
  // mfUseTextScaling: the record's width is reached by an even character
  // spacing (in ems) rather than by moving each glyph alone, so that the
  // text keeps one spacing when it is edited or reflowed.
  double charSpacing = 0;
  if (apart && count > 1 && (m_Flags & mfUseTextScaling) && !(m_Flags & mfNoTextScaling) && run.Dy.empty()) {
    const double extra = (width - natural) / (static_cast<double>(ends.size()) - 1) / em;
    if (std::isfinite(extra) && ends.size() > 1) charSpacing = extra;
  }

  double x = run.X, y = run.Y;
  if (m_DC.TextAlign & taUpdateCP) {
    x = m_DC.CurrentX;
    y = m_DC.CurrentY;
  }
  const std::uint32_t h = m_DC.TextAlign & taCenter;
  const double shift = h == taCenter ? -width / 2 : (h == taRight ? -width : 0);
  const double ascent = font->GetAscent() * size, descent = font->GetDescent() * size;
  const std::uint32_t v = m_DC.TextAlign & taBaseline;
  const double rise = v == 0 ? -ascent : (v == taBottom ? -descent : 0);
  if ((m_DC.TextAlign & taUpdateCP) && h != taCenter) {
    // The current position moves by all the advances of the record (the
    // vertical ones up the page).
    double total = width, rising = 0;
    if (apart) {
      total = 0;
      for (double d : run.Dx) total += d;
      for (double d : run.Dy) rising += d;
    }
    const double* o = m_OuterMatrix;
    const bool yDown = o[1] * m[2] + o[3] * m[3] < 0;
    const double advance = h == taRight ? -total : total;
    m_DC.CurrentX = static_cast<std::int32_t>(std::lround(x + ce * advance));
    m_DC.CurrentY = static_cast<std::int32_t>(std::lround(y - se * advance + (yDown ? -rising : rising)));
    m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
  }
  TPagePoint origin;
  m_OutState.Transform(x, y, origin.X, origin.Y);
  origin = origin + along * shift + up * rise;
  TPagePoint tmA = along * em, tmU = up * size;
  // Bold and italic the font lacks: the glyphs are stroked as wide as the
  // missing weight, and slanted by 15 degrees.
  const std::uint32_t emulated = EmulatedStyle(m_DC.FontStyle, font);
  if (emulated & dcEmulateItalic) tmU = tmU + tmA * kItalicSlant;
  for (double c : {tmA.X, tmA.Y, tmU.X, tmU.Y, origin.X, origin.Y})
    if (!std::isfinite(c)) return;
  if (m_TextOutlines) {
    // Text of a clip path that holds shapes too: its glyphs join the path.
    const double textMatrix[6] = {tmA.X, tmA.Y, tmU.X, tmU.Y, origin.X, origin.Y};
    if (!AppendGlyphOutlines(run, font, glyphIndexes, textMatrix, em, size, *m_TextOutlines))
      m_TextOutlinesFailed = true;
    return;
  }

  DOCDRV::CStream& out = m_OutState.Stream();
  // Text replayed from a path: its glyphs are filled, stroked or clip,
  // without background or clip rectangle of their own.
  const std::int32_t pathMode = m_PathTextMode;
  const bool clipped = (run.Options & etoClipped) && !(run.Options & etoNoRect) && pathMode != kPathTextClip &&
                       !(m_Flags & mfNoTextClipping);
  // A clip rectangle without width or height leaves nothing of the run to
  // show, its underline and strike-out included.
  if (clipped && !hasRect) return;
  if (clipped) {
    // ETO_CLIPPED: the glyphs are cut at the rectangle.
    m_OutState.SaveState();
    TPagePoint c[4];
    const double corners[4][2] = {{1. * rect[0], 1. * rect[1]}, {1. * rect[2], 1. * rect[1]},
                                  {1. * rect[2], 1. * rect[3]}, {1. * rect[0], 1. * rect[3]}};
    for (int i = 0; i < 4; ++i) m_OutState.Transform(corners[i][0], corners[i][1], c[i].X, c[i].Y);
    out.Printf("%f %f m %f %f l %f %f l %f %f l h W n\n", c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X,
               c[3].Y);
  }
  // An opaque background mode fills the run's cell with the background
  // colour before the glyphs.
  if ((m_DC.DCFlags & dcOpaqueBk) && width > 0 && pathMode < 0) {
    m_OutState.WriteFillColor(m_DC.BkColor);
    WriteQuad(out, origin + up * descent, along * width, up * (ascent - descent), "f");
  }
  std::int32_t renderMode = pathMode > 0 ? pathMode : 0;
  const bool bold = (emulated & dcEmulateBold) && pathMode < 0;
  if (bold) renderMode = 2;
  // The text object written last stays open for this run when nothing was
  // written after it (a background, a clip or a bar ends it): the run
  // sets its state and text matrix inside it. Glyphs that clip are kept
  // apart from glyphs that paint, for the clip takes effect at the end.
  const bool inObject = m_LastText.End >= kObjectEndLength && out.GetPosition() == m_LastText.End &&
                        (renderMode >= kFirstClipMode) == (m_LastText.RenderMode >= kFirstClipMode);
  if (inObject) out.Truncate(m_LastText.End - kObjectEndLength);
  const std::uint32_t stateStart = out.GetPosition();
  if (pathMode == kPathTextStroke || pathMode == kPathTextFillStroke) m_OutState.WriteStrokeState();
  if (bold) {
    // The outline thickens the glyphs by the weight bold lacks over the
    // face's own, in thousandths of a logical unit on the page: a stroke
    // that grew with the font size would fill the counters of the letters.
    const double own = (font->GetFontStyle() >> 20) & 0x3FF;
    const double stroke = std::fabs(static_cast<float>((kBoldWeight - own) / 1000.0 * m_OutState.LineWidthScale()));
    m_OutState.WriteOutlineState(m_DC.TextColor, std::isfinite(stroke) ? stroke : 0);
  }
  if (std::find(m_TextFonts.begin(), m_TextFonts.end(), font) == m_TextFonts.end()) m_TextFonts.push_back(font);
  const bool vertical = !run.Dy.empty();
  // A run that goes on along the baseline of the run written just before
  // it, in the same font and state, joins its TJ array: the gap between
  // them becomes an offset, so that the runs read as one line.
  std::int32_t joinOffset = 0;
  const double textMatrix[6] = {tmA.X, tmA.Y, tmU.X, tmU.Y, origin.X, origin.Y};
  const bool join = inObject && m_LastText.Horizontal && !vertical && out.GetPosition() == stateStart &&
                    m_OutState.WrittenCharSpacing() == charSpacing &&
                    JoinsLastText(font, renderMode, textMatrix, joinOffset);
  if (join) {
    out.Truncate(m_LastText.End - kTextEndLength);
    if (joinOffset != 0) out.Printf(")%d(", joinOffset);
  } else {
    if (!inObject) out.Printf("BT\n");
    m_OutState.WriteFillColor(m_DC.TextColor);
    m_OutState.WriteTextState(charSpacing, 100, renderMode);
    if (!inObject || m_LastText.Font != font) out.Printf("%n 1 Tf\n", font->GetName());
    if (!vertical) out.Printf("%f %f %f %f %f %f Tm\n[(", tmA.X, tmA.Y, tmU.X, tmU.Y, origin.X, origin.Y);
  }
  if (!vertical) {
    // Between two glyphs, the difference of the record's advance from the
    // glyph's own in thousandths of an em.
    for (std::size_t i = 0, at = 0; i < ends.size(); ++i) {
      WritePiece(out, encoded, ends, i);
      const std::size_t units = apart && run.Codes[at] >= 0xD800 && run.Codes[at] < 0xDC00 && at + 1 < count ? 2 : 1;
      if (apart && i + 1 < ends.size()) {
        const long adjust = std::lround((widths[i] + charSpacing - run.Dx[at] / em) * 1000);
        if (adjust != 0) out.Printf(")%d(", static_cast<std::int32_t>(adjust));
      }
      at += units;
    }
    out.Printf(")]TJ\n");
  } else {
    // ETO_PDY: every glyph has its own place; a positive vertical advance
    // raises the next glyph (as GDI draws it, whatever the y axis).
    double ax = 0, ay = 0;
    for (std::size_t i = 0, at = 0; i < ends.size(); ++i) {
      const TPagePoint p = origin + along * ax + up * ay;
      out.Printf("%f %f %f %f %f %f Tm\n(", tmA.X, tmA.Y, tmU.X, tmU.Y, p.X, p.Y);
      WritePiece(out, encoded, ends, i);
      out.Printf(")Tj\n");
      const std::size_t units = run.Codes[at] >= 0xD800 && run.Codes[at] < 0xDC00 && at + 1 < count ? 2 : 1;
      ax += run.Dx[at];
      ay += run.Dy[at] + (units == 2 ? run.Dy[at + 1] : 0);
      at += units;
    }
  }
  out.Printf("ET\n");
  m_LastText = {};
  m_LastText.End = out.GetPosition();
  m_LastText.Font = font;
  m_LastText.RenderMode = renderMode;
  m_LastText.Horizontal = !vertical;
  if (!vertical) {
    m_LastText.Color = m_DC.TextColor;
    m_LastText.Matrix[0] = tmA.X;
    m_LastText.Matrix[1] = tmA.Y;
    m_LastText.Matrix[2] = tmU.X;
    m_LastText.Matrix[3] = tmU.Y;
    // Where the next glyph would stand (the spacing follows the last glyph too).
    const TPagePoint next = origin + along * (width + charSpacing * em);
    m_LastText.NextX = next.X;
    m_LastText.NextY = next.Y;
  }
  // Underline and strike-out as bars along the run.
  for (const std::uint32_t bit : {fsUnderline, fsStrikeOut}) {
    if (!(m_DC.FontStyle & bit) || pathMode == kPathTextClip) continue;
    double position = bit == fsUnderline ? font->GetUnderlinePosition() : font->GetStrikeoutPosition();
    double thickness = bit == fsUnderline ? font->GetUnderlineWidth() : font->GetStrikeoutWidth();
    if (!(thickness > 0)) thickness = 0.05;
    if (position == 0) position = bit == fsUnderline ? -0.1 : 0.25;
    m_OutState.WriteFillColor(m_DC.TextColor);
    WriteQuad(out, origin + up * ((position - thickness / 2) * size), along * width, up * (thickness * size), "f");
  }
  if (clipped) m_OutState.RestoreState();
}

bool CEMF::JoinsLastText(DRV_FONT::IFont* font, std::int32_t renderMode, const double* m, std::int32_t& offset) const {
  const TPagePoint along{m[0], m[1]}, up{m[2], m[3]}, origin{m[4], m[5]};
  const TLastText& last = m_LastText;
  if (last.End < kTextEndLength || last.Font != font || last.RenderMode != renderMode || last.Color != m_DC.TextColor || m_OutState.WrittenFillColor() != m_DC.TextColor)
    return false;
  if (last.Matrix[0] != along.X || last.Matrix[1] != along.Y || last.Matrix[2] != up.X || last.Matrix[3] != up.Y)
    return false;
  // The gap in text space (an em along the baseline) and the distance off
  // the baseline.
  const double dx = origin.X - last.NextX, dy = origin.Y - last.NextY;
  const double em2 = along.X * along.X + along.Y * along.Y;
  if (!(em2 > 0)) return false;
  const double gap = (dx * along.X + dy * along.Y) / em2;
  const double off = std::fabs(dx * along.Y - dy * along.X) / std::sqrt(em2);
  if (!(off < 0.001 * std::hypot(up.X, up.Y) + 1e-6)) return false;
  const double n = -gap * 1000;
  if (!(n > -16384 && n < 16384)) return false;
  offset = static_cast<std::int32_t>(std::lround(n));
  return true;
}

} // namespace Tarvoni
