// Path, painting, clipping, graphics-state, colour and compatibility
// operators of the content interpreter.
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

// Clamps before converting, because casting an out-of-range double to an integer is undefined in
// C++. The fraction is then dropped towards zero: 3e9 gives 2147483647 and -1.7 gives -1.
std::int32_t Truncated(double v) { return v >= 2147483647.0 ? 2147483647 : (v <= -2147483648.0 ? -2147483647 - 1 : static_cast<std::int32_t>(v)); }

// Index of a rendering intent name in the sorted list, -1 for others.
std::int32_t IntentIndex(const std::string& name) {
  // A position in this list is the number OpR hands to the receiver, and PrepareColorSpace's
  // fallback of 2 is written in the same numbering, so the order must stay. The names are compared
  // with their leading slash.
  static const char* const kIntents[] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric",
                                         "/Saturation"};
  for (std::int32_t i = 0; i < 4; ++i)
    if (name == kIntents[i]) return i;
  return -1;
}

} // namespace

// ------------------------------------------------------------- paths

std::int32_t CPDFParser::OpPath(std::uint8_t op) {
  // The operators m and l take one point, the others two. Visibility is not looked at here: hidden
  // content still builds its path, and OpPaint, OpClip or OpS later ends it with fmNoFill.
  const bool two = op == 'm' || op == 'l';
  if (m_Count != (two ? 2u : 4u)) return kErrOperandCount;
  ++m_Cur;
  SkipSpace();
  const double* s = m_Stack;
  // Resetting the count leaves the numbers in m_Stack, so s can still be read for the call below.
  // Many operators here rely on this; the values hold only until the next operand is stored.
  m_Count = 0;
  switch (op) {
    case 'm': return m_Receiver.MoveTo(s[0], s[1]);
    case 'l': return m_Receiver.LineTo(s[0], s[1]);
    case 'v': return m_Receiver.BezierTo2(s[0], s[1], s[2], s[3]);
    default: return m_Receiver.BezierTo1(s[0], s[1], s[2], s[3]);
  }
}

// Shared by the painting operators. The length covers the operator's own letters, and a star after
// them switches to starMode when starAllowed is set. OpB has already seen its star, so it passes
// length 2 and starAllowed false.
std::int32_t CPDFParser::OpPaint(std::int32_t mode, std::uint32_t length, bool starAllowed, std::int32_t starMode) {
  const std::uint8_t* p = m_Cur + length;
  if (starAllowed && p < m_End && *p == '*') {
    mode = starMode;
    ++p;
  }
  // Tested on the local pointer, so on failure m_Cur still stands at the start of the operator.
  if (!AtDelimiterOrEnd(p)) return kErrUndefinedOperator;
  m_Cur = p;
  SkipSpace();
  // Hidden content still has to end its path, otherwise the segments would leak into the next one;
  // fmNoFill does that without painting.
  return m_Receiver.ClosePath(m_Visible ? mode : fmNoFill);
}

// Reads the clip operator and the painting operator behind it as one step, since the receiver
// takes both in a single ClipPath call. For "W* f" evenOdd is true and the mode is fmFillNoClose;
// for "W n" evenOdd is false and the mode is fmNoFill.
std::int32_t CPDFParser::OpClip() {
  // A W that ends the content has no painting operator to clip with.
  if (m_Cur + 1 >= m_End) return kErrUndefinedOperator;
  const std::uint8_t* p = m_Cur + 1;
  bool evenOdd = false;
  if (p < m_End && *p == '*') {
    evenOdd = true;
    ++p;
  }
  if (!AtDelimiterOrEnd(p)) return kErrUndefinedOperator;
  // From here on the cursor is past the W, so the errors below return with it standing on the
  // painting letter, unlike those above.
  m_Cur = p;
  SkipSpaceAndComments();
  // The painting operator that follows decides the paint mode.
  std::int32_t mode = fmClose;
  // If the next byte is no painting letter, length stays 0, the mode stays fmClose and the byte is
  // left unread for the run loop.
  if (m_Cur < m_End) {
    const std::uint8_t c = *m_Cur;
    const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
    std::uint32_t length = 0;
    bool star = false;
    switch (c) {
      case 'B': case 'F': case 'f': case 'S': case 's': case 'b': case 'h': case 'n':
        // Only B, f and b have an even-odd form. A star after another letter is not taken as part
        // of the operator and meets the delimiter test below.
        star = (next == '*') && (c == 'B' || c == 'f' || c == 'b');
        length = star ? 2 : 1;
        break;
      default: break;
    }
    if (length && !star && !AtDelimiterOrEnd(m_Cur + 1)) {
      // The token after a clip is its painting operator: a painting letter
      // run into other bytes ("W BT", "W sh", "W SC") leaves the clip
      // without one and is damage, not a clip taken alone.
      return kErrUndefinedOperator;
    } else if (length) {
      switch (c) {
        case 'B': mode = star ? fmFillStrokeEvOddNoClose : fmFillStrokeNoClose; break;
        case 'F': mode = fmFillNoClose; break;
        case 'f': mode = star ? fmFillEvOddNoClose : fmFillNoClose; break;
        case 'S': mode = fmStrokeNoClose; break;
        case 's': mode = fmStroke; break;
        case 'b': mode = star ? fmFillStrokeEvOdd : fmFillStroke; break;
        default: mode = fmNoFill; break;  // h and n
      }
      // The unstarred letters were tested above, so this matters for the starred forms, where the
      // byte after the star must end the token.
      if (!AtDelimiterOrEnd(m_Cur + length)) return kErrUndefinedOperator;
      m_Cur += length;
      SkipSpace();
    }
  }
  // The clip is passed on even when the content is hidden, because it also limits what is drawn
  // later; only the painting is suppressed.
  return m_Receiver.ClipPath(evenOdd, m_Visible ? mode : fmNoFill);
}

// ---------------------------------------------------------- B family

std::int32_t CPDFParser::OpB() {
  // A missing next byte is read as 0, so the switch needs no bounds check of its own. The end of
  // the content is tested separately, because a final B is a complete operator.
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  if (m_Cur + 1 >= m_End || IsDelimiter(next)) return OpPaint(fmFillStrokeNoClose, 1, false, 0);
  switch (next) {
    case '*': return OpPaint(fmFillStrokeEvOddNoClose, 2, false, 0);
    case 'T':
      Flags |= pfInText;
      m_Cur += 2;
      SkipSpace();
      return m_Receiver.BeginText();
    case 'I':
      // ParseInlineImage expects to start on the second letter, so unlike the other cases this one
      // moves by a single byte and skips no space.
      ++m_Cur;  // the cursor on the I
      return ParseInlineImage();
    case 'X':
      Flags |= pfCompatibility;
      m_Cur += 2;
      SkipSpace();
      return 0;
    case 'M':
      if (m_Cur + 2 < m_End && m_Cur[2] == 'C') {
        m_Cur += 3;
        SkipSpace();
        return BeginMarkedContent(false);
      }
      // A damaged BMC is logged and its token skipped, but it still opens a level, so that the EMC
      // belonging to it does not close an outer one.
      Log(__LINE__, "Undefined operator!", true);
      while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
      SkipSpace();
      return BeginMarkedContent(false);
    case 'D':
      if (m_Cur + 2 < m_End && m_Cur[2] == 'C') {
        m_Cur += 3;
        SkipSpace();
        // True says that a property operand is expected, which lets BeginMarkedContent look up an
        // optional content layer by the second name.
        return BeginMarkedContent(true);
      }
      Log(__LINE__, "Undefined operator!", true);
      while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
      SkipSpace();
      return 0;
    default: return UndefinedOperator(true);
  }
}

// ---------------------------------------------------- C and c families

std::int32_t CPDFParser::OpC(bool upper) {
  // A C needs a second letter, but a c may be the last byte of the content, where it is a complete
  // curve operator; so only the upper case fails here.
  if (m_Cur + 1 >= m_End) {
    if (upper) return kErrUndefinedOperator;
  }
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  if (upper) {
    if (next == 'S') {
      m_Cur += 2;
      SkipSpace();
      return SelectColorSpace(true);
    }
    return UndefinedOperator(true);
  }
  if (next == 'm') {
    if (m_Count != 6) return kErrUndefinedOperator;
    m_Cur += 2;
    SkipSpace();
    m_Count = 0;
    double m[6];
    // The matrix is copied out of the operand stack, so the receiver works on its own six numbers.
    std::memcpy(m, m_Stack, sizeof(m));
    const std::int32_t rc = m_Receiver.MulMatrix(m);
    return rc < 0 ? rc : 0;
  }
  if (next == 's') {
    m_Cur += 2;
    SkipSpace();
    return SelectColorSpace(false);
  }
  // Neither cm nor cs, so it is the plain curve: three points, hence six operands. The byte after
  // the c is not checked here.
  if (m_Count != 6) return kErrUndefinedOperator;
  ++m_Cur;
  SkipSpace();
  m_Count = 0;
  const double* s = m_Stack;
  return m_Receiver.BezierTo3(s[0], s[1], s[2], s[3], s[4], s[5]);
}

// ---------------------------------------------------- D, d, E families

std::int32_t CPDFParser::OpD() {
  if (m_Cur + 1 >= m_End) return kErrUndefinedOperator;
  const std::uint8_t next = m_Cur[1];
  m_Cur += 2;
  SkipSpace();
  // The name is still in m_Name1 at this point; PaintXObject reads it and clears both the name and
  // the operands.
  if (next == 'o') return PaintXObject();
  if (next == 'P') {
    // Names dropped; the operands too unless a property-list name came first.
    if (m_Name2.empty()) m_Count = 0;
    ClearNames();
    Flags &= ~pfInlineDict;
    return 0;
  }
  m_Name1.clear();
  return 0;
}

// Serves three operators: d0 and d1, which open a glyph procedure with its width, and the dash
// operator d. The digit directly after the letter decides.
std::int32_t CPDFParser::Opd() {
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  if (next == '0' || next == '1') {
    // By the PDF standard d0 carries the two advance values, and d1 adds the four numbers of a
    // bounding box. Only the first, the horizontal advance, is kept.
    const std::uint32_t need = next == '0' ? 2 : 6;
    if (m_Count != need) return kErrUndefinedOperator;
    // RunNested copies this field from the child parser back to its caller, which is how the width
    // leaves the glyph procedure.
    m_GlyphWidth = m_Stack[0];
    // Makes the colour operators below consume their operands without effect. RunNested passes the
    // flags down to nested content but not back up, so the setting ends with the glyph.
    if (next == '1') Flags |= pfUncolouredGlyph;
    m_Count = 0;
    m_Cur += 2;
    SkipSpace();
    return 0;
  }
  // The dash operator: an array just closed, then the phase.
  if (!(Flags & pfArrayClosed) || m_Count < 1) return kErrUndefinedOperator;
  Flags &= ~pfArrayClosed;
  ++m_Cur;
  SkipSpace();
  // The phase is the last operand and the rest are the dash lengths. "[3 2] 1 d" leaves 3, 2, 1 on
  // the stack, so n is 2 and the phase is m_Stack[2] = 1. "[] 0 d" gives n = 0, a solid line.
  const std::int32_t n = static_cast<std::int32_t>(m_Count) - 1;
  m_Count = 0;
  return m_Receiver.SetLineDashPattern(m_Stack, m_Stack[n], n);
}

std::int32_t CPDFParser::OpE() {
  if (m_Cur + 1 >= m_End) return kErrUndefinedOperator;
  const std::uint8_t next = m_Cur[1];
  if (next == 'T') {
    Flags &= ~pfInText;
    m_Name1.clear();
    m_Cur += 2;
    SkipSpace();
    m_Receiver.EndText();
    return 0;
  }
  if (next == 'X') {
    Flags &= ~pfCompatibility;
    m_Cur += 2;
    SkipSpace();
    return 0;
  }
  if (next == 'M') {
    if (m_Cur + 2 < m_End && m_Cur[2] == 'C') {
      m_Cur += 3;
    } else {
      Log(__LINE__, "Undefined operator!", true);
      while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
    }
    // Taken before the space is skipped, so that EndMarkedContent gets the end of the operator
    // itself, and blanking a stray EMC does not depend on what follows.
    const std::uint8_t* end = m_Cur;
    SkipSpace();
    return EndMarkedContent(end);
  }
  ++m_Cur;  // an E of no operator is skipped silently
  return 0;
}

// ------------------------------------------------------ graphics state

std::int32_t CPDFParser::OpQ(bool save) {
  ++m_Cur;
  SkipSpace();
  if (save) {
    // Counts the open q levels; the matching Q takes one off again before the receiver restores
    // its state.
    ++m_SaveDepth;
    return m_Receiver.SaveGraphicState();
  }
  --m_SaveDepth;
  return m_Receiver.RestoreGraphicState(m_Font);
}

std::int32_t CPDFParser::Opw() {
  if (m_Count != 1) return kErrUndefinedOperator;
  ++m_Cur;
  SkipSpace();
  m_Count = 0;
  m_Receiver.SetLineWidth(m_Stack[0]);
  return 0;
}

std::int32_t CPDFParser::OpJ(bool join) {
  if (m_Count != 1) return kErrUndefinedOperator;
  // The range is tested after truncation, so 2.9 passes as 2 and -0.5 as 0, while 3 is refused.
  // The three allowed values are the cap and join styles of PDF.
  const std::int32_t v = Truncated(m_Stack[0]);
  if (v < 0 || v > 2) return kErrUndefinedOperator;
  ++m_Cur;
  SkipSpace();
  m_Count = 0;
  if (join) m_Receiver.SetLineJoinStyle(v);
  else m_Receiver.SetLineCapStyle(v);
  return 0;
}

std::int32_t CPDFParser::OpM() {
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  // MP, a marked-content point, draws nothing; its tag and operands are dropped so that they do
  // not reach the next operator.
  if (next == 'P' && AtDelimiterOrEnd(m_Cur + 2)) {
    m_Cur += 2;
    SkipSpace();
    m_Name1.clear();
    m_Count = 0;
    return 0;
  }
  if (!AtDelimiterOrEnd(m_Cur + 1)) return UndefinedOperator(true);
  if (m_Count != 1) return kErrUndefinedOperator;
  ++m_Cur;
  SkipSpace();
  m_Count = 0;
  // A limit of zero or less is consumed without an error, and the limit set before stays in force.
  if (m_Stack[0] > 0) m_Receiver.SetMiterLimit(static_cast<float>(m_Stack[0]));
  return 0;
}

std::int32_t CPDFParser::Opi() {
  // The word "inf" in the place of a number is taken as an operand of 1.0, not as an operator. The
  // stack limit is checked before it is stored, and as first operand it also marks where the
  // operand run starts, which the colour calls report to the receiver.
  if (m_Cur + 2 < m_End && m_Cur[1] == 'n' && m_Cur[2] == 'f') {
    m_Cur += 3;
    Log(__LINE__, "Unknown operator \"inf\"!", false);
    if (m_Count >= kMaxOperands) return kErrUndefinedOperator;
    if (m_Count == 0) m_OperandStart = m_Cur - 3;
    m_Stack[m_Count++] = 1.0;
    SkipSpace();
    return 0;
  }
  const std::uint8_t* p = m_Cur + 1;
  if (p < m_End) {
    const std::uint8_t c = *p;
    const bool space = (c >= 0x08 && c <= 0x0A) || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0;
    if (!space) return kErrUndefinedOperator;
  }
  m_Cur = p;
  SkipSpace();
  m_Count = 0;  // flatness is not reported
  return 0;
}

// --------------------------------------------------------------- colour

void CPDFParser::ReadDefaultSpaces() {
  // Set before the mode is tested, so that the lookup is done once per parser in every mode.
  // RunNested does not hand the result to a child, which may have other resources.
  m_DefaultsRead = true;
  static const char* const kNames[3] = {"/DefaultRGB", "/DefaultCMYK", "/DefaultGray"};
  static const std::int32_t kComponents[3] = {3, 4, 1};
  // A kind of -1 means that there is no replacement; SelectDeviceSpace tests for it. The names,
  // the component counts and m_Defaults share one order, which must match the device kinds used as
  // index there.
  for (int i = 0; i < 3; ++i) m_Defaults[i].Kind = -1;
  // Only rendering draws device colours through the default spaces; the
  // other receivers report and judge the colours as the content writes
  // them. Rendering takes them with or without colour management: readers
  // of PDF draw device colours in the page's default spaces either way,
  // and a page that relies on them (PDF/A pages with a DefaultRGB, say)
  // would otherwise be drawn in other colours than it has.
  if (m_Receiver.GetMode() != amRasterPage) return;
  for (int i = 0; i < 3; ++i) {
    TContentColorSpace cs;
    // Only a space of the family's component count can stand in for it; a
    // device space names what the operator names anyway.
    if (!m_Resources || !m_Resources->ColorSpace(kNames[i], cs)) continue;
    if (cs.Components != kComponents[i] || cs.Kind == esPattern || cs.Kind == esIndexed || cs.Kind == esDeviceRGB ||
        cs.Kind == esDeviceCMYK || cs.Kind == esDeviceGray)
      continue;
    m_Defaults[i] = cs;
  }
}

std::int32_t CPDFParser::SelectDeviceSpace(std::int32_t kind, bool stroke) {
  TContentColorSpace cs;
  cs.Kind = kind;
  cs.Components = kind == esDeviceCMYK ? 4 : (kind == esDeviceRGB ? 3 : 1);
  if (!m_DefaultsRead) ReadDefaultSpaces();
  // With a valid DefaultRGB, for example, an rg sets that space in place of DeviceRGB, and the
  // three operands stay usable because the component counts are equal.
  if (kind >= esDeviceRGB && kind <= esDeviceGray && m_Defaults[kind].Kind >= 0) cs = m_Defaults[kind];
  const std::int32_t model = m_Receiver.GetColorModel();
  return stroke ? m_Receiver.SetStrokeColorSpace(cs, model) : m_Receiver.SetFillColorSpace(cs, model);
}

// Common path of the g, rg and k operators and their stroking forms: the space is selected first,
// then the values are set in it. A wrong operand count fails before the cursor moves.
std::int32_t CPDFParser::ColorOperator(std::int32_t kind, std::uint32_t operands, bool stroke, std::uint32_t length) {
  if (m_Count != operands) return kErrUndefinedOperator;
  m_Cur += length;
  SkipSpace();
  m_Count = 0;
  m_Name1.clear();
  if (Flags & pfUncolouredGlyph) return 0;  // the glyph takes the colour of the text
  std::int32_t rc = SelectDeviceSpace(kind, stroke);
  if (rc < 0) return rc;
  // The receiver also gets the stretch of content the operator came from, from its first operand
  // up to the cursor, which is already past the space that follows.
  rc = stroke ? m_Receiver.SetStrokeColor(m_Stack, static_cast<std::int32_t>(operands), m_OperandStart, m_Cur)
              : m_Receiver.SetFillColor(m_Stack, static_cast<std::int32_t>(operands), m_OperandStart, m_Cur);
  return rc < 0 ? rc : 0;
}

std::int32_t CPDFParser::OpG(bool stroke) {
  if (!stroke && m_Cur + 1 < m_End && m_Cur[1] == 's') {
    if (m_Name1.empty()) return kErrUndefinedOperator;
    m_Cur += 2;
    SkipSpace();
    TContentExtGState gs;
    // The lookup comes before the name is cleared. A missing state is only logged, so the content
    // goes on with the settings it has, whereas a gs without a name is an error.
    const bool found = m_Resources && m_Resources->ExtGState(m_Name1.c_str(), gs);
    m_Count = 0;
    m_Name1.clear();
    if (!found) {
      Log(__LINE__, "Extended graphics state not found!", false);
      return 0;
    }
    return m_Receiver.SetExtGState(gs);
  }
  return ColorOperator(esDeviceGray, 1, stroke, 1);
}

std::int32_t CPDFParser::OpK(bool stroke) { return ColorOperator(esDeviceCMYK, 4, stroke, 1); }

std::int32_t CPDFParser::OpR(bool lower) {
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  if (m_Cur + 1 >= m_End) return kErrUndefinedOperator;
  if (!lower) {
    if (next != 'G' || m_Count != 3) return kErrUndefinedOperator;
    return ColorOperator(esDeviceRGB, 3, true, 2);
  }
  if (next == 'e') {
    if (m_Count != 4) return kErrUndefinedOperator;
    m_Cur += 2;
    SkipSpace();
    m_Count = 0;
    const double* s = m_Stack;
    return m_Receiver.Rectangle(s[0], s[1], s[2], s[3]);
  }
  if (next == 'i') {
    m_Cur += 2;
    SkipSpace();
    // An unknown or absent name gives -1; the receiver still gets the name as written, from a
    // copy, because m_Name1 is cleared before the call.
    const std::int32_t intent = m_Name1.empty() ? -1 : IntentIndex(m_Name1);
    const std::string name = m_Name1;
    m_Count = 0;
    m_Name1.clear();
    return m_Receiver.SetRenderingIntent(intent, name.c_str(), name.c_str() + name.size());
  }
  if (m_Count != 3) return kErrUndefinedOperator;
  return ColorOperator(esDeviceRGB, 3, false, 2);
}

std::int32_t CPDFParser::SelectColorSpace(bool stroke) {
  if (m_Name1.empty()) return kErrUndefinedOperator;
  if (Flags & pfUncolouredGlyph) {
    m_Count = 0;
    ClearNames();
    return 0;
  }
  // Both arrays are parallel, and index 3 is tested below as the pattern entry, so a new name must
  // not move it.
  static const char* const kDevice[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern"};
  static const std::int32_t kKinds[] = {esDeviceGray, esDeviceRGB, esDeviceCMYK, esPattern};
  std::int32_t device = -1;
  for (std::int32_t i = 0; i < 4; ++i)
    if (m_Name1 == kDevice[i]) device = i;
  std::int32_t rc = 0;
  if (device < 0) {
    TContentColorSpace cs;
    // An unknown space is no error: its operands and names are dropped and the space selected
    // before stays current.
    if (!m_Resources || !m_Resources->ColorSpace(m_Name1.c_str(), cs)) {
      m_Count = 0;
      ClearNames();
      Log(__LINE__, "Extended color space not found!", false);
      return 0;
    }
    if (cs.Kind == esPattern && !m_Name2.empty()) {
      std::int32_t base = -1;
      for (std::int32_t i = 0; i < 4; ++i)
        if (m_Name2 == kDevice[i]) base = i;
      if (base == 3) {
        Log(__LINE__, "Invalid base pattern color space!", false);
        rc = SelectDeviceSpace(m_Count == 3 ? esDeviceRGB : (m_Count == 4 ? esDeviceCMYK : esDeviceGray), false);
      } else if (base >= 0) {
        rc = SelectDeviceSpace(kKinds[base], false);
      } else {
        TContentColorSpace second;
        if (!m_Resources->ColorSpace(m_Name2.c_str(), second)) return kErrResourceNotFound;
        cs = second;
      }
      if (rc < 0) return rc;
    }
    m_Count = 0;
    ClearNames();
    // A resource name can stand for a plain device space. It then takes the same way as the device
    // names, so that the page's default spaces apply to it too.
    if (cs.Kind == esDeviceGray || cs.Kind == esDeviceRGB || cs.Kind == esDeviceCMYK) {
      rc = SelectDeviceSpace(cs.Kind, stroke);
    } else {
      const std::int32_t model = m_Receiver.GetColorModel();
      if (cs.Space) {
        // The conversion is prepared before the receiver sees the space, and only a fatal failure
        // keeps the space from being selected.
        rc = PrepareColorSpace(*cs.Space, model);
        if (rc < 0) return rc;
      }
      rc = stroke ? m_Receiver.SetStrokeColorSpace(cs, model) : m_Receiver.SetFillColorSpace(cs, model);
    }
    return rc < 0 ? rc : 0;
  }
  // Pattern on its own has no components or base space, so only the kind is set; the pattern
  // itself follows by name through SetColorValues.
  if (device == 3) {
    if (stroke) m_Receiver.SetStrokeColorKind(esPattern);
    else m_Receiver.SetFillColorKind(esPattern);
  } else {
    rc = SelectDeviceSpace(kKinds[device], stroke);
    if (rc < 0) return rc;
  }
  // Numbers left in front of a device or pattern space name are taken as a first colour. No end of
  // source is passed, as they do not belong to a colour operator.
  if (m_Count > 0) {
    const std::int32_t n = static_cast<std::int32_t>(m_Count);
    if (stroke) m_Receiver.SetStrokeColor(m_Stack, n, m_OperandStart, nullptr);
    else m_Receiver.SetFillColor(m_Stack, n, m_OperandStart, nullptr);
  }
  m_Count = 0;
  ClearNames();
  return 0;
}

std::int32_t CPDFParser::PrepareColorSpace(IPDFColorSpace& space, std::int32_t model) {
  const std::int32_t intent = m_Receiver.GetRenderingIntent();
  // An intent outside 0 to 3, such as the -1 OpR passes for an unknown name, becomes 2, which is
  // RelativeColorimetric in IntentIndex and also the default in PDF.
  const std::int32_t rc = space.PrepareConversion(intent >= 0 && intent <= 3 ? intent : 2, model);
  if (rc >= 0) return 0;
  if (DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR) return rc;
  // The space cannot convert its colours: logged, and its colours are
  // taken as device colours of its component count.
  const char* text = TableMessageBody(DOCDRV::ErrNumber(rc));
  Log(__LINE__, text ? text : "Unknown error code", true);
  return 0;
}

std::int32_t CPDFParser::SetColorValues(bool stroke, bool named) {
  // A name is only meaningful to SCN and scn, where it selects a pattern. PaintPattern asks for
  // fill rather than stroke, hence the negation.
  if (named && !m_Name1.empty()) return PaintPattern(!stroke);
  if (Flags & pfUncolouredGlyph) {
    m_Count = 0;
    ClearNames();
    return 0;
  }
  const std::int32_t n = static_cast<std::int32_t>(m_Count);
  m_Count = 0;
  ClearNames();
  if (stroke) m_Receiver.SetStrokeColor(m_Stack, n, m_OperandStart, m_Cur);
  else m_Receiver.SetFillColor(m_Stack, n, m_OperandStart, m_Cur);
  return 0;
}

// Separates the colour operators SC, SCN, sc and scn and the shading operator sh from plain S and
// s. The case of the second letter must match the first, so "Sc" is read as S.
std::int32_t CPDFParser::OpS(bool stroke) {
  const std::uint8_t next = m_Cur + 1 < m_End ? m_Cur[1] : 0;
  const std::uint8_t colorByte = stroke ? 'C' : 'c';
  if (m_Cur + 1 < m_End && next == colorByte) {
    const bool named = m_Cur + 2 < m_End && m_Cur[2] == (stroke ? 'N' : 'n');
    m_Cur += named ? 3 : 2;
    SkipSpace();
    return SetColorValues(stroke, named);
  }
  if (!stroke && next == 'h' && m_Cur + 1 < m_End) {
    m_Cur += 2;
    SkipSpace();
    // Unlike a path, a shading leaves nothing to finish, so when hidden it is consumed without
    // looking up the resource.
    if (!m_Visible) {
      m_Name1.clear();
      m_Count = 0;
      return 0;
    }
    const std::string name = m_Name1;
    m_Name1.clear();
    m_Count = 0;
    if (!m_Resources || !m_Resources->Shading(name.c_str())) return kErrResourceNotFound;
    TContentShading shading;
    // A shading that exists but cannot be described is still painted, with a default description,
    // so that the receiver at least gets its name.
    if (!m_Resources->ShadingInfo(name.c_str(), shading)) shading = TContentShading();
    return m_Receiver.PaintShading(name.c_str(), shading);
  }
  // The plain operators; the byte after them is left for the run loop.
  ++m_Cur;
  SkipSpace();
  return m_Receiver.ClosePath(m_Visible ? (stroke ? fmStrokeNoClose : fmStroke) : fmNoFill);
}

std::int32_t CPDFParser::PaintPattern(bool fill) {
  TNestedContent content;
  const std::int32_t type = m_Resources ? m_Resources->Pattern(m_Name1.c_str(), content) : 0;
  ClearNames();
  if (type == 0) {
    m_Count = 0;
    Log(__LINE__, "Missing pattern resource!", false);
    return 0;
  }
  // These are the colour components written before the name, as an uncoloured pattern has them;
  // they are set before the pattern begins.
  if (m_Count > 0) {
    const std::int32_t n = static_cast<std::int32_t>(m_Count);
    if (fill) m_Receiver.SetFillColor(m_Stack, n, m_OperandStart, nullptr);
    else m_Receiver.SetStrokeColor(m_Stack, n, m_OperandStart, nullptr);
  }
  m_Count = 0;
  const void* token = m_Receiver.GetTemplate();
  // A result of 1 means that the receiver needs no content run, and EndPattern is then not called.
  // Any other result, errors included, is closed by EndPattern with the token taken before.
  std::int32_t rc = m_Receiver.BeginPattern(content, fill);
  if (rc == 1) return 0;
  // Type 2 is a shading pattern in PDF and has no content stream to run. RunNested moves the
  // pieces and streams out of content, so they must not be used after it.
  if (rc == 0 && type != 2) rc = RunNested(content);
  m_Receiver.EndPattern(token);
  return rc;
}

} // namespace Tarvoni
