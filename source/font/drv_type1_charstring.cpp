// The Type 1 charstring interpreter: glyph outlines, and the measuring pass
// that gives every glyph its top and the font a computed bounding box.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "font/drv_glyph_names.h"
#include "font/drv_type1.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

namespace {
constexpr const char* kSourceTag = "source/font/drv_type1_charstring";

// Operands and the current point are 32-bit integers, as the format's
// numbers are: "div" divides without a fraction. Sums wrap instead of
// overflowing.
std::int32_t Wrap(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
std::int32_t Add(std::int32_t a, std::int32_t b) noexcept { return Wrap(static_cast<std::int64_t>(a) + b); }

// A value for a 16-bit field, held at the field's limits.
std::int16_t Clamp16(std::int64_t v) noexcept {
  return static_cast<std::int16_t>(std::max<std::int64_t>(-32768, std::min<std::int64_t>(32767, v)));
}

// The points of a cubic curve at t = 0, 1/4, 1/2 and 3/4 by forward
// differencing, truncated to integers, then its end point. Quarter steps
// keep every difference a multiple of 1/64, which a double holds exactly.
class CCurveFlattener {
 public:
  CCurveFlattener(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, std::int32_t x3, std::int32_t y3) noexcept
      : m_EndX(x3), m_EndY(y3) {
    Init(0, x0, x1, x2, x3);
    Init(1, y0, y1, y2, y3);
  }
  // False once the end point was given.
  bool Next(std::int32_t& x, std::int32_t& y) noexcept {
    if (m_Step > 4) return false;
    if (m_Step++ == 4) {
      x = m_EndX;
      y = m_EndY;
      return true;
    }
    x = static_cast<std::int32_t>(std::trunc(m_P[0]));
    y = static_cast<std::int32_t>(std::trunc(m_P[1]));
    for (int i = 0; i < 2; ++i) {
      m_P[i] += m_D1[i];
      m_D1[i] += m_D2[i];
      m_D2[i] += m_D3[i];
    }
    return true;
  }

 private:
  void Init(int i, double p0, double p1, double p2, double p3) noexcept {
    // B(t) = a t^3 + b t^2 + c t + p0 with steps of h = 1/4.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 3 * p0 - 6 * p1 + 3 * p2, c = 3 * (p1 - p0);
    const double h = 0.25, h2 = h * h, h3 = h2 * h;
    m_P[i] = p0;
    m_D1[i] = a * h3 + b * h2 + c * h;
    m_D2[i] = 6 * a * h3 + 2 * b * h2;
    m_D3[i] = 6 * a * h3;
  }
  double m_P[2]{}, m_D1[2]{}, m_D2[2]{}, m_D3[2]{};
  std::int32_t m_EndX, m_EndY;
  int m_Step{0};
};

} // namespace

// The state of one glyph run: the operand stack (shared by nested
// subroutines, as the format requires), the current point, the contour and
// flex state, and where the result goes.
struct CType1::TRun {
  DOCDRV::CErrLog* Log{nullptr};
  CGlyphOutline* Outline{nullptr};  // null in the measuring pass
  T1Glyph* Glyph{nullptr};
  std::int32_t Stack[kStackSize]{};
  int Sp{0};
  std::int32_t X{0}, Y{0};
  bool Open{false};   // a contour has been started with a move
  bool Drawn{false};  // ... and has segments
  bool Ended{false};  // endchar was met
  int Flex{0};
  struct TPoint {
    std::int32_t X, Y;
  };
  TPoint FlexStart{};
  TPoint FlexPoints[7]{};
  TPoint FlexLast{};
  bool WidenBBox{false};
  std::int16_t* BBox{nullptr};
  // The outline pass maps every point through the font matrix scaled to
  // the units per em (x' = M0 x + M2 y, y' = M1 x + M3 y); off for an
  // upright matrix, whose points are the charstring's own.
  bool Transform{false};
  double M[4]{1, 0, 0, 1};
  // Numbers and operators left to this glyph run.
  std::uint32_t Budget{kMaxGlyphOperations};
  bool StopAtWidth{false};  // the run ends once hsbw or sbw gave the advance

  double OutX(std::int32_t x, std::int32_t y) const noexcept { return Transform ? M[0] * x + M[2] * y : x; }
  double OutY(std::int32_t x, std::int32_t y) const noexcept { return Transform ? M[1] * x + M[3] * y : y; }
  void Note(const char* message, int line) const {
    if (Log) Log->AddMessage(kSourceTag, line, message, -1, -1);
  }
  void Reach(std::int32_t x, std::int32_t y) {
    // Measuring: the glyph's top and, without a valid /FontBBox, the font's
    // box, which starts at 0 0 0 0 and only grows.
    if (!Glyph) return;
    const auto clamp = [](std::int32_t v) { return static_cast<std::int16_t>(std::max(-32768, std::min(32767, v))); };
    if (clamp(y) > Glyph->Top) Glyph->Top = clamp(y);
    if (!WidenBBox || !BBox) return;
    BBox[0] = std::min(BBox[0], clamp(x));
    BBox[1] = std::min(BBox[1], clamp(y));
    BBox[2] = std::max(BBox[2], clamp(x));
    BBox[3] = std::max(BBox[3], clamp(y));
  }
  void Move(std::int32_t x, std::int32_t y) {
    X = x;
    Y = y;
    if (Flex) return;
    if (Outline && Drawn) Outline->Close();
    Open = true;
    Drawn = false;
  }
  void BeginSegment() {
    if (!Outline || Drawn) return;
    // A segment without a preceding move starts at the current point.
    Outline->MoveTo(OutX(X, Y), OutY(X, Y));
    Open = Drawn = true;
  }
  void Line(std::int32_t x, std::int32_t y) {
    if (Outline) {
      BeginSegment();
      Outline->LineTo(OutX(x, y), OutY(x, y));
    } else {
      Reach(x, y);
    }
    X = x;
    Y = y;
  }
  void Curve(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    if (Outline) {
      BeginSegment();
      Outline->CubicTo(OutX(x1, y1), OutY(x1, y1), OutX(x2, y2), OutY(x2, y2), OutX(x3, y3), OutY(x3, y3));
    } else {
      // Four flattened segments are enough for the top and the box.
      CCurveFlattener flattener(X, Y, x1, y1, x2, y2, x3, y3);
      for (std::int32_t px, py; flattener.Next(px, py);) Reach(px, py);
    }
    X = x3;
    Y = y3;
  }
  void Close() {
    if (Outline && Drawn) Outline->Close();
    Open = Drawn = false;
  }
};

std::int32_t CType1::RunCharString(TRun& run, std::uint32_t offset, std::uint32_t length, std::int32_t x,
                                   std::int32_t y) {
  if (++m_Depth > kMaxDepth) {
    run.Note("Type1 font exceeds maximum recursion depth!", __LINE__);
    --m_Depth;
    return E_STACK_OVERFLOW;
  }
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{m_Depth};
  if (offset > m_Buf.size() || length > m_Buf.size() - offset) return E_ERR_READING_FONT;
  const std::uint8_t* p = m_Buf.data() + offset;
  const std::uint8_t* const end = p + length;
  std::int32_t* const s = run.Stack;
  int& sp = run.Sp;
  run.X = x;
  run.Y = y;
  const std::int32_t startX = x, startY = y;

  auto underflow = [&]() {
    run.Note("Type1 font causes a stack underflow!", __LINE__);
    return E_STACK_UNDERFLOW;
  };
#define NEED(n) \
  if (sp < (n)) return underflow()

  while (p < end) {
    if (run.Budget == 0) return E_ERR_READING_FONT;
    --run.Budget;
    const std::uint8_t v = *p++;
    if (v >= 32) {
      std::int32_t number;
      if (v <= 246) {
        number = static_cast<std::int32_t>(v) - 139;
      } else if (v <= 250) {
        if (p >= end) return E_ERR_READING_FONT;
        number = (static_cast<std::int32_t>(v) - 247) * 256 + *p++ + 108;
      } else if (v <= 254) {
        if (p >= end) return E_ERR_READING_FONT;
        number = -(static_cast<std::int32_t>(v) - 251) * 256 - *p++ - 108;
      } else {
        if (end - p < 4) return E_ERR_READING_FONT;
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                                static_cast<std::uint32_t>(p[2]) << 8 | p[3];
        p += 4;
        number = static_cast<std::int32_t>(u);
      }
      if (sp >= kStackSize - 1) {
        run.Note("Type1 font causes a stack overflow!", __LINE__);
        return E_STACK_OVERFLOW;
      }
      s[sp++] = number;
      continue;
    }
    switch (v) {
      case 1:  // hstem
      case 3:  // vstem
        NEED(2);
        sp = 0;
        break;
      case 4:  // vmoveto
        NEED(1);
        run.Move(run.X, Add(run.Y, s[sp - 1]));
        sp = 0;
        break;
      case 5:  // rlineto
        NEED(2);
        run.Line(Add(run.X, s[sp - 2]), Add(run.Y, s[sp - 1]));
        sp = 0;
        break;
      case 6:  // hlineto
        NEED(1);
        run.Line(Add(run.X, s[sp - 1]), run.Y);
        sp = 0;
        break;
      case 7:  // vlineto
        NEED(1);
        run.Line(run.X, Add(run.Y, s[sp - 1]));
        sp = 0;
        break;
      case 8: {  // rrcurveto
        NEED(6);
        const std::int32_t* a = s + sp - 6;
        const std::int32_t x1 = Add(run.X, a[0]), y1 = Add(run.Y, a[1]);
        const std::int32_t x2 = Add(x1, a[2]), y2 = Add(y1, a[3]);
        run.Curve(x1, y1, x2, y2, Add(x2, a[4]), Add(y2, a[5]));
        sp = 0;
        break;
      }
      case 9:  // closepath
        run.Close();
        sp = 0;
        break;
      case 10: {  // callsubr
        NEED(1);
        const std::int32_t index = s[--sp];
        // An entry the array left undefined holds no bytes: its run does
        // nothing.
        if (index < 0 || static_cast<std::uint32_t>(index) >= m_Subrs.size()) return E_ERR_READING_FONT;
        const T1Subr& subr = m_Subrs[static_cast<std::size_t>(index)];
        const std::int32_t rc = RunCharString(run, subr.Offset, subr.Length, run.X, run.Y);
        if (rc < kReturn) return rc;
        // An endchar inside the subroutine ends the glyph, as the format
        // defines it: running on would draw what the glyph put after its
        // end.
        if (run.Ended) return 0;
        break;
      }
      case 11:  // return
        return kReturn;
      case 13:  // hsbw
        NEED(2);
        run.X = Add(startX, s[sp - 2]);
        run.Y = startY;
        if (run.Glyph) {
          run.Glyph->SideBearingX = Add(run.Glyph->SideBearingX, s[sp - 2]);
          run.Glyph->AdvanceX = s[sp - 1];
          run.Glyph->AdvanceY = 0;
        }
        sp = 0;
        if (run.StopAtWidth) {
          run.Ended = true;
          return 0;
        }
        break;
      case 14:  // endchar
        run.Close();
        run.Ended = true;
        return 0;
      case 15:  // old moveto, tolerated and ignored
        sp = 0;
        break;
      case 21:  // rmoveto
        NEED(2);
        run.Move(Add(run.X, s[sp - 2]), Add(run.Y, s[sp - 1]));
        sp = 0;
        break;
      case 22:  // hmoveto
        NEED(1);
        run.Move(Add(run.X, s[sp - 1]), run.Y);
        sp = 0;
        break;
      case 30: {  // vhcurveto
        NEED(4);
        const std::int32_t* a = s + sp - 4;
        const std::int32_t x1 = run.X, y1 = Add(run.Y, a[0]);
        const std::int32_t x2 = Add(x1, a[1]), y2 = Add(y1, a[2]);
        run.Curve(x1, y1, x2, y2, Add(x2, a[3]), y2);
        sp = 0;
        break;
      }
      case 31: {  // hvcurveto
        NEED(4);
        const std::int32_t* a = s + sp - 4;
        const std::int32_t x1 = Add(run.X, a[0]), y1 = run.Y;
        const std::int32_t x2 = Add(x1, a[1]), y2 = Add(y1, a[2]);
        run.Curve(x1, y1, x2, y2, x2, Add(y2, a[3]));
        sp = 0;
        break;
      }
      case 12: {
        if (p >= end) return E_ERR_READING_FONT;
        const std::uint8_t op = *p++;
        switch (op) {
          case 0:  // dotsection
            sp = 0;
            break;
          case 1:  // vstem3
          case 2:  // hstem3
            NEED(6);
            sp = 0;
            break;
          case 6: {  // seac
            NEED(5);
            const std::int32_t* a = s + sp - 5;
            sp = 0;
            return RunSeac(run, a[0], a[1], a[2], a[3], a[4]);
          }
          case 7:  // sbw
            NEED(4);
            run.X = Add(startX, s[sp - 4]);
            run.Y = Add(startY, s[sp - 3]);
            if (run.Glyph) {
              run.Glyph->SideBearingX = Add(run.Glyph->SideBearingX, s[sp - 4]);
              run.Glyph->SideBearingY = Add(run.Glyph->SideBearingY, s[sp - 3]);
              run.Glyph->AdvanceX = s[sp - 2];
              run.Glyph->AdvanceY = s[sp - 1];
            }
            sp = 0;
            if (run.StopAtWidth) {
              run.Ended = true;
              return 0;
            }
            break;
          case 12:  // div: the quotient truncated toward zero
            NEED(2);
            if (s[sp - 1] == 0) return E_ERR_READING_FONT;
            s[sp - 2] = Wrap(static_cast<std::int64_t>(s[sp - 2]) / s[sp - 1]);
            --sp;
            break;
          case 16: {  // callothersubr
            NEED(2);
            const std::int32_t other = s[sp - 1];
            const std::int32_t n = s[sp - 2];
            sp -= 2;
            if (n < 0 || n > sp) return underflow();
            if (other == 0) {
              // End of flex: "pop pop setcurrentpoint" follows and is
              // skipped. The reference point and the six points collected
              // make the two curves the format defines, not a chain of
              // lines through the reference and control points, which
              // would cut a spike into the outline and miss the curve.
              if (n != 3 || end - p < 6 || std::memcmp(p, "\x0c\x11\x0c\x11\x0c\x21", 6) != 0)
                return E_ERR_READING_FONT;
              p += 6;
              sp -= 3;
              const TRun::TPoint* f = run.FlexPoints;
              const int collected = run.Flex - 1;
              run.Flex = 0;
              run.X = run.FlexStart.X;
              run.Y = run.FlexStart.Y;
              if (collected == 7) {
                // Point 0 is the reference point; 1-3 and 4-6 are the curves.
                run.Curve(f[1].X, f[1].Y, f[2].X, f[2].Y, f[3].X, f[3].Y);
                run.Curve(f[4].X, f[4].Y, f[5].X, f[5].Y, f[6].X, f[6].Y);
              } else if (collected > 0) {
                // Another number of points makes no curves: the sequence
                // ends at its last point.
                run.Line(run.FlexLast.X, run.FlexLast.Y);
              }
            } else if (other == 1) {
              // Arguments given to it stay on the stack.
              run.Flex = 1;
              run.FlexStart = {run.X, run.Y};
            } else if (other == 2) {
              // Each call collects the point the preceding moveto reached.
              // Outside a flex the point is where the outline stands
              // already: a line to it draws nothing, and no flex begins
              // (one would swallow the moves that follow).
              if (run.Flex > 0) {
                if (run.Flex <= 7) run.FlexPoints[run.Flex - 1] = {run.X, run.Y};
                run.FlexLast = {run.X, run.Y};
                if (run.Flex < 8) ++run.Flex;
                else run.Flex = 9;  // more than seven points: counted as "not seven"
              }
            } else if (other == 3) {
              // Hint replacement: the argument stays for the callsubr
              // that follows "pop".
              if (n != 1 || end - p < 2 || p[0] != 12 || p[1] != 17) return E_ERR_READING_FONT;
              p += 2;
            } else if (other == 12 || other == 13) {
              // Counter control: the format's procedures consume their
              // arguments, and fonts pass up to 22 of them; left on the
              // stack they would overflow it at the next numbers.
              sp -= n;
            } else {
              return E_ERR_READING_FONT;
            }
            break;
          }
          case 17:  // pop
            NEED(1);
            --sp;
            break;
          case 33:  // setcurrentpoint
            NEED(2);
            run.X = s[sp - 2];
            run.Y = s[sp - 1];
            sp = 0;
            break;
          default:
            return E_ERR_READING_FONT;
        }
        break;
      }
      default:
        return E_ERR_READING_FONT;
    }
  }
#undef NEED
  return 0;
}

std::int32_t CType1::RunSeac(TRun& run, std::int32_t asb, std::int32_t adx, std::int32_t ady, std::int32_t bchar,
                             std::int32_t achar) {
  const char* baseName = bchar >= 0 && bchar < 256 ? StandardEncodingName(static_cast<std::uint32_t>(bchar)) : nullptr;
  const char* accentName = achar >= 0 && achar < 256 ? StandardEncodingName(static_cast<std::uint32_t>(achar)) : nullptr;
  const std::int32_t base = FindGlyph(baseName);
  if (!baseName || base < 0) return 0;
  // The composite's own side bearing places the accent as PostScript
  // interpreters do: at adx - asb from the composite's side bearing point.
  const std::int32_t sbx = run.Glyph ? run.Glyph->SideBearingX : 0;
  // The composite keeps its own advance and side bearing, saved before the
  // base glyph runs and restored at the end: its hsbw gives the character's
  // width, which PostScript interpreters advance by; the base glyph's would
  // make a composite wider than its base overlap the next character.
  T1Glyph* const owner = run.Glyph;
  T1Glyph saved = owner ? *owner : T1Glyph{};
  run.Sp = 0;
  run.Flex = 0;
  std::int32_t rc = RunCharString(run, m_Glyphs[static_cast<std::size_t>(base)].Offset,
                                  m_Glyphs[static_cast<std::size_t>(base)].Length, 0, 0);
  if (rc < 0) return rc;
  run.Ended = false;
  const std::int32_t accent = FindGlyph(accentName);
  if (accentName && accent >= 0) {
    run.Sp = 0;
    run.Flex = 0;
    if (owner) owner->SideBearingX = owner->SideBearingY = 0;
    rc = RunCharString(run, m_Glyphs[static_cast<std::size_t>(accent)].Offset,
                       m_Glyphs[static_cast<std::size_t>(accent)].Length, Add(adx, Wrap(static_cast<std::int64_t>(sbx) - asb)),
                       ady);
  }
  if (owner) {
    owner->AdvanceX = saved.AdvanceX;
    owner->AdvanceY = saved.AdvanceY;
    owner->SideBearingX = saved.SideBearingX;
    owner->SideBearingY = saved.SideBearingY;
  }
  run.Ended = true;
  return rc < 0 ? rc : 0;
}

std::int32_t CType1::LoadGlyphOutline(DOCDRV::CErrLog* log, std::uint32_t glyph, TGlyphMetrics& metrics,
                                      CGlyphOutline& outline) {
  if (glyph >= m_Glyphs.size()) {
    metrics = TGlyphMetrics{};
    return E_ERR_READING_FONT;
  }
  T1Glyph& g = m_Glyphs[glyph];
  g.SideBearingX = g.SideBearingY = 0;
  TRun run;
  run.Log = log;
  run.Outline = &outline;
  run.Glyph = &g;
  SetOutlineMatrix(run);
  m_Depth = 0;
  std::int32_t rc = RunCharString(run, g.Offset, g.Length, 0, 0);
  // A glyph program that ends with "return" is damaged, not a result.
  if (rc == kReturn) rc = E_ERR_READING_FONT;
  if (rc < 0) {
    metrics = TGlyphMetrics{};
    return rc;
  }
  run.Close();
  // The advance keeps its value whatever its size and sign (a 16-bit
  // reading would turn a wide advance or a negative one into another
  // number); the side bearings are held at the limits of their fields.
  const std::int64_t upem = m_UnitsPerEm ? m_UnitsPerEm : 1000;
  metrics.AdvanceX = static_cast<float>(static_cast<std::int64_t>(g.AdvanceX) * 1000 / upem);
  metrics.AdvanceY = static_cast<float>(static_cast<std::int64_t>(g.AdvanceY) * 1000 / upem);
  metrics.Lsb = Clamp16(static_cast<std::int64_t>(g.SideBearingX) * 1000 / upem);
  metrics.Tsb = Clamp16(static_cast<std::int64_t>(g.SideBearingY) * 1000 / upem);
  metrics.HaveBBox = 0;
  return 0;
}

void CType1::SetOutlineMatrix(TRun& run) const noexcept {
  const double* f = m_FontMatrix;
  // An upright matrix of equal scales gives the charstring's own points.
  if (f[1] == 0 && f[2] == 0 && f[0] == f[3] && f[0] > 0) return;
  const double upem = m_UnitsPerEm ? m_UnitsPerEm : 1000;
  double m[4];
  for (int i = 0; i < 4; ++i) {
    m[i] = f[i] * upem;
    // A matrix whose em has no sensible size (units per em held at 1000)
    // draws the glyph as the charstring gives it rather than stretched
    // beyond any page.
    if (!std::isfinite(m[i]) || std::fabs(m[i]) > 16) return;
  }
  run.Transform = true;
  std::copy(m, m + 4, run.M);
}

void CType1::ReadAdvances() {
  std::uint64_t left = (std::uint64_t{1} << 20) + 8 * static_cast<std::uint64_t>(m_Buf.size());
  for (T1Glyph& g : m_Glyphs) {
    g.AdvanceX = g.AdvanceY = g.SideBearingX = g.SideBearingY = 0;
    TRun run;
    run.Glyph = &g;
    run.StopAtWidth = true;
    run.Budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxGlyphOperations, left));
    const std::uint32_t given = run.Budget;
    m_Depth = 0;
    // A glyph that fails before its width keeps none; it fails again, on
    // its own, when it is drawn.
    if (RunCharString(run, g.Offset, g.Length, 0, 0) < 0) g.AdvanceX = g.AdvanceY = 0;
    left -= given - run.Budget;
  }
}

std::int32_t CType1::MeasureGlyphs() {
  if (m_Glyphs.empty()) return E_ERR_READING_FONT;
  for (std::int16_t& v : m_BBox) v = 0;
  // The pass as a whole gets a budget in proportion to the program, so that
  // many glyphs that each spend theirs cannot hold the opening up either.
  std::uint64_t left = (std::uint64_t{1} << 20) + 8 * static_cast<std::uint64_t>(m_Buf.size());
  for (T1Glyph& g : m_Glyphs) {
    g.SideBearingX = g.SideBearingY = 0;
    g.Top = 0;
    TRun run;
    run.Glyph = &g;
    run.WidenBBox = (m_Flags & kValidBBox) == 0;
    run.BBox = m_BBox;
    run.Budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxGlyphOperations, left));
    const std::uint32_t given = run.Budget;
    m_Depth = 0;
    const std::int32_t rc = RunCharString(run, g.Offset, g.Length, 0, 0);
    if (rc < 0) return rc == kReturn ? E_ERR_READING_FONT : rc;
    left -= given - run.Budget;
  }
  return 0;
}

} // namespace DRV_FONT
