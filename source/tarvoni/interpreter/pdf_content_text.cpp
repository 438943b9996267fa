// Text operators of the content interpreter: text state, font selection,
// string operands with their TJ adjustments, text showing and the glyph
// procedures of Type 3 fonts.
#include <cmath>
#include <cstring>

#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

// With size 12 and scaling 100 the factor is 0.012, so a TJ number of -250 becomes an Advance of
// -3.
float CPDFParser::AdjustmentFactor() const {
  // A TJ number is in thousandths of text space: scaled by the font size
  // and the horizontal scaling.
  DRV_FONT::IFont* font = m_Receiver.GetFont();
  if (!font) return 1.0f;
  return m_Receiver.GetFontSize() * 0.001f * m_Receiver.GetTextScale() * 0.01f;
}

// Decodes the strings at the cursor into m_Strings and leaves their records in m_Records for
// ShowText. Outside an array one string is read. The array [-250 (A) 120 (B) 50] gives A with the
// advance of -250, B with that of 120, and a last record that has only the advance of 50.
std::int32_t CPDFParser::ReadStringOperand() {
  if (!(Flags & pfInText) || !m_Receiver.GetFont()) {
    if (!m_Receiver.IgnoreErrors()) return kErrUndefinedOperator;
  }
  // The buffer is reused, which would leave the Text pointers of earlier records stale, so both
  // are emptied together.
  m_Strings.Truncate(0);
  m_Records.clear();
  m_LastStringOffset = CursorOffset();
  // The buffer may move while strings are appended: records keep offsets
  // until all strings are read.
  std::vector<std::uint32_t> offsets;
  auto readOne = [&](float advance, bool always) -> std::int32_t {
    const std::uint32_t before = m_Strings.GetSize();
    std::uint32_t consumed = 0;
    const std::int32_t n = m_Strings.ReadString(m_Cur, m_End, consumed);
    if (n < 0) return n;
    m_Cur += consumed;
    // consumed ends at the closing delimiter, which is stepped over here.
    if (m_Cur < m_End) ++m_Cur;
    SkipSpace();
    // An empty string in an array still gets a record, because it carries the adjustment written
    // before it. A lone empty string leaves none.
    if (n > 0 || always) {
      TTextRecord record;
      record.Advance = advance;
      record.Length = static_cast<std::uint32_t>(n);
      m_Records.push_back(record);
      offsets.push_back(before);
    }
    return 0;
  };
  if (Flags & pfInArray) {
    const float factor = AdjustmentFactor();
    float sum = 0.0f;
    // Numbers written before the first string are already on the operand stack, and taking them
    // here empties it.
    for (std::uint32_t i = 0; i < m_Count; ++i) sum += static_cast<float>(m_Stack[i]);
    m_Count = 0;
    // A doubled < opens a dictionary, not a hexadecimal string.
    while (m_Cur < m_End && (*m_Cur == '(' || (*m_Cur == '<' && !(m_Cur + 1 < m_End && m_Cur[1] == '<')))) {
      const std::int32_t rc = readOne(factor * sum, true);
      if (rc < 0) return rc;
      sum = 0.0f;
      // Several numbers in a row add up: -100 -50 before a string counts as -150.
      while (m_Cur < m_End && ((*m_Cur >= '0' && *m_Cur <= '9') || *m_Cur == '-' || *m_Cur == '+' || *m_Cur == '.')) {
        double v = 0;
        if (ReadNumber(v)) sum += static_cast<float>(v);
        SkipSpace();
      }
    }
    if (sum != 0.0f) {
      TTextRecord record;
      record.Advance = factor * sum;
      m_Records.push_back(record);
      // The placeholder offset keeps offsets and m_Records in step for the loop that sets the
      // pointers.
      offsets.push_back(0);
    }
  } else {
    const std::int32_t rc = readOne(0.0f, false);
    if (rc < 0) return rc;
  }
  const std::uint8_t* base = m_Strings.Data();
  for (std::size_t i = 0; i < m_Records.size(); ++i)
    m_Records[i].Text = (m_Records[i].Length && base) ? base + offsets[i] : nullptr;
  return 0;
}

// Shows the records that ReadStringOperand left, for Tj, TJ and the quote operators. If Tolerate
// returns nonzero for a mismatch of operator and operand, the operator ends there and nothing is
// shown.
std::int32_t CPDFParser::ShowText(bool tj) {
  if (!tj && (Flags & pfArrayClosed)) {
    const std::int32_t rc = Tolerate(__LINE__, "String arrays require the TJ operator!", true, kErrUndefinedOperator);
    if (rc) return rc;
  } else if (tj && !(Flags & pfArrayClosed)) {
    const std::int32_t rc =
        Tolerate(__LINE__, "The TJ operator requires a string array as input!", true, kErrUndefinedOperator);
    if (rc) return rc;
  }
  if (tj) Flags &= ~pfArrayClosed;
  DRV_FONT::IFont* font = m_Receiver.GetFont();
  if (!font) {
    m_Strings.Truncate(0);
    m_Records.clear();
    m_Count = 0;
    m_Receiver.ShowTextWithoutFont();
    return m_Receiver.IgnoreErrors() ? 0 : kErrUndefinedOperator;
  }
  // An array of numbers alone, such as [-500] TJ, has no records yet. Its sum becomes one record
  // without text, an advance of -6 at size 12 and scaling 100. This must happen before m_Count is
  // reset.
  if (tj && m_Records.empty() && m_Count > 0) {
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < m_Count; ++i) sum += static_cast<float>(m_Stack[i]);
    TTextRecord record;
    record.Advance = AdjustmentFactor() * sum;
    m_Records.push_back(record);
  }
  m_Count = 0;
  std::int32_t rc = 0;
  // Hidden content uses up its operands all the same, but neither paints nor advances here.
  if (m_Visible) {
    if (font->GetFontType() == DRV_FONT::ftType3 && m_Receiver.RunType3Glyphs()) {
      if (m_Receiver.GetTextDrawMode() != 3) rc = RunType3Glyphs();
    } else {
      rc = m_Receiver.ShowText(m_Records);
    }
  }
  m_Records.clear();
  return rc;
}

// For the double quote, operands 2 and 1 set word spacing 2 and character spacing 1 before the
// line move, so they already apply to this string. The string itself is not in m_Count, as its
// bytes are held in m_Strings.
std::int32_t CPDFParser::OpQuote(bool doubleQuote) {
  ++m_Cur;
  SkipSpace();
  if (doubleQuote) {
    if (m_Count != 2) return kErrOperandCount;
    std::int32_t rc = m_Receiver.SetWordSpacing(static_cast<float>(m_Stack[0]));
    if (rc < 0) return rc;
    rc = m_Receiver.SetCharSpacing(static_cast<float>(m_Stack[1]));
    if (rc < 0) return rc;
    m_Count = 0;
  }
  m_Receiver.MoveToNextLine();
  return ShowText(false);
}

std::int32_t CPDFParser::SelectFont() {
  if (m_Count != 1 || m_Name1.empty()) return kErrUndefinedOperator;
  const float size = static_cast<float>(m_Stack[0]);
  DRV_FONT::IFont* font = m_Resources ? m_Resources->Font(m_Name1.c_str()) : nullptr;
  // The operands are taken before the lookup result is tested, so a missing font leaves none
  // behind for the next operator.
  m_Count = 0;
  m_Name1.clear();
  if (!font) {
    const std::int32_t rc = Tolerate(__LINE__, "Missing font resource!", true, kErrMissingFont);
    if (rc) return rc;
    // Helvetica stands in: the text set in that font is still shown and
    // read. The receiver owns it, since its states (and a renderer's)
    // may hold it after this run, and every nested run, has ended.
    const std::int32_t loaded = m_Receiver.FallbackFont(font);
    if (loaded < 0) return loaded;
  }
  m_Font = font;
  font->SetFontSize(size);
  m_Receiver.SetFont(font, size);
  return 0;
}

// Runs the operators that begin with T, with the cursor on that letter. The branches step over
// both bytes before they call ShowText or SelectFont, which do not move the cursor themselves.
std::int32_t CPDFParser::OpT() {
  if (m_Cur + 1 >= m_End) return kErrUndefinedOperator;
  const std::uint8_t op = m_Cur[1];
  auto one = [&]() -> bool { return m_Count == 1; };
  std::int32_t rc = 0;
  switch (op) {
    case '*':
      m_Cur += 2;
      SkipSpace();
      m_Count = 0;
      m_Receiver.MoveToNextLine();
      return 0;
    case 'D': case 'd': {
      m_Cur += 2;
      SkipSpace();
      // Outside a text object the move is dropped with a log entry and the run goes on, whereas Tm
      // returns an error there.
      if (!(Flags & pfInText)) {
        m_Count = 0;
        Log(__LINE__, op == 'D' ? "The TD operator must not occur outside a text object!"
                                : "The Td operator must not occur outside a text object!", true);
        return 0;
      }
      if (m_Count != 2) return kErrUndefinedOperator;
      // Resetting the count leaves the values in m_Stack, so they can still be read below: 0 -14
      // TD sets a leading of 14 and then moves by (0, -14).
      m_Count = 0;
      if (op == 'D') m_Receiver.SetLeading(static_cast<float>(-m_Stack[1]));
      m_Receiver.MoveTextPos(m_Stack[0], m_Stack[1]);
      return 0;
    }
    case 'J': case 'j':
      m_Cur += 2;
      SkipSpace();
      return ShowText(op == 'J');
    case 'f':
      m_Cur += 2;
      SkipSpace();
      return SelectFont();
    case 'm': {
      if (m_Count != 6 || !(Flags & pfInText)) return kErrUndefinedOperator;
      m_Cur += 2;
      SkipSpace();
      m_Count = 0;
      double m[6];
      std::memcpy(m, m_Stack, sizeof(m));
      rc = m_Receiver.SetTextMatrix(m);
      if (rc < 0) return rc;
      m_Receiver.SetTextPos(0, 0);
      return 0;
    }
    case 'c': case 'w': case 'z': case 'L': case 's': case 'r': {
      if (!one()) return kErrUndefinedOperator;
      const double v = m_Stack[0];
      // The range is tested before the fraction is cut off: 3.9 becomes mode 3, while 7.5 and -0.5
      // are refused.
      if (op == 'r' && (v < 0 || v > 7 || static_cast<std::int32_t>(v) < 0)) return kErrUndefinedOperator;
      m_Cur += 2;
      SkipSpace();
      m_Count = 0;
      const float f = static_cast<float>(v);
      switch (op) {
        case 'c': rc = m_Receiver.SetCharSpacing(f); break;
        case 'w': rc = m_Receiver.SetWordSpacing(f); break;
        case 'z': m_Receiver.SetTextScale(f); break;
        case 'L': m_Receiver.SetLeading(f); break;
        case 's': m_Receiver.SetTextRise(f); break;
        default: m_Receiver.SetTextDrawMode(static_cast<std::int32_t>(v)); break;
      }
      return rc;
    }
    default:
      m_Count = 0;
      ClearNames();
      rc = Tolerate(__LINE__, "Undefined operator!", true, kErrUndefinedOperator);
      // The cursor moves on even when the error is tolerated, otherwise the same two bytes would
      // be read again.
      m_Cur += 2;
      SkipSpace();
      return rc;
  }
}

// Runs the glyph procedure of each byte code as nested content between a save and a restore of the
// graphics state. The widths add up in x, and the receiver's text position is advanced once, at
// the end.
std::int32_t CPDFParser::RunType3Glyphs() {
  DRV_FONT::IFont* font = m_Receiver.GetFont();
  if (!font || !m_Resources) return 0;
  double savedMatrix[6];
  std::memcpy(savedMatrix, m_Receiver.GetTextMatrix(), sizeof(savedMatrix));
  double textToPage[6];
  std::memcpy(textToPage, m_Receiver.GetTextToPageMatrix(), sizeof(textToPage));
  const double size = m_Receiver.GetFontSize();
  const double hScale = m_Receiver.GetTextScale() * 0.01;
  const double charSpacing = m_Receiver.GetCharSpacing();
  const double wordSpacing = m_Receiver.GetWordSpacing();
  // x: the position along the line in unscaled text space.
  double x = 0.0;
  for (const TTextRecord& r : m_Records) {
    // Advance already includes the horizontal scaling from AdjustmentFactor. A negative one moves
    // forward: from x = 10, an Advance of -3 leads to 13.
    x -= r.Advance;
    for (std::uint32_t i = 0; r.Text && i < r.Length; ++i) {
      const std::uint8_t code = r.Text[i];
      TNestedContent proc;
      const bool found = m_Resources->GlyphProcedure(font, code, proc);
      if (found || proc.Identity) {
        // Glyph space: the font matrix scaled by the size (x also by the
        // horizontal scaling), moved to the glyph's origin on the line.
        const double* fm = proc.Matrix;
        const double scaled[6] = {fm[0] * size * hScale, fm[1] * size, fm[2] * size * hScale, fm[3] * size,
                                  fm[4] * size * hScale, fm[5] * size};
        double moved[6] = {1, 0, 0, 1, x, 0};
        double local[6], glyph[6];
        // Scaling comes before the move; in the other order x would be scaled too.
        MultiplyMatrix(scaled, moved, local);
        MultiplyMatrix(local, textToPage, glyph);
        std::int32_t rc = m_Receiver.SaveGraphicState();
        if (rc < 0) return rc;
        m_Receiver.SetMatrix(glyph);
        if (found) {
          rc = RunNested(proc);
          if (rc < 0) return rc;
        } else {
          Log(__LINE__, "Missing charproc stream!", false);
        }
        DRV_FONT::IFont* restored = nullptr;
        rc = m_Receiver.RestoreGraphicState(restored);
        if (rc < 0 && rc != -1) return rc;
      }
      // Every code advances by its width, also one without a glyph: the
      // font's /Widths place the codes that follow, as readers of PDF
      // place them.
      double width = 0;
      std::vector<std::uint16_t> units;
      bool complete = false;
      // The size is set for every code, since a nested run may have changed it through SelectFont.
      font->SetFontSize(size);
      // Scaling is passed as 100 and applied on the next line, so it counts once, for the spacings
      // too.
      font->MeasureText(&code, 1, width, units, complete, charSpacing, code == 32 ? wordSpacing : 0.0, 100.0);
      x += width * hScale;
    }
  }
  m_Receiver.SetTextMatrixRaw(savedMatrix);
  m_Receiver.AdvanceText(static_cast<float>(x));
  return 0;
}

} // namespace Tarvoni
