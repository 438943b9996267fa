/*
 * Decodes a glyph's charstring byte by byte, with one loop behind three entry points. Numbers go
 * onto an operand stack, and operators consume them to draw through a pen, count stem hints,
 * compute, or enter and leave subroutines. The width pass returns as soon as a width operand turns
 * up, the outline pass feeds a sink, and the copy pass writes byte ranges that leave out the
 * calls. The stack belongs to the object and is emptied by each run, so operands still needed
 * after a nested run must be copied first.
 */
#include "font/drv_type2_charstring.h"

#include <cmath>
#include <cstdlib>

#include "font/drv_cff.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_standard_strings.h"

namespace DRV_FONT {

namespace {

constexpr std::int32_t kOne = 65536;

// Integer part of a 16.16 value (floor).
std::int32_t IntPart(std::int32_t v) noexcept { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) >> 16); }

// Multiplies the magnitudes in 64 bits and restores the sign afterwards, so a half rounds away
// from zero for both signs. 1.5 times 1.5 is 98304 * 98304, which after rounding and shifting
// gives 147456, or 2.25.
std::int32_t Mul16(std::int32_t a, std::int32_t b) noexcept {
  const std::int64_t p = (static_cast<std::int64_t>(std::llabs(a)) * std::llabs(b) + 0x8000) >> 16;
  const std::int64_t r = ((a < 0) != (b < 0)) ? -p : p;
  return static_cast<std::int32_t>(r);
}

// Moves the dividend up 16 bits and adds half the divisor to round: 1 / 3 becomes (4294967296 +
// 98304) / 196608 = 21845, about 0.3333. Quotients too large for 32 bits are clamped.
std::int32_t Div16(std::int32_t a, std::int32_t b) noexcept {
  // A zero divisor gives the largest magnitude with the dividend's sign; 0 / 0 comes out positive.
  if (b == 0) return a < 0 ? -0x7FFFFFFF : 0x7FFFFFFF;
  const std::int64_t ua = std::llabs(a), ub = std::llabs(b);
  std::int64_t q = ((ua << 16) + ub / 2) / ub;
  if (q > 0x7FFFFFFF) q = 0x7FFFFFFF;
  return static_cast<std::int32_t>(((a < 0) != (b < 0)) ? -q : q);
}

// Copies the half-open range [from, to). The range is empty when a call's number is the first
// thing in a run.
void Append(std::vector<std::uint8_t>& out, const std::uint8_t* from, const std::uint8_t* to) {
  if (to > from) out.insert(out.end(), from, to);
}

// The operators that draw (lines, curves and flexes; the movetos aside).
bool IsPathOperator(std::uint32_t op) noexcept {
  // Operators behind the escape byte 12 are numbered 256 plus their second byte, as Run builds
  // them, so they cannot collide with the one-byte ones.
  switch (op) {
    case 5: case 6: case 7: case 8: case 24: case 25: case 26: case 27: case 30: case 31:
    case 256 + 34: case 256 + 35: case 256 + 36: case 256 + 37:
      return true;
    default:
      return false;
  }
}

// The current point and the sink of the outline pass, in font units.
struct Pen {
  // Null outside the outline pass, which turns the drawing methods into no-ops and lets the copy
  // pass run the same operator code.
  IGlyphOutlineSink* Sink{nullptr};
  // 64 bits wide, because a long series of 32-bit deltas can add up past the 32-bit range.
  std::int64_t X{0}, Y{0};  // 16.16, relative to the origin
  double OX{0}, OY{0};
  bool Open{false};
  double FX(std::int64_t v) const noexcept { return OX + static_cast<double>(v) / kOne; }
  double FY(std::int64_t v) const noexcept { return OY + static_cast<double>(v) / kOne; }
  // Closes the contour still open before starting the next, since charstrings have no operator for
  // closing a path.
  void Move(std::int32_t dx, std::int32_t dy) {
    if (!Sink) return;
    if (Open) Sink->Close();
    X += dx;
    Y += dy;
    Sink->MoveTo(FX(X), FY(Y));
    Open = true;
  }
  void Line(std::int32_t dx, std::int32_t dy) {
    if (!Sink) return;
    // A line with no moveto before it starts a contour at the current point, so the sink gets a
    // MoveTo first.
    if (!Open) Move(0, 0);
    X += dx;
    Y += dy;
    Sink->LineTo(FX(X), FY(Y));
  }
  // Each point is relative to the one before it, not to the start: deltas (10,0), (5,5), (0,10)
  // from the origin give the points (10,0), (15,5) and (15,15).
  void Curve(std::int32_t dx1, std::int32_t dy1, std::int32_t dx2, std::int32_t dy2, std::int32_t dx3,
             std::int32_t dy3) {
    if (!Sink) return;
    if (!Open) Move(0, 0);
    const std::int64_t x1 = X + dx1, y1 = Y + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    X = x2 + dx3;
    Y = y2 + dy3;
    Sink->CubicTo(FX(x1), FY(y1), FX(x2), FY(y2), FX(X), FY(Y));
  }
  void Finish() {
    if (Sink && Open) Sink->Close();
    Open = false;
  }
};

} // namespace

// Checks before writing, so a 50th operand raises the error instead of overrunning the array.
void CType2CharString::Push(std::int32_t v) {
  if (m_Top >= kStackSize) Throw(E_CFF_STACK_OVERFLOW);
  m_Stack[m_Top++] = v;
}

// If no operator carries a width, the result is the dictionary's default width.
std::int32_t CType2CharString::GetGlyphWidth(const std::uint8_t* start, const std::uint8_t* end,
                                             const TCFFFontDict& dict) {
  return Run(Pass::Width, start, end, dict, nullptr, nullptr, 0, 0, 0);
}

// Run passes an accentDepth of 1 for the two parts of an accented character, which keeps a part
// from being composed in turn.
std::int32_t CType2CharString::BuildOutline(const std::uint8_t* start, const std::uint8_t* end,
                                            const TCFFFontDict& dict, IGlyphOutlineSink& sink, double x, double y,
                                            int accentDepth) {
  return Run(Pass::Outline, start, end, dict, &sink, nullptr, x, y, accentDepth);
}

// Bytes go to out while the program is being read, so an error part way leaves those already
// copied in place.
std::int32_t CType2CharString::WriteGlyph(const std::uint8_t* start, const std::uint8_t* end,
                                          const TCFFFontDict& dict, std::vector<std::uint8_t>& out) {
  return Run(Pass::Copy, start, end, dict, nullptr, &out, 0, 0, 0);
}

std::int32_t CType2CharString::Run(Pass pass, const std::uint8_t* start, const std::uint8_t* end,
                                   const TCFFFontDict& dict, IGlyphOutlineSink* sink,
                                   std::vector<std::uint8_t>* out, double x, double y, int accentDepth) {
  m_Top = 0;
  // Only a copy pass resets this, so measuring or drawing another glyph does not lose the accents
  // of the last one copied.
  if (pass == Pass::Copy) m_HasAccents = false;
  Frame frames[kMaxCallDepth];
  int depth = 0;
  const std::uint8_t* pos = start;
  const std::uint8_t* runStart = start;   // copy pass: bytes not yet written
  // Start of the latest number read; the copy pass cuts there to leave out the operand of a call.
  const std::uint8_t* lastNumber = start;
  std::int32_t width = dict.DefaultWidthX;
  bool widthSeen = false;
  std::uint32_t stems = 0;
  Pen pen;
  if (pass == Pass::Outline) {
    pen.Sink = sink;
    pen.OX = x;
    pen.OY = y;
  }

  // A stack-clearing operator may carry the width as an extra first
  // operand: each one is tested until the width is found. The result is
  // where the operator's own operands begin.
  auto takeWidth = [&](bool hasWidth) -> int {
    // With a width present the operands start at s[1], otherwise at s[0]. Once it is found, later
    // operators get 0 whatever their count.
    if (widthSeen || !hasWidth) return 0;
    widthSeen = true;
    // The nominal width may be any 32-bit number: added in 64 bits, and
    // kept to 16 bits as every charstring width is.
    width = static_cast<std::int16_t>(static_cast<std::int64_t>(IntPart(m_Stack[0])) + dict.NominalWidthX);
    return 1;
  };
  auto need = [&](int n) {
    if (m_Top < n) Throw(E_CFF_STACK_UNDERFLOW);
  };

  std::uint32_t budget = kMaxOperations;
  for (;;) {
    // Running out of bytes at the top level is a normal end. Inside a subroutine it means there
    // was no return: the outline pass ends the glyph with what it has drawn, and the other passes
    // report an error.
    if (pos >= end) {
      if (depth == 0) break;
      if (pass == Pass::Outline) break;
      Throw(E_ERR_READING_FONT);
    }
    // Calls do not refill the budget, but each part of an accented character is a run of its own
    // with a full one.
    if (budget-- == 0) Throw(E_ERR_READING_FONT);
    const std::uint8_t b = *pos;
    if (b >= 32 || b == 28 || b == 255) {
      lastNumber = pos;
      if (b == 28) {
        if (end - pos < 3) Throw(E_ERR_READING_FONT);
        // A 16-bit integer, high byte first; the cast to int16_t restores the sign, so the bytes
        // FF 38 mean -200.
        Push(static_cast<std::int32_t>(static_cast<std::int16_t>(pos[1] << 8 | pos[2])) * kOne);
        pos += 3;
      } else if (b <= 246) {
        // One byte covers -107 to 107: 139 stands for 0 and 239 for 100.
        Push((static_cast<std::int32_t>(b) - 139) * kOne);
        pos += 1;
      } else if (b <= 250) {
        if (end - pos < 2) Throw(E_ERR_READING_FONT);
        // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108 =
        // 1131.
        Push(((b - 247) * 256 + pos[1] + 108) * kOne);
        pos += 2;
      } else if (b <= 254) {
        if (end - pos < 2) Throw(E_ERR_READING_FONT);
        Push((-(b - 251) * 256 - pos[1] - 108) * kOne);
        pos += 2;
      } else {
        if (end - pos < 5) Throw(E_ERR_READING_FONT);
        // These four bytes are already 16.16, so they are pushed without scaling: 00 01 80 00 is
        // 1.5.
        Push(static_cast<std::int32_t>(static_cast<std::uint32_t>(pos[1]) << 24 | pos[2] << 16 | pos[3] << 8 |
                                       pos[4]));
        pos += 5;
      }
      continue;
    }
    std::uint32_t op = b;
    ++pos;
    if (b == 12) {
      if (pos >= end) Throw(E_ERR_READING_FONT);
      op = 256 + *pos++;
    }
    std::int32_t* s = m_Stack;
    int n = m_Top;
    // The search for the width reads no path: drawing operators only
    // clear the stack.
    if (pass == Pass::Width && IsPathOperator(op)) {
      m_Top = 0;
      continue;
    }
    switch (op) {
      case 1: case 3: case 18: case 23: {  // stem hints
        // Stems come in pairs, so an odd count means a leading width: five operands are a width
        // and two stems.
        const int w = takeWidth(n % 2 == 1);
        stems += static_cast<std::uint32_t>(n - w) / 2;
        m_Top = 0;
        if (pass == Pass::Width && w) return width;
        break;
      }
      case 19: case 20: {  // hintmask, cntrmask
        const int w = takeWidth(n % 2 == 1);
        // Operands before a mask are stems whose own operator was left out. They must be counted,
        // because the mask's length depends on the total.
        stems += static_cast<std::uint32_t>(n - w) / 2;
        m_Top = 0;
        if (pass == Pass::Width && w) return width;
        // One bit per stem, rounded up to whole bytes: 9 stems need 2. Unless the mask is stepped
        // over, its bits would be read as operators.
        const std::uint32_t bytes = (stems + 7) / 8;
        if (static_cast<std::uint64_t>(end - pos) < bytes) Throw(E_ERR_READING_FONT);
        pos += bytes;
        break;
      }
      case 21: {  // rmoveto
        const int w = takeWidth(n % 2 == 1);
        if (pass == Pass::Width) {
          if (w) return width;
          m_Top = 0;
          break;
        }
        if (n - w < 2) Throw(E_CFF_STACK_UNDERFLOW);
        pen.Move(s[w], s[w + 1]);
        m_Top = 0;
        break;
      }
      case 22: case 4: {  // hmoveto, vmoveto
        // One operand is the move itself, so a second one reveals a width in front.
        const int w = takeWidth(n == 2 || n == 3);
        if (pass == Pass::Width) {
          if (w) return width;
          m_Top = 0;
          break;
        }
        if (n - w < 1) Throw(E_CFF_STACK_UNDERFLOW);
        if (op == 22) pen.Move(s[w], 0);
        else pen.Move(0, s[w]);
        m_Top = 0;
        break;
      }
      case 5: {  // rlineto
        if (n % 2) Throw(E_ERR_READING_FONT);
        for (int i = 0; i + 1 < n; i += 2) pen.Line(s[i], s[i + 1]);
        m_Top = 0;
        break;
      }
      case 6: case 7: {  // hlineto, vlineto
        bool horizontal = op == 6;
        // Each operand is one line and the direction flips after it: hlineto with 10 20 30 moves
        // 10 in x, 20 in y, then 30 in x.
        for (int i = 0; i < n; ++i, horizontal = !horizontal) {
          if (horizontal) pen.Line(s[i], 0);
          else pen.Line(0, s[i]);
        }
        m_Top = 0;
        break;
      }
      case 8: {  // rrcurveto
        if (n % 6) Throw(E_ERR_READING_FONT);
        for (int i = 0; i + 5 < n; i += 6) pen.Curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        m_Top = 0;
        break;
      }
      case 24: {  // rcurveline
        if (n < 8 || (n - 2) % 6) Throw(E_ERR_READING_FONT);
        int i = 0;
        // The last two operands are the line: 14 operands make two curves, and the line takes
        // s[12] and s[13].
        for (; i + 6 <= n - 2; i += 6) pen.Curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        pen.Line(s[i], s[i + 1]);
        m_Top = 0;
        break;
      }
      case 25: {  // rlinecurve
        if (n < 8 || (n - 6) % 2) Throw(E_ERR_READING_FONT);
        int i = 0;
        // Lines run until six operands are left: of 10, four make two lines and the curve starts
        // at s[4].
        for (; i + 2 <= n - 6; i += 2) pen.Line(s[i], s[i + 1]);
        pen.Curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        m_Top = 0;
        break;
      }
      case 26: case 27: {  // vvcurveto, hhcurveto
        int i = 0;
        std::int32_t extra = 0;
        // An odd count puts the first curve's cross-direction delta in front; extra is cleared
        // after that curve, so the others start straight.
        if (n % 2) extra = s[i++];
        if ((n - i) % 4) Throw(E_ERR_READING_FONT);
        for (; i + 3 < n; i += 4) {
          if (op == 26) pen.Curve(extra, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
          else pen.Curve(s[i], extra, s[i + 1], s[i + 2], s[i + 3], 0);
          extra = 0;
        }
        m_Top = 0;
        break;
      }
      case 30: case 31: {  // vhcurveto, hvcurveto
        if (n < 4 || n % 4 > 1) Throw(E_ERR_READING_FONT);
        bool horizontal = op == 31;
        for (int i = 0; i + 3 < n; i += 4, horizontal = !horizontal) {
          // One operand beyond a multiple of four goes to the last curve, whose end would
          // otherwise be exactly horizontal or vertical. With 9 operands, the curve at i = 4 takes
          // s[8].
          const bool last = i + 4 == n - 1;
          const std::int32_t tail = last ? s[i + 4] : 0;
          if (horizontal) pen.Curve(s[i], 0, s[i + 1], s[i + 2], tail, s[i + 3]);
          else pen.Curve(0, s[i], s[i + 1], s[i + 2], s[i + 3], tail);
        }
        m_Top = 0;
        break;
      }
      case 256 + 34: {  // hflex
        need(7);
        pen.Curve(s[0], 0, s[1], s[2], s[3], 0);
        // Taking back s[2] brings the end to the starting y.
        pen.Curve(s[4], 0, s[5], -s[2], s[6], 0);
        m_Top = 0;
        break;
      }
      case 256 + 35: {  // flex
        // The 13th operand must be present but plays no part in the drawing.
        need(13);
        pen.Curve(s[0], s[1], s[2], s[3], s[4], s[5]);
        pen.Curve(s[6], s[7], s[8], s[9], s[10], s[11]);
        m_Top = 0;
        break;
      }
      case 256 + 36: {  // hflex1
        need(9);
        pen.Curve(s[0], s[1], s[2], s[3], s[4], 0);
        // The final dy undoes the three before it: 5, 10 and -3 need -12 to end at the starting
        // height.
        pen.Curve(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        m_Top = 0;
        break;
      }
      case 256 + 37: {  // flex1
        need(11);
        std::int64_t dx = 0, dy = 0;
        // The sums of the first five deltas pick the main axis. The last operand moves along it,
        // and the other coordinate returns to the start: sums of 100 and 3 end with (s[10], -3).
        // Equal sums count as vertical.
        for (int i = 0; i < 10; i += 2) {
          dx += s[i];
          dy += s[i + 1];
        }
        pen.Curve(s[0], s[1], s[2], s[3], s[4], s[5]);
        if (std::llabs(dx) > std::llabs(dy)) pen.Curve(s[6], s[7], s[8], s[9], s[10], static_cast<std::int32_t>(-dy));
        else pen.Curve(s[6], s[7], s[8], s[9], static_cast<std::int32_t>(-dx), s[10]);
        m_Top = 0;
        break;
      }
      case 14: {  // endchar
        // Without a width, endchar has either no operands or the four of an accented character, so
        // 1 or 5 reveals one.
        const int w = takeWidth(n == 1 || n == 5);
        if (pass == Pass::Width) return width;
        if (pass == Pass::Copy) {
          // endchar finishes the program even inside a subroutine: bytes up to and including it
          // are written, and the open frames are abandoned.
          Append(*out, runStart, pos);
          if (n - w == 4) {
            const std::int32_t bchar = IntPart(s[w + 2]), achar = IntPart(s[w + 3]);
            // Codes that do not fit a byte leave m_HasAccents false here, whereas the outline pass
            // rejects them.
            if (bchar >= 0 && bchar <= 255 && achar >= 0 && achar <= 255) {
              m_HasAccents = true;
              m_AccentBase = static_cast<std::uint8_t>(bchar);
              m_AccentMark = static_cast<std::uint8_t>(achar);
            }
          }
          return width;
        }
        pen.Finish();
        if (n - w == 4 && accentDepth == 0) {
          // An accented character: base at the origin, accent at (adx, ady),
          // both found through the standard encoding.
          const std::int32_t adx = s[w], ady = s[w + 1];
          const std::int32_t bchar = IntPart(s[w + 2]), achar = IntPart(s[w + 3]);
          if (bchar < 0 || bchar > 255 || achar < 0 || achar > 255) Throw(E_ERR_READING_FONT);
          const std::uint16_t base = m_Font.GlyphOfSID(StandardEncodingSID(static_cast<std::uint8_t>(bchar)));
          const std::uint16_t accent = m_Font.GlyphOfSID(StandardEncodingSID(static_cast<std::uint8_t>(achar)));
          const std::int32_t keep = width;
          const std::uint8_t *bs, *be, *as, *ae;
          m_Font.ElementRange(m_Font.CharStringsIndex(), base, bs, be);
          m_Font.ElementRange(m_Font.CharStringsIndex(), accent, as, ae);
          // Both parts use the accented glyph's dictionary and their widths are discarded; the
          // caller gets the width found here.
          BuildOutline(bs, be, dict, *sink, x, y, accentDepth + 1);
          BuildOutline(as, ae, dict, *sink, x + static_cast<double>(adx) / kOne, y + static_cast<double>(ady) / kOne,
                       accentDepth + 1);
          return keep;
        }
        return width;
      }
      case 10: case 29: {  // callsubr, callgsubr
        need(1);
        const bool local = op == 10;
        const TCFFIndex& subrs = local ? dict.LocalSubrs : m_Font.GlobalSubrs();
        const std::int32_t bias = local ? dict.LocalBias : m_Font.GlobalBias();
        // The bias is added back to the stored number: with a bias of 107, operand -100 selects
        // entry 7.
        const std::int64_t index = static_cast<std::int64_t>(IntPart(m_Stack[--m_Top])) + bias;
        if (index < 0 || index >= static_cast<std::int64_t>(subrs.Count())) Throw(E_ERR_READING_FONT);
        // Also guards frames, which has exactly kMaxCallDepth entries.
        if (depth >= kMaxCallDepth) Throw(E_CFF_TOO_MANY_SUBR_CALLS);
        const std::uint8_t *ss, *se;
        m_Font.ElementRange(subrs, static_cast<std::uint32_t>(index), ss, se);
        if (pass == Pass::Copy) {
          // The number must lie in the run being copied; one pushed by a caller or by a finished
          // subroutine cannot be cut out here.
          if (lastNumber < runStart || lastNumber >= pos) Throw(E_ERR_READING_FONT);
          Append(*out, runStart, lastNumber);
          runStart = ss;
        }
        frames[depth++] = Frame{pos, end};
        pos = ss;
        end = se;
        break;
      }
      case 11: {  // return
        if (depth == 0) Throw(E_ERR_READING_FONT);
        // Leaves out the return byte, so the inlined body flows straight into the caller's bytes
        // after the call.
        if (pass == Pass::Copy) Append(*out, runStart, pos - 1);
        --depth;
        pos = frames[depth].Pos;
        end = frames[depth].End;
        runStart = pos;
        break;
      }
      // Arithmetic and storage.
      case 256 + 3: need(2); m_Top--; s[m_Top - 1] = (s[m_Top - 1] && s[m_Top]) ? kOne : 0; break;
      case 256 + 4: need(2); m_Top--; s[m_Top - 1] = (s[m_Top - 1] || s[m_Top]) ? kOne : 0; break;
      case 256 + 5: need(1); s[m_Top - 1] = s[m_Top - 1] ? 0 : kOne; break;
      // INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX.
      case 256 + 9: need(1); if (s[m_Top - 1] < 0) s[m_Top - 1] = s[m_Top - 1] == INT32_MIN ? INT32_MAX : -s[m_Top - 1]; break;
      // Added as unsigned so that overflow wraps instead of being undefined.
      case 256 + 10: need(2); m_Top--; s[m_Top - 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[m_Top - 1]) + static_cast<std::uint32_t>(s[m_Top])); break;
      case 256 + 11: need(2); m_Top--; s[m_Top - 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[m_Top - 1]) - static_cast<std::uint32_t>(s[m_Top])); break;
      case 256 + 12: need(2); m_Top--; s[m_Top - 1] = Div16(s[m_Top - 1], s[m_Top]); break;
      case 256 + 14: need(1); s[m_Top - 1] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(s[m_Top - 1])); break;
      case 256 + 15: need(2); m_Top--; s[m_Top - 1] = s[m_Top - 1] == s[m_Top] ? kOne : 0; break;
      case 256 + 18: need(1); m_Top--; break;
      case 256 + 20: {  // put
        need(2);
        const std::int32_t i = IntPart(s[m_Top - 1]);
        // An index outside 0 to 31 stores nothing, and get answers 0 for it.
        if (i >= 0 && i < 32) m_Transient[i] = s[m_Top - 2];
        m_Top -= 2;
        break;
      }
      case 256 + 21: {  // get
        need(1);
        const std::int32_t i = IntPart(s[m_Top - 1]);
        s[m_Top - 1] = (i >= 0 && i < 32) ? m_Transient[i] : 0;
        break;
      }
      case 256 + 22: {  // ifelse
        need(4);
        m_Top -= 3;
        // The operands are a, b, v1, v2 from the bottom: a stays if v1 <= v2, otherwise b replaces
        // it.
        if (s[m_Top + 1] > s[m_Top + 2]) s[m_Top - 1] = s[m_Top];
        break;
      }
      case 256 + 23: {  // random
        m_Random = m_Random * 1103515245u + 12345u;
        // Gives 1 to 65535, a fraction above 0 and below 1.
        Push(static_cast<std::int32_t>((m_Random >> 16) % 0xFFFF) + 1);
        break;
      }
      case 256 + 24: need(2); m_Top--; s[m_Top - 1] = Mul16(s[m_Top - 1], s[m_Top]); break;
      case 256 + 26: {  // sqrt
        need(1);
        const std::int32_t v = s[m_Top - 1];
        // Scaling before the root keeps the result in 16.16: 4.0 is 262144, and the root of 262144
        // * 65536 is 131072, or 2.0.
        s[m_Top - 1] = v <= 0 ? 0 : static_cast<std::int32_t>(std::sqrt(static_cast<double>(v) * kOne));
        break;
      }
      case 256 + 27: need(1); Push(s[m_Top - 1]); break;
      case 256 + 28: { need(2); std::int32_t t = s[m_Top - 1]; s[m_Top - 1] = s[m_Top - 2]; s[m_Top - 2] = t; break; }
      case 256 + 29: {  // index
        need(1);
        std::int32_t i = IntPart(s[m_Top - 1]);
        const int below = m_Top - 1;
        // A negative index copies the top element, as 0 does; one too large copies the lowest.
        if (i < 0) i = 0;
        if (below == 0) Throw(E_CFF_STACK_UNDERFLOW);
        if (i >= below) i = below - 1;
        s[m_Top - 1] = s[below - 1 - i];
        break;
      }
      case 256 + 30: {  // roll
        need(2);
        const std::int32_t count = IntPart(s[m_Top - 2]);
        std::int32_t shift = IntPart(s[m_Top - 1]);
        m_Top -= 2;
        if (count < 0 || count > m_Top) Throw(E_CFF_STACK_UNDERFLOW);
        if (count > 1) {
          std::int32_t* base = s + m_Top - count;
          // Brings shift into 0 to count - 1: for three elements, -1 becomes 2. A shift of 1 turns
          // a b c into c a b, the top being on the right.
          shift %= count;
          if (shift < 0) shift += count;
          std::int32_t tmp[kStackSize];
          for (std::int32_t k = 0; k < count; ++k) tmp[(k + shift) % count] = base[k];
          for (std::int32_t k = 0; k < count; ++k) base[k] = tmp[k];
        }
        break;
      }
      // Accepted in each pass; under the default case they would stop the outline pass.
      case 16: case 256 + 0: case 256 + 8: case 256 + 13:
        m_Top = 0;
        break;
      default:
        if (pass == Pass::Outline) Throw(E_CFF_UNKNOWN_OPERATOR);
        m_Top = 0;
        break;
    }
  }
  // Writes the tail of a program that ends without endchar. The copy pass gets here only at the
  // top level.
  if (pass == Pass::Copy) Append(*out, runStart, end);
  pen.Finish();
  return width;
}

} // namespace DRV_FONT
