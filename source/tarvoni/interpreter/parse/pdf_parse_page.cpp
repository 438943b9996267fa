/*
 * Passes the content of a page on to a caller through a table of function entries, each optional,
 * that take the caller's own pointer first. The answers of most drawing entries go back to the
 * interpreter, so a nonzero one can end the run. Matrix, colour spaces, font, spacing and text
 * position are also kept in GState, since the matrices of text, the reported colour kinds and the
 * image resolutions are worked out from them. Records of text and images sit in reused members or
 * on the stack, so their pointers hold only during the call that hands them out.
 */
#include "tarvoni/interpreter/parse/pdf_parse_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "image/image_buffer.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/imported/vertical_writing.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/parse/inline_image_record.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

// Dash arrays longer than this are cut: no renderer reads more.
constexpr std::size_t kMaxDashValues = 64;
// Marks a line cap or join the state does not give. Zero cannot serve, being a real style for
// both.
constexpr std::int32_t kNotSet = 0x7FFFFFFF;

} // namespace

CParsePage::CParsePage(const void* userData, const TParseInterfaceOps& ops, std::int32_t options)
    : CBaseAdaptor(amParsePage),
      UserData(userData),
      Options(options),
      m_Ops(ops),
      m_InlineSamples(std::make_unique<DOCDRV::CImageBuffer>()) {}

// Defined here because the unique_ptr to the image buffer needs the complete type to delete it,
// and image_buffer.h is included above.
CParsePage::~CParsePage() = default;

// ------------------------------------------------------------------ paths

std::int32_t CParsePage::MoveTo(double x, double y) { return m_Ops.MoveTo ? m_Ops.MoveTo(UserData, nullptr, x, y) : 0; }

std::int32_t CParsePage::LineTo(double x, double y) { return m_Ops.LineTo ? m_Ops.LineTo(UserData, nullptr, x, y) : 0; }

// The curve has only its first control point and its end point here, BezierTo2 only its second
// control point and its end point. The missing point is not filled in, so the caller must derive
// it, for BezierTo2 from the current point it tracks itself.
std::int32_t CParsePage::BezierTo1(double x1, double y1, double x3, double y3) {
  return m_Ops.BezierTo1 ? m_Ops.BezierTo1(UserData, nullptr, x1, y1, x3, y3) : 0;
}

std::int32_t CParsePage::BezierTo2(double x2, double y2, double x3, double y3) {
  return m_Ops.BezierTo2 ? m_Ops.BezierTo2(UserData, nullptr, x2, y2, x3, y3) : 0;
}

std::int32_t CParsePage::BezierTo3(double x1, double y1, double x2, double y2, double x3, double y3) {
  return m_Ops.BezierTo3 ? m_Ops.BezierTo3(UserData, nullptr, x1, y1, x2, y2, x3, y3) : 0;
}

std::int32_t CParsePage::Rectangle(double x, double y, double w, double h) {
  return m_Ops.Rectangle ? m_Ops.Rectangle(UserData, nullptr, x, y, w, h) : 0;
}

std::int32_t CParsePage::ClosePath(std::int32_t fillMode) {
  return m_Ops.ClosePath ? m_Ops.ClosePath(UserData, nullptr, fillMode) : 0;
}

std::int32_t CParsePage::ClipPath(bool evenOdd, std::int32_t fillMode) {
  return m_Ops.ClipPath ? m_Ops.ClipPath(UserData, nullptr, evenOdd ? 1 : 0, fillMode) : 0;
}

// --------------------------------------------------------- graphics state

std::int32_t CParsePage::SaveGraphicState() {
  // The base saves first, and the caller hears of it only when that worked, so its own stack stays
  // level with this one.
  const std::int32_t rc = CBaseAdaptor::SaveGraphicState();
  if (rc != 0) return rc;
  return m_Ops.SaveGraphicState ? m_Ops.SaveGraphicState(UserData) : 0;
}

std::int32_t CParsePage::RestoreGraphicState(DRV_FONT::IFont*& font) {
  // An unbalanced Q is an error of the content, not news for the caller.
  const std::int32_t rc = CBaseAdaptor::RestoreGraphicState(font);
  if (rc != 0) return rc;
  return m_Ops.RestoreGraphicState ? m_Ops.RestoreGraphicState(UserData) : 0;
}

std::int32_t CParsePage::MulMatrix(const double* m) {
  // Runs without an entry too: InsertImage works out the resolution from the matrix in GState.
  CBaseAdaptor::MulMatrix(m);
  if (m_Ops.MulMatrix) m_Ops.MulMatrix(UserData, nullptr, m);
  return 0;
}

void CParsePage::SetLineWidth(double w) {
  if (m_Ops.SetLineWidth) m_Ops.SetLineWidth(UserData, nullptr, w);
}

void CParsePage::SetLineCapStyle(std::int32_t v) {
  if (m_Ops.SetLineCapStyle) m_Ops.SetLineCapStyle(UserData, nullptr, v);
}

void CParsePage::SetLineJoinStyle(std::int32_t v) {
  if (m_Ops.SetLineJoinStyle) m_Ops.SetLineJoinStyle(UserData, nullptr, v);
}

void CParsePage::SetMiterLimit(float v) {
  if (m_Ops.SetMiterLimit) m_Ops.SetMiterLimit(UserData, nullptr, v);
}

std::int32_t CParsePage::SetLineDashPattern(const double* values, double phase, std::int32_t count) {
  if (m_Ops.SetLineDashPattern)
    m_Ops.SetLineDashPattern(UserData, nullptr, count > 0 ? values : nullptr, count > 0 ? count : 0,
                             static_cast<std::int32_t>(phase));
  return 0;
}

// Splits the state in two. Line style and font go through their own setters, so the caller gets
// them as if set by single operators and GState learns the font even without a SetExtGState entry.
// The rest goes out as one record.
std::int32_t CParsePage::SetExtGState(const TContentExtGState& gs) {
  // The line style of the state goes through the entries of its own.
  if (gs.LineCap != kNotSet) SetLineCapStyle(gs.LineCap);
  if (gs.LineJoin != kNotSet) SetLineJoinStyle(gs.LineJoin);
  // A width of 0 is valid in PDF, so only values of -1 and below count as not given, while a miter
  // limit must be positive to be passed on.
  if (gs.LineWidth > -1.0f) SetLineWidth(gs.LineWidth);
  if (gs.MiterLimit > 0.0f) SetMiterLimit(gs.MiterLimit);
  if (gs.HasDash && m_Ops.SetLineDashPattern) {
    const std::size_t count = std::min(gs.DashArray.size(), kMaxDashValues);
    // Copied into doubles because the setter takes doubles. An array of 70 values is reported by
    // its first 64.
    const std::vector<double> values(gs.DashArray.begin(), gs.DashArray.begin() + static_cast<std::ptrdiff_t>(count));
    SetLineDashPattern(values.data(), gs.DashPhase, static_cast<std::int32_t>(count));
  }
  if (gs.Font) SetFont(gs.Font, gs.FontSize);
  if (!m_Ops.SetExtGState) return 0;
  // Entries that are not set keep the marks the state keeps for them.
  TPDFExtGState2 record{};
  // The record takes a pointer to the blend mode, so the value needs a variable that lives until
  // the entry returns. A mode of 0 is reported as a null pointer with a count of 0.
  std::int32_t blendMode = gs.BlendMode;
  record.AlphaIsShape = gs.AlphaIsShape;
  record.AutoStrokeAdjust = gs.AutoStrokeAdjust;
  // Functions, halftone and soft mask are reported only as present or not; the objects themselves
  // are not handed out.
  record.BlackGen = gs.BlackGeneration ? 1 : 0;
  record.BlackGen2 = gs.BlackGeneration2 ? 1 : 0;
  record.BlendMode = gs.BlendMode ? &blendMode : nullptr;
  record.BlendModeCount = gs.BlendMode ? 1 : 0;
  record.FillAlpha = gs.FillAlpha;
  record.FlatnessTol = gs.Flatness;
  record.Halftone = gs.Halftone ? 1 : 0;
  record.OverPrintFill = gs.FillOverprint;
  record.OverPrintStroke = gs.Overprint;
  record.OverPrintMode = gs.OverprintMode;
  record.RenderingIntent = gs.RenderingIntent;
  record.SmoothnessTol = gs.Smoothness;
  record.SoftMask = gs.HasSoftMask ? 1 : 0;
  record.StrokeAlpha = gs.StrokeAlpha;
  record.TextKnockout = gs.TextKnockout;
  record.TransferF = gs.TransferCount > 0 ? 1 : 0;
  record.TransferFCount = gs.TransferCount;
  record.TransferF2 = gs.Transfer2Count > 0 ? 1 : 0;
  record.TransferF2Count = gs.Transfer2Count;
  record.UnderColorRem = gs.UnderColorRemoval ? 1 : 0;
  record.UnderColorRem2 = gs.UnderColorRemoval2 ? 1 : 0;
  record.SoftMaskNone = gs.SoftMaskNone ? 1 : 0;
  m_Ops.SetExtGState(UserData, nullptr, &record);
  return 0;
}

// ------------------------------------------------------------------ colour

std::int32_t CParsePage::SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  // Remembers the kind the content gave for an imported space, keyed by its object, so that
  // ReportedKind can find it when a colour is set later.
  if (cs.Imported) m_ImportedKinds[cs.Imported] = cs.Kind;
  return CBaseAdaptor::SetFillColorSpace(cs, colorModel);
}

std::int32_t CParsePage::SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  if (cs.Imported) m_ImportedKinds[cs.Imported] = cs.Kind;
  return CBaseAdaptor::SetStrokeColorSpace(cs, colorModel);
}

// Prefers the kind remembered for the imported object over the one in the colour value. A pattern
// keeps its own kind, and a colour without an imported object goes by its value.
std::int32_t CParsePage::ReportedKind(const TColorValue& color, const DOCDRV::CBaseObject* imported) const {
  const auto found = imported ? m_ImportedKinds.find(imported) : m_ImportedKinds.end();
  return found != m_ImportedKinds.end() && color.Kind != esPattern ? found->second : color.Kind;
}

// The operands are passed on as they come. Kind and space are read from GState, so the colour
// space must have been set before; the space held there goes ahead of the one in the colour value.
std::int32_t CParsePage::SetFillColor(const double* values, std::int32_t count, const std::uint8_t*,
                                      const std::uint8_t*) {
  if (m_Ops.SetFillColor)
    m_Ops.SetFillColor(UserData, nullptr, values, count, ReportedKind(GState.FillColor, GState.FillImported),
                       GState.FillSpace ? GState.FillSpace : GState.FillColor.ColorSpace);
  return 0;
}

std::int32_t CParsePage::SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t*,
                                        const std::uint8_t*) {
  if (m_Ops.SetStrokeColor)
    m_Ops.SetStrokeColor(UserData, nullptr, values, count, ReportedKind(GState.StrokeColor, GState.StrokeImported),
                         GState.StrokeSpace ? GState.StrokeSpace : GState.StrokeColor.ColorSpace);
  return 0;
}

// -------------------------------------------------------------------- text

std::int32_t CParsePage::SetCharSpacing(float v) {
  // Kept even without an entry, because measuring text needs the spacing to give the right
  // advance. The same holds for word spacing and text scale.
  GState.CharSpacing = v;
  if (m_Ops.SetCharSpacing) m_Ops.SetCharSpacing(UserData, nullptr, v);
  return 0;
}

std::int32_t CParsePage::SetWordSpacing(float v) {
  GState.WordSpacing = v;
  if (m_Ops.SetWordSpacing) m_Ops.SetWordSpacing(UserData, nullptr, v);
  return 0;
}

void CParsePage::SetTextScale(float v) {
  GState.TextScale = v;
  if (m_Ops.SetTextScale) m_Ops.SetTextScale(UserData, nullptr, v);
}

void CParsePage::SetLeading(float v) {
  GState.Leading = v;
  if (m_Ops.SetLeading) m_Ops.SetLeading(UserData, nullptr, v);
}

void CParsePage::SetTextDrawMode(std::int32_t v) {
  // Reported only, as the line styles are: this receiver draws no text.
  if (m_Ops.SetTextDrawMode) m_Ops.SetTextDrawMode(UserData, nullptr, v);
}

namespace {

// Descriptor flags that give the style of a font read from a file.
constexpr std::uint32_t kForceBoldFlag = 0x40000;
// The upper 12 bits of a style hold the weight, the lower 20 bits the rest, such as italic.
constexpr std::uint32_t kWeightMask = 0xFFF00000u;

std::uint32_t WithDescriptorFlags(std::uint32_t style, const CPDFFontDescriptor& descriptor) {
  // Bold sets the weight (OR-ing two weights would make a third one).
  if (descriptor.Flags & kForceBoldFlag) style = (style & ~kWeightMask) | DRV_FONT::fsBold;
  // Either sign is enough: an angle of -12 makes the font italic even when its flag is not set.
  if ((descriptor.Flags & fdItalic) || descriptor.ItalicAngle != 0) style |= DRV_FONT::fsItalic;
  return style;
}

} // namespace

// Stores the font for ShowText, then describes it to the caller. Fonts that are not imported
// answer for themselves; imported ones are described from their dictionary. A null font is stored
// but not reported.
void CParsePage::SetFont(DRV_FONT::IFont* font, float size) {
  GState.Font = font;
  GState.FontSize = size;
  if (!font) return;
  // Set before the entry is checked, as text is measured with this font whether or not the caller
  // wants to hear of it.
  font->SetFontSize(size);
  if (!m_Ops.SetFont) return;
  const std::int32_t type = font->GetFontType();
  bool embedded = font->HasFontFile();
  std::uint32_t style = font->GetStyle();
  const char* name = font->GetBaseFontName();
  char family[128] = {};
  if (font->IsImported()) {
    // A font read from a file is described by its dictionary: its
    // descriptor's flags and names, or the style words of its base name.
    const CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
    // An empty descriptor to call ParseFontName on when the font has none of its own.
    const CPDFFontDescriptor none;
    const CPDFFontDescriptor& d = descriptor ? *descriptor : none;
    style = DRV_FONT::fsRegular;
    const std::uint32_t length = name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
    if (type == DRV_FONT::ftType3) {
      embedded = true;  // its glyphs are procedures of the file
    } else if (descriptor && descriptor->FontFile) {
      embedded = true;
      // Adding the comparison skips a leading slash: /Abc is reported as Abc, and Abc stays as it
      // is. A descriptor name of one character or less, such as a lone slash, leaves the base name
      // in place.
      if (descriptor->FontName.size() > 1) name = descriptor->FontName.c_str() + (descriptor->FontName[0] == '/');
    } else {
      embedded = false;
      d.ParseFontName(name, length, family, style);
      // Points into the local buffer, so the caller must copy the name to keep it beyond the call.
      name = family;
    }
    // Comes after the name has been parsed, so that the flags add to the style words found there
    // instead of being overwritten by them.
    if (descriptor) style = WithDescriptorFlags(style, *descriptor);
  }
  m_Ops.SetFont(UserData, nullptr, type, embedded ? 1 : 0, name ? name : "", static_cast<std::int32_t>(style), size,
                font);
}

// Moves the text matrix to the current point of the line. With the matrix 2 0 0 2 10 20 and a
// point of 5, 3 the origin becomes 5*2 + 10 = 20 and 3*2 + 20 = 26. The rise counts here only and
// is not stored in the advance, so it shifts glyphs without adding up.
void CParsePage::TextPositionMatrix(double* m) const {
  const double x0 = GState.LineStartX + GState.TextAdvanceX;
  const double y0 = GState.LineStartY + GState.TextAdvanceY + GState.TextRise;
  const double* t = TextMatrix;
  m[0] = t[0], m[1] = t[1], m[2] = t[2], m[3] = t[3];
  m[4] = x0 * t[0] + y0 * t[2] + t[4];
  m[5] = x0 * t[1] + y0 * t[3] + t[5];
}

std::int32_t CParsePage::ShowText(const std::vector<TTextRecord>& records) {
  // With neither entry nothing is measured and the text position stays put. Past this line at
  // least one entry exists, which the two methods below rely on when they call the 8-bit one
  // unchecked.
  if (!m_Ops.ShowTextArrayW && !m_Ops.ShowTextArrayA) return 0;
  double matrix[6];
  // Taken before any measuring, since both methods add to the advance in GState and the caller
  // needs the start of the text.
  TextPositionMatrix(matrix);
  try {
    if (GState.Font && WritesVertically(GState.Font)) return ShowVertical(records, matrix);
    return ShowHorizontal(records, matrix);
  } catch (const std::bad_alloc&) {
    // The buffers grow while text is measured; a failed allocation is turned into an error code
    // like the others returned here.
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

// Reports all strings of one operator in a single call with the matrix of their start. The wide
// entry is preferred and gets the source records beside the Unicode ones; the 8-bit entry gets the
// source records alone.
std::int32_t CParsePage::ShowHorizontal(const std::vector<TTextRecord>& records, const double* matrix) {
  DRV_FONT::IFont* font = GState.Font;
  const std::int32_t count = static_cast<std::int32_t>(records.size());
  if (m_Ops.ShowTextArrayW) {
    m_TextRecords.clear();
    m_Unicode.clear();
    // Offsets rather than pointers, because the shared buffer may move each time a string is
    // added.
    std::vector<std::size_t> starts;
    bool decoded = true;
    double total = 0.0;
    for (const TTextRecord& r : records) {
      const std::size_t start = m_Unicode.size();
      double width = 0.0;
      if (font && r.Text && r.Length) {
        bool complete = false;
        font->SetFontSize(GState.FontSize);
        const std::int32_t rc = font->MeasureText(r.Text, r.Length, width, m_Unicode, complete, GState.CharSpacing,
                                                  GState.WordSpacing, GState.TextScale);
        if (rc < 0) return rc;
        decoded = decoded && complete;
      }
      TTextRecordW w;
      w.Advance = r.Advance;
      w.Length = static_cast<std::uint32_t>(m_Unicode.size() - start);
      w.Width = static_cast<float>(width);
      // Added for strings without text or font too, with length 0, so that both arrays match index
      // by index under one count.
      m_TextRecords.push_back(w);
      starts.push_back(start);
      // The number before a string pulls it back. Two strings of widths 30 and 20 with numbers 0
      // and 5 give 30 + 15 = 45.
      total += width - r.Advance;
    }
    // The buffer has stopped moving: the records point into it now.
    for (std::size_t i = 0; i < m_TextRecords.size(); ++i)
      m_TextRecords[i].Text = m_TextRecords[i].Length ? m_Unicode.data() + starts[i] : nullptr;
    GState.TextAdvanceX += total;
    return m_Ops.ShowTextArrayW(UserData, records.empty() ? nullptr : records.data(), matrix,
                                m_TextRecords.empty() ? nullptr : m_TextRecords.data(), count, total,
                                decoded ? 1 : 0);
  }
  // The 8-bit form reports the strings' widths alone, without the TJ numbers.
  double total = 0.0;
  for (const TTextRecord& r : records) {
    if (!font || !r.Text || !r.Length) continue;
    double width = 0.0;
    bool complete = false;
    // The Unicode values are not reported in this form; clearing them keeps the buffer from
    // growing with each string.
    m_Unicode.clear();
    font->SetFontSize(GState.FontSize);
    const std::int32_t rc = font->MeasureText(r.Text, r.Length, width, m_Unicode, complete, GState.CharSpacing,
                                              GState.WordSpacing, GState.TextScale);
    if (rc < 0) return rc;
    total += width;
  }
  GState.TextAdvanceX += total;
  return m_Ops.ShowTextArrayA(UserData, nullptr, matrix, records.empty() ? nullptr : records.data(), count, total);
}

// Vertical text: one report per character code, each with the matrix of
// its glyph's horizontal origin (the vertical origin lies the font's
// position vector above it); the position moves down the text y axis by the
// code's vertical advance, less the character spacing (and the word spacing
// for a single-byte space), as PDF places vertical text.
std::int32_t CParsePage::ShowVertical(const std::vector<TTextRecord>& records, const double* matrix) {
  DRV_FONT::IFont* font = GState.Font;
  const double size = GState.FontSize;
  double m[6];
  // A working copy that moves on from code to code; the matrix of each glyph is derived from it.
  std::memcpy(m, matrix, sizeof(m));
  double moved = 0.0;
  font->SetFontSize(size);
  for (const TTextRecord& r : records) {
    // The number before a string moves along the text y axis here. With an upright matrix of scale
    // 1, a number of 5 lowers the origin by 5.
    if (r.Advance != 0.0f) {
      m[4] -= r.Advance * m[2];
      m[5] -= r.Advance * m[3];
      moved -= r.Advance;
    }
    if (!r.Text) continue;
    for (std::uint32_t i = 0; i < r.Length;) {
      const std::uint8_t* code = r.Text + i;
      double width = 0.0;
      std::uint32_t unicodeValue = 0, used = 0, characters = 0;
      std::int32_t rc = font->MeasureChar(code, r.Length - i, width, unicodeValue, used, characters, GState.CharSpacing,
                                          GState.WordSpacing, GState.TextScale);
      if (rc < 0) return rc;
      // Fonts report the bytes of the code either way.
      if (rc > 1) used = static_cast<std::uint32_t>(rc);
      // At least one byte is taken, or the loop would never end, and never more than the string
      // has left, as when a two-byte code is cut off after its first byte.
      if (used == 0) used = 1;
      if (used > r.Length - i) used = r.Length - i;
      m_Unicode.clear();
      double unused = 0.0;
      bool complete = false;
      // Called for the Unicode values alone, hence no spacing and a scale of 100 percent; the
      // width is dropped.
      rc = font->MeasureText(code, used, unused, m_Unicode, complete, 0.0, 0.0, 100.0);
      if (rc < 0) return rc;
      float w1y = 0, vx = 0, vy = 0;
      VerticalMetrics(font, code, used, width, size, w1y, vx, vy);
      const bool space = used == 1 && *code == 32;
      // The vertical advance is normally negative, so the sign is turned to give a length
      // downwards. At size 10, an advance of -1000 gives 10, and a character spacing of 2 makes it
      // 8.
      const double w = -(w1y / 1000.0 * size + GState.CharSpacing + (space ? GState.WordSpacing : 0.0));
      const double dx = vx / 1000.0 * size, dy = vy / 1000.0 * size;
      // Steps back from the vertical origin by the position vector, turned by the matrix. With
      // scale 1 and a vector of 5, 8.8 the glyph starts 5 to the left and 8.8 below.
      double glyph[6] = {m[0], m[1], m[2], m[3], m[4] - (dx * m[0] + dy * m[2]), m[5] - (dx * m[1] + dy * m[3])};
      TTextRecord source;
      source.Text = code;
      source.Length = used;
      std::int32_t answer = 0;
      if (m_Ops.ShowTextArrayW) {
        TTextRecordW unicode;
        unicode.Text = m_Unicode.empty() ? nullptr : m_Unicode.data();
        unicode.Length = static_cast<std::uint32_t>(m_Unicode.size());
        unicode.Width = static_cast<float>(w);
        answer = m_Ops.ShowTextArrayW(UserData, &source, glyph, &unicode, 1, w, complete ? 1 : 0);
      } else {
        answer = m_Ops.ShowTextArrayA(UserData, nullptr, glyph, &source, 1, w);
      }
      // Leaves at once, without storing the distance moved so far in GState.
      if (answer != 0) return answer;
      m[4] -= w * m[2];
      m[5] -= w * m[3];
      moved -= w;
      i += used;
    }
  }
  // Stored once at the end: the loop moved its own matrix, and the next call builds a new one from
  // this advance.
  GState.TextAdvanceY += moved;
  return 0;
}

// -------------------------------------------- images, forms, patterns, layers

std::int32_t CParsePage::InsertImage(const TContentImage& image, std::int32_t, bool inlineImage) {
  if (!m_Ops.InsertImage) return 0;
  TPDFImage& r = m_ImageRecord;
  r = TPDFImage{};
  r.InlineImage = inlineImage ? 1 : 0;
  CPDFImage* object = nullptr;
  if (EngineObjects && !inlineImage && image.Identity) {
    // The images of the engine's own pages are its image objects.
    auto* resource = static_cast<const DOCDRV::CBaseResource*>(image.Identity);
    // The first cast is valid only for the engine's own objects, hence the test of EngineObjects.
    // A resource that is no image gives null here and is described by its values.
    object = dynamic_cast<CPDFImage*>(const_cast<DOCDRV::CBaseResource*>(resource));
  }
  if (object) {
    // Data that cannot be read (damaged compressed data, say) end the run
    // with the image's error: a record without its data would pass for a
    // good image. Data of a filter the engine cannot decode stay encoded.
    const std::int32_t rc = object->GetImageInfo(r, static_cast<std::uint32_t>(Options));
    if (rc < 0) {
      r = TPDFImage{};
      return rc;
    }
  }
  if (!object) {
    r.Width = image.Width;
    r.Height = image.Height;
    r.NumComponents = image.Components;
    r.BitsPerPixel = image.BitsPerComponent * (image.Components > 0 ? image.Components : 1);
    // A first guess from the component count alone, with gray for counts other than 3 and 4. For
    // inline images that name a space it is replaced below.
    r.ColorSpace = image.Components == 4 ? esDeviceCMYK : (image.Components == 3 ? esDeviceRGB : esDeviceGray);
    r.Interpolate = image.Interpolate ? 1 : 0;
    r.Intent = image.RenderingIntent;
    r.Decode = image.Decode.empty() ? nullptr : image.Decode.data();
    r.Buffer = image.Data.empty() ? nullptr : image.Data.data();
    r.BufSize = static_cast<std::uint32_t>(image.Data.size());
    // Tells the caller that the data are still encoded; 0 stands for decoded samples.
    r.Filter = image.Undecoded ? -1 : 0;
    // Rows end on whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The product is
    // formed in 64 bits, as width times depth can exceed 32.
    if (r.Width > 0 && r.BitsPerPixel > 0)
      r.ScanLineLength = static_cast<std::int32_t>((static_cast<std::int64_t>(r.Width) * r.BitsPerPixel + 7) / 8);
    if (image.Inline) {
      // Must come before FinishInlineRecord, which checks the data against the row length and
      // component count set here. The record may point into m_InlineTable, which is a member so
      // that it lasts until the caller has been called.
      DescribeInlineColorSpace(image.InlineSpace, image.BitsPerComponent, image.RenderingIntent, r, m_InlineTable);
      const std::int32_t rc = FinishInlineRecord(image, static_cast<std::uint32_t>(Options), r, *m_InlineSamples);
      if (rc < 0) {
        r = TPDFImage{};
        return rc;
      }
    }
  }
  // The resolution the image is drawn at: pixels over the lengths of the
  // unit square's edges on the page, in points.
  const double* c = GState.CTM;
  // Edge lengths rather than single matrix entries, so that rotated images come out right. An
  // image of 300 by 150 pixels drawn 144 by 72 points gives 300 / 144 * 72 = 150 and 150 / 72 * 72
  // = 150. An edge of length 0 leaves the resolution unset.
  const float lx = static_cast<float>(std::sqrt(c[0] * c[0] + c[1] * c[1]));
  const float ly = static_cast<float>(std::sqrt(c[2] * c[2] + c[3] * c[3]));
  if (lx > 0.0f && ly > 0.0f) {
    r.ResolutionX = static_cast<float>(r.Width) / lx * 72.0f;
    r.ResolutionY = static_cast<float>(r.Height) / ly * 72.0f;
  }
  const std::int32_t answer = m_Ops.InsertImage(UserData, &r);
  // Only this event's data: records the caller took with GetImageObj stay.
  if (object) object->FreeWorkingRecord();
  m_InlineSamples->Free();
  // The memory behind the record may be gone now, so its pointers must not linger in the member.
  r = TPDFImage{};
  return answer;
}

std::int32_t CParsePage::DrawShading(const char*) {
  // Resources that cannot describe the shading give neither type nor object.
  return m_Ops.DrawShading ? m_Ops.DrawShading(UserData, nullptr, 0, nullptr) : 0;
}

std::int32_t CParsePage::PaintShading(const char*, const TContentShading& shading) {
  if (!m_Ops.DrawShading) return 0;
  // Only the engine's own shading objects are handed out: the caller may
  // use them with the engine's shading operations.
  const void* object = EngineObjects ? shading.Object : nullptr;
  return m_Ops.DrawShading(UserData, nullptr, shading.ShadingType, object);
}

std::int32_t CParsePage::BeginTemplate(const TNestedContent& form) {
  // A missing entry answers 1, not 0 as for paths.
  if (!m_Ops.BeginTemplate) return 1;
  std::int32_t handle = -1;
  if (EngineObjects && form.Identity) handle = static_cast<const CPDFTemplate*>(form.Identity)->Handle();
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  // Compares bytes, so only an exact identity is reported as null; a matrix with a negative zero
  // is still passed on, which means the same.
  const bool identity = std::memcmp(form.Matrix, kIdentity, sizeof(kIdentity)) == 0;
  return m_Ops.BeginTemplate(UserData, nullptr, handle, form.HasBBox ? form.BBox : nullptr,
                             identity ? nullptr : form.Matrix);
}

std::int32_t CParsePage::EndTemplate(const void* token) {
  Template = token;
  if (m_Ops.EndTemplate) m_Ops.EndTemplate(UserData);
  return 0;
}

std::int32_t CParsePage::BeginPattern(const TNestedContent& pattern, bool fill) {
  // Without the entry nothing is ever pushed on m_PatternSaved, so EndPattern finds it empty and
  // restores nothing.
  if (!m_Ops.BeginPattern) return 1;
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  const bool identity = std::memcmp(pattern.Matrix, kIdentity, sizeof(kIdentity)) == 0;
  // Tiling patterns know their paint type; shading patterns have none.
  std::int32_t type = pattern.PaintType == 2 ? ptUnColored : (pattern.PaintType == 1 ? ptColored : ptShadingPattern);
  std::int32_t handle = -1;
  // The steps the pattern tiles with, as its file gives them: a pattern
  // of the document without steps of its own tiles with its cell size.
  double steps[2] = {pattern.XStep, pattern.YStep};
  if (const auto* own = EngineObjects ? dynamic_cast<const CPDFPattern*>(pattern.Resource) : nullptr) {
    // The document's pattern: its handle and kind.
    handle = own->Handle();
    // Replaces the type derived from the paint type, and has to do so before the steps are judged
    // by it.
    type = own->Kind();
  }
  // One nonzero step is enough to report both. Shading patterns, and tilings with two zero steps,
  // get null pointers.
  const bool hasSteps = type != ptShadingPattern && (steps[0] != 0 || steps[1] != 0);
  const std::int32_t answer =
      m_Ops.BeginPattern(UserData, fill ? 1 : 0, handle, type, pattern.BBox, identity ? nullptr : pattern.Matrix,
                         hasSteps ? &steps[0] : nullptr, hasSteps ? &steps[1] : nullptr);
  // Pushed before the early return, so that one entry waits for EndPattern whatever the caller
  // answered.
  m_PatternSaved.push_back(answer == 0);
  if (answer != 0) return answer;
  // Goes through this class's own save, so the caller also gets a SaveGraphicState event after
  // BeginPattern.
  return SaveGraphicState();
}

std::int32_t CParsePage::EndPattern(const void* token) {
  Template = token;
  if (m_Ops.EndPattern) m_Ops.EndPattern(UserData);
  // A pattern whose Begin entry stopped the run saved no state.
  const bool saved = !m_PatternSaved.empty() && m_PatternSaved.back();
  if (!m_PatternSaved.empty()) m_PatternSaved.pop_back();
  if (!saved) return 0;
  // Only there to receive the restored font, which is not needed here.
  DRV_FONT::IFont* font = nullptr;
  return RestoreGraphicState(font);
}

// Hidden layers are reported too, with a flag, so that the caller can decide what to do with their
// content.
std::int32_t CParsePage::BeginLayer(const char*, const void* layer, bool hidden) {
  return m_Ops.BeginLayer ? m_Ops.BeginLayer(UserData, layer, hidden ? 1 : 0) : 0;
}

void CParsePage::EndLayer(std::int32_t, bool hidden) {
  if (m_Ops.EndLayer) m_Ops.EndLayer(UserData, nullptr, hidden ? 1 : 0);
}

} // namespace Tarvoni
