// Path handlers of the content parser: construction operators collect a
// path, painting and clipping operators record it; the B operators; and the
// checks that close what the content leaves open.
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

void CPDFContentParser::AppendPath(std::uint8_t code, int floats) {
  m_PathOps.push_back(code);
  m_PathPoints.insert(m_PathPoints.end(), m_Operands, m_Operands + floats);
}

void CPDFContentParser::OpMoveTo() {
  ++m_Cur;
  if (!NextIsDelimiterOrEnd()) {
    --m_Cur;
    return SkipUnknownOperator();
  }
  SkipSpaces();
  if (!CheckOperandCount(2)) return EmptyOperands();
  m_CurrentPoint[0] = m_Operands[0], m_CurrentPoint[1] = m_Operands[1];
  Flags |= pfPathOpen | pfMovePending;
  EmptyOperands();
}

void CPDFContentParser::OpPathSegment(std::uint8_t code, int operands, int length) {
  m_Cur += length;
  if (code != pcCurve && !NextIsDelimiterOrEnd()) {
    m_Cur -= length;
    return SkipUnknownOperator();
  }
  SkipSpaces();
  if (!CheckOperandCount(operands)) return EmptyOperands();
  if (!(Flags & pfPathOpen)) return EmptyOperands();
  if (Flags & pfMovePending) {
    m_PathOps.push_back(pcMove);
    m_PathPoints.push_back(m_CurrentPoint[0]);
    m_PathPoints.push_back(m_CurrentPoint[1]);
    Flags &= ~pfMovePending;
  }
  AppendPath(code, operands);
  Flags &= ~pfSubpathClosed;
  EmptyOperands();
}

void CPDFContentParser::OpRect() {
  // cursor after "re"
  if (!NextIsDelimiterOrEnd()) {
    m_Cur -= 2;
    return SkipUnknownOperator();
  }
  SkipSpaces();
  if (!CheckOperandCount(4)) return EmptyOperands();
  AppendPath(pcRect, 4);
  Flags |= pfPathOpen | pfSubpathClosed;
  EmptyOperands();
}

void CPDFContentParser::Paint(std::int32_t paint) {
  EmptyOperands();
  if (!m_Visible && (m_Options & kRemoveOptionalContent)) {
    Flags &= ~pfSubpathClosed;
    m_PathPoints.clear(), m_PathOps.clear();
    return;
  }
  if (m_PathOps.empty()) return;
  if (paint == ptClose) {
    if (!(Flags & pfSubpathClosed)) {
      m_PathOps.push_back(pcClose);
      Flags |= pfSubpathClosed;
    }
    return;
  }
  FlushExtGState();
  switch (paint) {
    case ptFill: case ptFillEvenOdd: FlushFillState(); break;
    case ptStroke: case ptCloseStroke: FlushStrokeState(); break;
    case ptNoPaint: break;
    default: FlushStrokeState(), FlushFillState(); break;
  }
  auto* r = static_cast<PathRecord*>(m_List.AddOp(okPaintPath));
  r->Points = m_List.CopyArray(m_PathPoints.data(), m_PathPoints.size());
  r->Codes = m_List.CopyArray(m_PathOps.data(), m_PathOps.size());
  r->CodeCount = static_cast<std::int32_t>(m_PathOps.size());
  r->Paint = paint;
  Flags &= ~pfSubpathClosed;
  m_PathPoints.clear(), m_PathOps.clear();
}

void CPDFContentParser::OpPaintLetter(std::uint8_t letter) {
  ++m_Cur;
  bool star = false;
  if ((letter == 'f' || letter == 'b') && !AtEnd() && *m_Cur == '*') star = true, ++m_Cur;
  // No operator starts with these letters and goes on: "fx" or "F*" is
  // damage that ends the parse rather than a token to skip, since skipping
  // it would hand the path before it to the next painting operator.
  if (!NextIsDelimiterOrEnd()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  SkipSpaces();
  switch (letter) {
    case 'F': return Paint(ptFill);
    case 'f': return Paint(star ? ptFillEvenOdd : ptFill);
    case 'b': return Paint(star ? ptCloseFillStrokeEvenOdd : ptCloseFillStroke);
    case 'h': return Paint(ptClose);
    default: return Paint(ptNoPaint);
  }
}

void CPDFContentParser::OpClip() {
  ++m_Cur;
  std::int32_t evenOdd = 0;
  if (AtEnd()) {
    // W needs its painting operator: W that ends the content is damage; a
    // stream end before more content parts tokens like white space.
    if (!NextStream()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  } else {
    if (*m_Cur == '*') evenOdd = 1, ++m_Cur;
    if (!NextIsDelimiterOrEnd()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  }
  SkipSpacesAndComments();
  // The painting operator may be in the next stream, or split by its start.
  if (AtEnd()) NextStream();
  if (!AtEnd() && m_End - m_Cur <= 2) JoinSplitOperator();
  std::int32_t paint = ptNoPaint;
  if (!AtEnd()) {
    const std::uint8_t c = *m_Cur;
    const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : ' ';
    const bool star = next == '*';
    const std::uint8_t after = m_Cur + (star ? 2 : 1) < m_End ? m_Cur[star ? 2 : 1] : ' ';
    int length = 0;
    switch (c) {
      case 'B': paint = star ? ptFillStrokeEvenOdd : ptFillStroke; length = 1; break;
      case 'F': case 'f': paint = star ? ptFillEvenOdd : ptFill; length = 1; break;
      case 'S': paint = ptStroke; length = 1; break;
      case 'b': paint = star ? ptCloseFillStrokeEvenOdd : ptCloseFillStroke; length = 1; break;
      case 'h': case 'n': paint = ptNoPaint; length = 1; break;
      case 's': paint = ptCloseStroke; length = 1; break;
      default: break;
    }
    if (length) {
      // The token after a clip is its painting operator: a painting letter
      // that goes on ("W BT", "W sh", "W S*") leaves the clip without one
      // and is damage, not a clip taken alone.
      const bool starAllowed = c == 'B' || c == 'F' || c == 'f' || c == 'b';
      if ((star && !starAllowed) || !IsDelimiter(star ? after : next)) {
        throw DOCDRV::CDrvException(kErrUndefinedOperator);
      } else {
        m_Cur += star ? 2 : 1;
        SkipSpaces();
      }
    }
  }
  if (!AtEnd() && *m_Cur == 'Q' && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    Flags &= ~pfSubpathClosed;
    m_PathPoints.clear(), m_PathOps.clear();
    return EmptyOperands();
  }
  if (Flags & pfMovePending) {
    m_PathOps.push_back(pcMove);
    m_PathPoints.push_back(m_CurrentPoint[0]);
    m_PathPoints.push_back(m_CurrentPoint[1]);
    Flags &= ~pfMovePending;
  }
  EmptyOperands();
  if (m_PathOps.empty()) return;
  FlushExtGState();
  switch (paint) {
    case ptNoPaint: break;
    case ptFill: case ptFillEvenOdd: FlushFillState(); break;
    case ptStroke: case ptCloseStroke: FlushStrokeState(); break;
    default: FlushStrokeState(), FlushFillState(); break;
  }
  const bool hidden = !m_Visible && (m_Options & kRemoveOptionalContent);
  auto* r = static_cast<PathRecord*>(m_List.AddOp(okClipPaintPath));
  r->Points = m_List.CopyArray(m_PathPoints.data(), m_PathPoints.size());
  r->Codes = m_List.CopyArray(m_PathOps.data(), m_PathOps.size());
  r->CodeCount = static_cast<std::int32_t>(m_PathOps.size());
  r->EvenOdd = evenOdd;
  // Hidden content keeps its clip but paints nothing.
  r->Paint = hidden ? ptNoPaint : paint;
  Flags &= ~pfSubpathClosed;
  m_PathPoints.clear(), m_PathOps.clear();
}

void CPDFContentParser::OpB() {
  ++m_Cur;
  if (NextIsDelimiterOrEnd()) {
    SkipSpaces();
    return Paint(ptFillStroke);
  }
  const std::uint8_t c = *m_Cur;
  if (c == '*') {
    ++m_Cur;
    SkipSpaces();
    return Paint(ptFillStrokeEvenOdd);
  }
  // The operator is known by its own bytes alone, as B* is: bytes that
  // follow it without a space are read as the next token.
  auto follows = [this](const char* rest) {
    const std::size_t n = std::strlen(rest);
    if (static_cast<std::size_t>(m_End - m_Cur) < n || std::memcmp(m_Cur, rest, n) != 0) return false;
    m_Cur += n;
    SkipSpaces();
    return true;
  };
  if (follows("DC")) {
    if (m_Name2.empty() && m_Carry.empty()) return SkipUnknownOperator("Missing BDC parameter!");
    if (m_Name.empty()) return SkipUnknownOperator("Number of parameters do not match with operator!");
    return BeginMarkedContent(m_Name.size() == 3 && std::memcmp(m_Name.data(), "/OC", 3) == 0);
  }
  if (follows("MC")) {
    m_Name2.clear();
    m_Carry.clear();
    if (m_Name.empty()) return SkipUnknownOperator("Number of parameters do not match with operator!");
    return BeginMarkedContent(false);
  }
  if (c == 'I') return OpBI();
  if (follows("T")) return OpBT();
  if (follows("X")) {
    ++m_CompatDepth;
    m_List.AddOp(okBeginCompat);
    return EmptyOperands();
  }
  --m_Cur;
  SkipUnknownOperator();
}

void CPDFContentParser::CheckContentEnd() {
  if (Flags & pfInText) {
    Flags &= ~(pfInText | pfTextDrawn);
    m_List.AddOp(okEndText);
    Note(__LINE__, "Content stream ends with an open text record!", false);
  }
  FlushExtGState();
  if (!m_GStateStack.empty()) {
    Note(__LINE__, "Content stream ends with unbalanced save graphics state operators!", false);
    while (!m_GStateStack.empty()) RestoreGState(false);
  }
  if (m_MCDepth >= 0) {
    Note(__LINE__, "Content stream ends with non-terminated marked content sequences!", false);
    while (m_MCDepth >= 0) EndMarkedContent();
  }
}

} // namespace Tarvoni
