/*
 * Keeps the graphics state while content is interpreted and mirrors it into the attached caller's
 * record, if there is one. Setters update both sides; a state restore copies the saved values back
 * out. ShowText then places the text, hands over changed colours and measures each string into
 * Unicode records. The records point into buffers of the receiver, which the next text operator
 * clears.
 */
#include "tarvoni/interpreter/text/pdf_parse_text.h"

#include <cstring>
#include <new>

#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

void CParseText::ResetTextOutput() {
  m_Unicode.clear();
  m_RawRecords.clear();
  if (!m_Records.empty()) {
    m_Records.clear();
    if (Stack) Stack->TextWidth = 0.0f;
  }
}

std::int32_t CParseText::BeginPattern(const TNestedContent& pattern, bool) {
  Template = pattern.Identity;
  return 1;
}

std::int32_t CParseText::BeginTemplate(const TNestedContent& form) {
  Template = form.Identity;
  // Forms are compared by identity, so one drawn repeatedly is listed once, at its first position.
  const bool known = std::any_of(Forms.begin(), Forms.end(),
                                 [&](const TNestedContent& f) { return f.Identity == form.Identity; });
  if (!known) Forms.push_back(form);
  return 1;
}

std::int32_t CParseText::MulMatrix(const double* m) {
  // The base class goes first so that the matrix copied to the record already contains the new
  // factor.
  CBaseAdaptor::MulMatrix(m);
  if (Stack) std::memcpy(Stack->ctm, GState.CTM, sizeof(Stack->ctm));
  return 0;
}

void CParseText::FontFacts() {
  DRV_FONT::IFont* font = GState.Font;
  if (!Stack || !font) return;
  // The size is set on the font object itself, so it is set again before each measurement.
  font->SetFontSize(GState.FontSize);
  // Fonts of opened files learn their space width when first measured.
  if (font->GetSpaceWidth(GState.FontSize) == 0.0) font->InitSpaceWidth();
  Stack->SpaceWidth = static_cast<float>(font->GetSpaceWidth(GState.FontSize));
  Stack->CIDFont = font->GetFontType() == DRV_FONT::ftType0;
  Stack->Embedded = font->HasFontFile();
  Stack->FontFlags = font->GetDescriptorFlags();
}

std::int32_t CParseText::RestoreGraphicState(DRV_FONT::IFont*& font) {
  const std::int32_t rc = CBaseAdaptor::RestoreGraphicState(font);
  // The restored state replaces values the setters had mirrored, so they are copied out afresh;
  // after an error the record stays as it was.
  if (rc < 0 || !Stack) return rc;
  Stack->CharSP = GState.CharSpacing;
  Stack->DrawMode = GState.TextDrawMode;
  Stack->FontSize = GState.FontSize;
  Stack->HScale = GState.TextScale;
  Stack->Font = GState.Font;
  Stack->Leading = GState.Leading;
  Stack->LineWidth = GState.LineWidth;
  Stack->WordSP = GState.WordSpacing;
  FontFacts();
  std::memcpy(Stack->ctm, GState.CTM, sizeof(Stack->ctm));
  return rc;
}

std::int32_t CParseText::SetCharSpacing(float v) {
  GState.CharSpacing = v;
  if (Stack) Stack->CharSP = v;
  return 0;
}

std::int32_t CParseText::SetWordSpacing(float v) {
  GState.WordSpacing = v;
  if (Stack) Stack->WordSP = v;
  return 0;
}

void CParseText::SetTextScale(float v) {
  GState.TextScale = v;
  if (Stack) Stack->HScale = v;
}

void CParseText::SetLeading(float v) {
  GState.Leading = v;
  if (Stack) Stack->Leading = v;
}

void CParseText::SetLineWidth(double w) {
  GState.LineWidth = w;
  if (Stack) Stack->LineWidth = w;
}

void CParseText::SetTextDrawMode(std::int32_t v) {
  GState.TextDrawMode = v;
  if (Stack) Stack->DrawMode = v;
}

std::int32_t CParseText::SetExtGState(const TContentExtGState& gs) {
  // 0x7FFFFFFF marks an absent entry and leaves the current value alone.
  if (gs.LineCap != 0x7FFFFFFF) GState.LineCap = gs.LineCap;
  if (gs.LineJoin != 0x7FFFFFFF) GState.LineJoin = gs.LineJoin;
  // -1 and below mean not set; a width between -1 and 0 is kept as the w
  // operator keeps it.
  if (gs.LineWidth > -1.0f) SetLineWidth(gs.LineWidth);
  if (gs.MiterLimit > 0.0f) GState.MiterLimit = gs.MiterLimit;
  if (gs.Font) SetFont(gs.Font, gs.FontSize);
  return 0;
}

void CParseText::SetFont(DRV_FONT::IFont* font, float size) {
  GState.FontSize = size;
  if (Stack) Stack->FontSize = size;
  // A null font changes the size only; the previous font stays in force.
  if (font) {
    GState.Font = font;
    if (Stack) Stack->Font = font;
  }
  FontFacts();
}

void CParseText::TransferColors() {
  if (!Stack) return;
  // A colour is converted only after it changed, and the flag is cleared only here, so changes
  // made while no record is attached are still delivered later. Patterns have no single colour and
  // give 0.
  auto transfer = [&](const TColorValue& color, bool& changed, std::int32_t& cs, std::uint32_t& packed) {
    if (!changed) return;
    const std::int32_t model = Stack->ConvColors ? Stack->DestSpace : color.GetDeviceFamily();
    cs = model;
    packed = color.Kind == esPattern ? 0u : color.ToDevice(model);
    changed = false;
  };
  transfer(GState.FillColor, FillChanged, Stack->FillCS, Stack->FillColor);
  transfer(GState.StrokeColor, StrokeChanged, Stack->StrokeCS, Stack->StrokeColor);
}

std::int32_t CParseText::ShowText(const std::vector<TTextRecord>& records) {
  // The text position goes through the text matrix to give the new origin. With x0 = 120, y0 = 53
  // and the matrix 2 0 0 2 10 10, the origin is 250, 116.
  double x0 = GState.LineStartX + GState.TextAdvanceX;
  const double y0 = GState.LineStartY + GState.TextAdvanceY + GState.TextRise;
  const double* t = TextMatrix;
  TextToPage[0] = t[0], TextToPage[1] = t[1], TextToPage[2] = t[2], TextToPage[3] = t[3];
  TextToPage[4] = x0 * t[0] + y0 * t[2] + t[4];
  TextToPage[5] = x0 * t[1] + y0 * t[3] + t[5];
  if (Stack) std::memcpy(Stack->tm, TextToPage, sizeof(Stack->tm));
  TransferColors();
  m_Records.clear();
  m_RawRecords.clear();
  m_Unicode.clear();
  if (records.empty()) return -1;
  DRV_FONT::IFont* font = GState.Font;
  float textWidth = 0.0f;
  try {
    std::vector<std::size_t> starts;
    for (const TTextRecord& r : records) {
      const std::size_t start = m_Unicode.size();
      double width = 0.0;
      if (font && r.Text && r.Length) {
        bool complete = false;
        font->SetFontSize(GState.FontSize);
        const std::int32_t rc = font->MeasureText(r.Text, r.Length, width, m_Unicode, complete, GState.CharSpacing,
                                                  GState.WordSpacing, GState.TextScale);
        // Every code keeps its place in the text, a U+0000 too: the
        // records carry their lengths.
        if (rc < 0) return rc;
      }
      // A string without font or bytes still gets a record, with length and width 0, so Unicode
      // and raw records keep matching indexes.
      TTextRecordW w;
      w.Advance = r.Advance;
      w.Length = static_cast<std::uint32_t>(m_Unicode.size() - start);
      w.Width = static_cast<float>(width);
      m_Records.push_back(w);
      starts.push_back(start);
      // The adjustment is subtracted, so a negative one widens the gap: widths 10 and 5 with
      // adjustments 0 and -2 add up to 17.
      textWidth -= r.Advance;
      textWidth += static_cast<float>(width);
      x0 += width - r.Advance;
    }
    // Pointers are set only now because the Unicode buffer may move while it grows; until then the
    // start offsets stand in for them.
    for (std::size_t i = 0; i < m_Records.size(); ++i)
      m_Records[i].Text = m_Records[i].Length ? m_Unicode.data() + starts[i] : nullptr;
    // The interpreter empties its own records once the operator is shown.
    m_RawRecords = records;
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  if (Stack) Stack->TextWidth = textWidth;
  // Stored relative to the line start, so the next operator on this line continues where this text
  // ended.
  GState.TextAdvanceX = x0 - GState.LineStartX;
  return -1;
}

} // namespace Tarvoni
