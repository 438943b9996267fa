// Rewriting a glyph's advance width inside its charstring, so that a program
// and the widths of a PDF font that embeds it agree. The number bytes are
// replaced in place in the form they had.
#include <cstdint>
#include <cstring>

#include "font/drv_glyph_names.h"
#include "font/drv_type1.h"

namespace DRV_FONT {

// An operand of the width pass: its value and where its encoding starts.
struct CType1::TWidthOperand {
  std::int32_t Value;
  std::uint32_t Offset;
};

struct CType1::TWidthRun {
  TWidthOperand Stack[kStackSize];
  int Sp{0};
  T1Glyph* Glyph{nullptr};
  std::uint16_t Width{0};
  // The last division: its divisor and where that number starts.
  bool Divided{false};
  std::int32_t Divisor{0};
  std::uint32_t DivisorOffset{0};
  std::uint32_t QuotientOffset{0};
  bool Shrunk{false};  // the last width written took one byte less
  bool Ended{false};   // an endchar was reached, in the glyph or a subroutine
  std::uint32_t Budget{kMaxGlyphOperations};  // numbers and operators left
};

bool CType1::SetGlyphWidth(std::uint32_t glyph, std::uint16_t width) {
  if (glyph >= m_Glyphs.size()) return false;
  TWidthRun run;
  run.Glyph = &m_Glyphs[glyph];
  run.Width = width;
  m_Depth = 0;
  return RewriteWidth(run, run.Glyph->Offset, run.Glyph->Length) == 0;
}

std::int32_t CType1::RewriteWidth(TWidthRun& run, std::uint32_t offset, std::uint32_t length) {
  if (++m_Depth > kMaxDepth) {
    --m_Depth;
    return E_STACK_OVERFLOW;
  }
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{m_Depth};
  if (offset > m_Buf.size() || length > m_Buf.size() - offset) return E_ERR_READING_FONT;
  std::uint32_t at = offset;
  std::uint32_t end = offset + length;
  TWidthOperand* const s = run.Stack;
  int& sp = run.Sp;
  auto drop = [&](int n) -> bool {
    if (sp < n) return false;
    sp -= n;
    return true;
  };
  while (at < end) {
    if (run.Budget == 0) return E_ERR_READING_FONT;
    --run.Budget;
    const std::uint32_t start = at;
    const std::uint8_t v = m_Buf[at++];
    if (v >= 32) {
      std::int32_t number;
      if (v <= 246) {
        number = v - 139;
      } else if (v <= 254) {
        if (at >= end) return E_ERR_READING_FONT;
        const std::int32_t w = m_Buf[at++];
        number = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
      } else {
        if (end - at < 4) return E_ERR_READING_FONT;
        number = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Buf[at]) << 24 |
                                           static_cast<std::uint32_t>(m_Buf[at + 1]) << 16 |
                                           static_cast<std::uint32_t>(m_Buf[at + 2]) << 8 | m_Buf[at + 3]);
        at += 4;
      }
      if (sp >= kStackSize - 1) return E_STACK_OVERFLOW;
      s[sp++] = {number, start};
      continue;
    }
    bool ok = true;
    switch (v) {
      case 1: case 3: case 5: case 21: ok = drop(2); break;
      case 4: case 6: case 7: case 22: ok = drop(1); break;
      case 8: ok = drop(6); break;
      case 30: case 31: ok = drop(4); break;
      case 9: case 15: break;
      case 10: {
        if (sp < 1) return E_STACK_UNDERFLOW;
        const std::int32_t index = s[--sp].Value;
        if (index < 0 || static_cast<std::uint32_t>(index) >= m_Subrs.size()) return E_ERR_READING_FONT;
        const T1Subr& subr = m_Subrs[static_cast<std::size_t>(index)];
        if (subr.Length == 0) break;  // an entry the array left undefined does nothing
        const std::int32_t rc = RewriteWidth(run, subr.Offset, subr.Length);
        if (rc < kReturn) return rc;
        // An endchar inside the subroutine ends the glyph, as it does for
        // the outline; a subroutine that runs out of bytes without return
        // returns all the same, and the glyph goes on.
        if (run.Ended) return 0;
        break;
      }
      case 11: return kReturn;
      case 13: {  // hsbw: the width is the second operand
        if (sp < 2) return E_STACK_UNDERFLOW;
        const std::int32_t rc = EncodeWidth(run, s[sp - 1], offset, end);
        if (rc != 0) return rc;
        if (run.Shrunk) {
          // What follows moved one byte to the left.
          run.Shrunk = false;
          --at;
          --end;
          --length;
        }
        sp = 0;
        break;
      }
      case 14:
        run.Ended = true;
        return 0;
      case 12: {
        if (at >= end) return E_ERR_READING_FONT;
        const std::uint8_t op = m_Buf[at++];
        switch (op) {
          case 0: break;
          case 1: case 2: ok = drop(6); break;
          case 6: {  // seac: the base glyph carries the width too
            if (sp < 5) return E_STACK_UNDERFLOW;
            const std::int32_t bchar = s[sp - 2].Value;
            sp = 0;
            const char* name = bchar >= 0 && bchar < 256 ? StandardEncodingName(static_cast<std::uint32_t>(bchar)) : nullptr;
            const std::int32_t base = FindGlyph(name);
            // seac ends the glyph, wherever it stands.
            run.Ended = true;
            if (!name || base < 0) return 0;
            return RewriteWidth(run, m_Glyphs[static_cast<std::size_t>(base)].Offset,
                                m_Glyphs[static_cast<std::size_t>(base)].Length);
          }
          case 7:  // sbw: sbx sby wx wy
            if (sp < 4) return E_STACK_UNDERFLOW;
            run.Ended = true;  // the width is found: the walk ends here
            return EncodeWidth(run, s[sp - 2], offset, end);
          case 12: {  // div
            if (sp < 2) return E_STACK_UNDERFLOW;
            if (s[sp - 1].Value == 0) return E_ERR_READING_FONT;
            run.Divided = true;
            run.Divisor = s[sp - 1].Value;
            run.DivisorOffset = s[sp - 1].Offset;
            run.QuotientOffset = s[sp - 2].Offset;
            // The one quotient beyond 32 bits (the smallest number by -1)
            // wraps as the interpreter's does instead of trapping.
            s[sp - 2].Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                static_cast<std::uint64_t>(static_cast<std::int64_t>(s[sp - 2].Value) / s[sp - 1].Value)));
            --sp;
            break;
          }
          case 16: {
            if (sp < 2) return E_STACK_UNDERFLOW;
            const std::int32_t other = s[sp - 1].Value, n = s[sp - 2].Value;
            sp -= 2;
            if (other > 13 || other < 0 || n < 0 || n > sp) return E_ERR_READING_FONT;
            if (other == 0) {
              if (n != 3 || end - at < 6 || std::memcmp(&m_Buf[at], "\x0c\x11\x0c\x11\x0c\x21", 6) != 0)
                return E_ERR_READING_FONT;
              at += 6;
              sp -= 3;
            } else if (other == 3) {
              if (n != 1 || end - at < 2 || m_Buf[at] != 12 || m_Buf[at + 1] != 17) return E_ERR_READING_FONT;
              at += 2;
            } else if (other >= 12) {
              sp -= n;
            }
            break;
          }
          case 17: ok = drop(1); break;
          case 33: ok = drop(2); break;
          default: return E_ERR_READING_FONT;
        }
        break;
      }
      default:
        return E_ERR_READING_FONT;
    }
    if (!ok) return E_STACK_UNDERFLOW;
  }
  return 0;
}

std::int32_t CType1::EncodeWidth(TWidthRun& run, const TWidthOperand& operand, std::uint32_t charStart,
                                 std::uint32_t charEnd) {
  // 64 bits throughout: the units per em, the width and the divisor come
  // from the font and the document, and their products pass 32 bits; a
  // value no operand form can carry is refused below.
  const std::int64_t upem = m_UnitsPerEm ? m_UnitsPerEm : 1000;
  const std::int64_t wanted = run.Width;
  std::int64_t c = wanted * upem / 1000;
  for (int step = 0; step < 10; ++step) {
    const std::int64_t shown = c * 1000 / upem;
    if (shown < wanted) ++c;
    else if (shown > wanted) --c;
    else break;
  }
  const bool divided = run.Divided && run.QuotientOffset == operand.Offset;
  std::int64_t divisor = divided ? run.Divisor : 1;
  std::uint8_t* const p = m_Buf.data() + operand.Offset;
  const std::uint8_t form = *p;
  auto fits = [&](std::int64_t value) {
    if (form >= 32 && form <= 246) return value >= -107 && value <= 107;
    if (form >= 247 && form <= 250) return value >= -107 && value <= 1131;
    return form == 255 && value >= INT32_MIN && value <= INT32_MAX;
  };
  if (!fits(c * divisor) && divided && m_Buf[run.DivisorOffset] >= 32 && m_Buf[run.DivisorOffset] <= 246) {
    // Another one-byte divisor may bring the value into the numerator's form.
    const bool wider = run.Glyph->AdvanceX < c;
    std::int64_t d = divisor;
    while (!fits(c * d) && (wider ? d > 1 : d < 106)) d += wider ? -1 : 1;
    if (!fits(c * d)) return E_ERR_READING_FONT;
    divisor = d;
    m_Buf[run.DivisorOffset] = static_cast<std::uint8_t>(d + 139);
  }
  if (!fits(c * divisor)) return E_ERR_READING_FONT;
  const auto value = static_cast<std::int32_t>(c * divisor);
  if (form == 255) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    p[1] = static_cast<std::uint8_t>(u >> 24);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 8);
    p[4] = static_cast<std::uint8_t>(u);
  } else if (form <= 246) {
    p[0] = static_cast<std::uint8_t>(value + 139);
  } else if (value >= 108) {
    p[0] = static_cast<std::uint8_t>(((value - 108) >> 8) + 247);
    p[1] = static_cast<std::uint8_t>((value - 108) & 0xFF);
  } else {
    // A small width needs one byte: the rest of the charstring moves left
    // and its last byte becomes endchar, never reached. The number must lie
    // in the charstring being walked (operands may come from a caller).
    if (operand.Offset < charStart || operand.Offset + 2 > charEnd) return E_ERR_READING_FONT;
    p[0] = static_cast<std::uint8_t>(value + 139);
    std::memmove(p + 1, p + 2, charEnd - (operand.Offset + 2));
    m_Buf[charEnd - 1] = 14;
    if (run.Glyph->Offset == charStart && run.Glyph->Length > 0) --run.Glyph->Length;
    run.Shrunk = true;
  }
  run.Glyph->AdvanceX = c;
  return 0;
}

} // namespace DRV_FONT
