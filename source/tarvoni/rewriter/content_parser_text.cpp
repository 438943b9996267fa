// Text handlers of the content parser: text objects, text state,
// positioning folded into the text matrix, and the showing operators that
// record one ShowText operation each with the position of the text.
#include <cmath>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/imported/vertical_writing.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

float CPDFContentParser::FontScale() const noexcept { return m_GState.FontSize * 0.001f; }

void CPDFContentParser::OpBT() {
  // cursor after "BT" and its white space
  if (m_End - m_Cur >= 2 && m_Cur[0] == 'E' && m_Cur[1] == 'T' && (m_Cur + 2 >= m_End || IsDelimiter(m_Cur[2]))) {
    m_Cur += 2;
    SkipSpaces();
    return EmptyOperands();
  }
  // A text object cannot nest: a BT inside one ends it first, so that the
  // written objects stay balanced.
  if (Flags & pfInText) m_List.AddOp(okEndText);
  for (int i = 0; i < 6; ++i) m_TextMatrix[i] = (i == 0 || i == 3) ? 1.0 : 0.0;
  Flags |= pfInText;
  m_GState.AdvX = m_GState.AdvY = m_GState.TextX = m_GState.TextY = 0;
  m_List.AddOp(okBeginText);
  EmptyOperands();
}

void CPDFContentParser::NextLine() {
  m_GState.TextY -= m_GState.Leading;
  m_GState.AdvX = m_GState.AdvY = 0;
}

void CPDFContentParser::OpT() {
  ++m_Cur;
  const std::uint8_t second = PeekContinued();
  if (second == '*') {
    ++m_Cur;
    SkipSpaces();
    return NextLine();
  }
  switch (second) {
    case 'D': case 'J': case 'L': case 'c': case 'd': case 'f': case 'j': case 'm': case 'r': case 's': case 'w':
    case 'z':
      ++m_Cur;
      if (!NextIsDelimiterOrEnd()) break;
      SkipSpaces();
      return OpTextState(second);
    default: break;
  }
  Report(__LINE__, "Unknown operator!");
  m_Name.clear(), m_Name2.clear();
  m_OperandCount = 0;
  SkipName();
  SkipSpaces();
}

void CPDFContentParser::OpTextState(std::uint8_t second) {
  switch (second) {
    case 'c':
      if (CheckOperandCount(1) && CheckRange(m_Operands[0], -32767, 32767)) {
        m_GState.CharSpacing = m_Operands[0];
        m_GState.Inherited &= ~pfCharSpacing;
        Flags &= ~pfCharSpacing;
        AddFloatOp(okSetCharSpacing, m_Operands[0]);
      }
      return EmptyOperands();
    case 'w':
      if (CheckOperandCount(1) && CheckRange(m_Operands[0], -32767, 32767) &&
          Takes(m_Operands[0] != m_GState.WordSpacing, pfWordSpacing))
        m_GState.WordSpacing = m_Operands[0], Flags |= pfWordSpacing;
      return EmptyOperands();
    case 'z':
      if (CheckOperandCount(1) && Takes(m_Operands[0] != m_GState.HorzScaling, pfHorzScaling))
        m_GState.HorzScaling = m_Operands[0], Flags |= pfHorzScaling;
      return EmptyOperands();
    case 'L':
      if (CheckOperandCount(1)) m_GState.Leading = m_Operands[0];
      return EmptyOperands();
    case 's':
      if (CheckOperandCount(1)) m_GState.Rise = m_Operands[0];
      return EmptyOperands();
    case 'r': {
      int mode = 0;
      if (CheckOperandCount(1) && CheckIntRange(m_Operands[0], 0, 7, mode) &&
          Takes(mode != m_GState.TextMode(), pfTextRender))
        m_GState.SetStyleByte(3, static_cast<std::uint32_t>(mode)), Flags |= pfTextRender;
      return EmptyOperands();
    }
    case 'f': return OpTf();
    case 'm': return OpTm();
    case 'd': return OpTd(false);
    case 'D': return OpTd(true);
    case 'j': return OpTj();
    case 'J': return OpTJ();
    default: return EmptyOperands();
  }
}

void CPDFContentParser::OpTf() {
  if (!CheckName()) return;
  if (!CheckOperandCount(1)) {
    m_Name.clear();
    return EmptyOperands();
  }
  const std::string name(m_Name.begin(), m_Name.end());
  const float size = m_Operands[0];
  m_Name.clear(), m_Name2.clear();
  EmptyOperands();
  DRV_FONT::IFont* font = m_Resources ? m_Resources->Font(name.c_str()) : nullptr;
  if (!font) {
    Report(__LINE__, "Font resource not found!");
    DiscardOperands();
    return;
  }
  if (!Takes(font != m_GState.Font || size != m_GState.FontSize, pfFont)) return;
  Flags |= pfFont;
  m_GState.Font = font;
  m_GState.FontSize = size;
  m_GState.FontName = m_List.CopyString(name.data(), name.size());
  font->SetFontSize(size);
}

void CPDFContentParser::OpTm() {
  if (!CheckOperandCount(6)) return EmptyOperands();
  if (!(Flags & pfInText)) {
    Note(__LINE__, "The Tm operator must not occur outside a text object!");
  } else {
    for (int i = 0; i < 6; ++i) m_TextMatrix[i] = m_Operands[i];
    double* t = m_TextMatrix;
    if (t[0] < -32767 || t[1] > 32767 || t[2] < -32767 || t[3] > 32767) {
      Report(__LINE__, "Text matrix is out of range!");
      t[0] = 1, t[1] = 0, t[2] = 0, t[3] = 1;
    } else if (t[0] == 0 && t[2] == 0 && t[3] == 0) {
      Report(__LINE__, "Invalid text tranformation matrix");
      t[0] = 0.00001, t[1] = 0, t[2] = 0, t[3] = 0.00001;
    }
  }
  m_GState.AdvX = m_GState.AdvY = m_GState.TextX = m_GState.TextY = 0;
  EmptyOperands();
}

void CPDFContentParser::OpTd(bool setLeading) {
  if (!CheckOperandCount(2)) return EmptyOperands();
  if (!(Flags & pfInText)) {
    Note(__LINE__, setLeading ? "The TD operator must not occur outside a text object!"
                              : "The Td operator must not occur outside a text object!");
    return EmptyOperands();
  }
  if (setLeading) m_GState.Leading = -m_Operands[1];
  m_GState.AdvX = m_GState.AdvY = 0;
  m_GState.TextX += m_Operands[0];
  m_GState.TextY += m_Operands[1];
  EmptyOperands();
}

void CPDFContentParser::AddShowText() {
  DRV_FONT::IFont* font = m_GState.Font;
  // TJ numbers are thousandths of text space, scaled like the glyphs by
  // the font size and the horizontal scaling.
  // In vertical writing the text moves down by the advance, and a TJ
  // number moves it further down; horizontal scaling does not apply.
  const bool vertical = WritesVertically(font);
  const float adjustScale = vertical ? FontScale() : FontScale() * m_GState.HorzScaling * 0.01f;
  float total = 0.0f;
  for (GlyphRun* r = m_RunsHead; r; r = r->Next) total += vertical ? r->Width + r->Adjust * adjustScale
                                                                   : r->Width - r->Adjust * adjustScale;
  if (m_Visible || !(m_Options & kRemoveOptionalContent)) {
    ExpandType3Text();
    auto* rec = static_cast<ShowTextRecord*>(m_List.AddOp(okShowText));
    const double x = m_GState.TextX + m_GState.AdvX;
    const double y = m_GState.TextY + m_GState.AdvY + m_GState.Rise;
    const double* t = m_TextMatrix;
    rec->TextFont = font;
    rec->TextPos[0] = static_cast<float>(t[0]);
    rec->TextPos[1] = static_cast<float>(t[1]);
    rec->TextPos[2] = static_cast<float>(t[2]);
    rec->TextPos[3] = static_cast<float>(t[3]);
    rec->TextPos[4] = static_cast<float>(x * t[0] + y * t[2] + t[4]);
    rec->TextPos[5] = static_cast<float>(x * t[1] + y * t[3] + t[5]);
    rec->Runs = m_RunsHead;
    rec->Total = total;
  }
  if (vertical) m_GState.AdvY -= total;
  else m_GState.AdvX += total;
}

// Every Type 3 font shown has its glyph procedures queued, also one
// without a /Differences table: its codes name glyphs through the base
// encoding all the same, and a glyph procedure left out would keep its own
// colours (RGB, say) when the content around it is converted to another
// family, leaving the converted document with colours outside it.
void CPDFContentParser::ExpandType3Text() {
  auto* font = dynamic_cast<CPDFType3*>(m_GState.Font);
  if (!font) return;
  TType3Use* use = nullptr;
  for (TType3Use& known : m_Type3Glyphs)
    if (known.Font == font) use = &known;
  if (!use) {
    m_Type3Glyphs.emplace_back();
    use = &m_Type3Glyphs.back();
    use->Font = font;
  }
  for (const GlyphRun* r = m_RunsHead; r; r = r->Next) {
    for (std::int32_t i = 0; i < r->Len; ++i) {
      const std::uint8_t code = r->Bytes[i];
      if (use->Codes.test(code)) continue;
      // Reported each time it is shown, not repaired: the text stays as it is.
      if (!font->FindCharProc(code)) {
        Note(__LINE__, "Missing Type3 charproc stream!");
      } else if (!font->CharProcOf(code)) {
        // A glyph name whose procedure is no stream draws nothing.
        Note(__LINE__, "Missing charproc stream!", false);
      } else {
        use->Codes.set(code);
      }
    }
  }
}

void CPDFContentParser::ShowRuns() {
  if (!m_GState.Font) {
    Note(__LINE__, "A font must be set before text can be drawn!");
    return;
  }
  FlushTextState();
  switch (m_GState.TextMode()) {
    case 0: case 4: FlushFillState(); break;
    case 1: case 5: FlushStrokeState(); break;
    case 2: case 6: FlushFillState(), FlushStrokeState(); break;
    default: break;
  }
  AddShowText();
  Flags |= pfTextDrawn;
}

void CPDFContentParser::OpTj() {
  if (Flags & pfArrayClosed) {
    // The operator shows the strings all the same: nothing is repaired.
    Note(__LINE__, "A string array must be drawn with the TJ operator!");
    Flags &= ~pfArrayClosed;
  }
  EmptyOperands();
  if (m_RunsHead) ShowRuns();
  m_RunsHead = m_RunsTail = nullptr;
}

void CPDFContentParser::OpTJ() {
  if (!(Flags & pfArrayClosed)) Note(__LINE__, "The TJ operator requires a string array as input!");
  Flags &= ~pfArrayClosed;
  if (!m_RunsHead && m_OperandCount) {
    // The numbers move the text as they do between strings: a positive one
    // moves it back, so [-250] with a 10-point font moves it 2.5 forward.
    float sum = 0;
    for (int i = 0; i < m_OperandCount; ++i) sum += m_Operands[i];
    // As in AddShowText: horizontal scaling applies to rows only.
    const bool vertical = WritesVertically(m_GState.Font);
    const float scale = !m_GState.Font ? 0.01f : vertical ? FontScale() : FontScale() * m_GState.HorzScaling * 0.01f;
    if (vertical) m_GState.AdvY -= sum * scale;
    else m_GState.AdvX -= sum * scale;
  } else if (m_RunsHead) {
    ShowRuns();
  }
  EmptyOperands();
  m_RunsHead = m_RunsTail = nullptr;
}

void CPDFContentParser::OpDoubleQuote() {
  ++m_Cur;
  SkipSpaces();
  // The string follows the numbers; it is read before the operator byte.
  if (m_OperandCount < 2) {
    Report(__LINE__, "Number of parameters do not match with operator!");
    m_RunsHead = m_RunsTail = nullptr;
    return EmptyOperands();
  }
  // Each spacing out of range is reported as by Tw and Tc and ignored alone.
  const float wordSpacing = m_Operands[0], charSpacing = m_Operands[1];
  if (CheckRange(wordSpacing, -32767, 32767) && Takes(wordSpacing != m_GState.WordSpacing, pfWordSpacing))
    m_GState.WordSpacing = wordSpacing, Flags |= pfWordSpacing;
  if (CheckRange(charSpacing, -32767, 32767) && Takes(charSpacing != m_GState.CharSpacing, pfCharSpacing))
    m_GState.CharSpacing = charSpacing, Flags |= pfCharSpacing;
  // The string was measured when it was read, before the operator set its
  // spacing: the text shown is as wide as the new spacing makes it.
  for (GlyphRun* r = m_RunsHead; r; r = r->Next) MeasureRun(*r);
  NextLine();
  OpTj();
}

} // namespace Tarvoni
