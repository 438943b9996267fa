// Frames of field appearances: the background, the border in its style
// (solid, dashed, underline, the two shaded bands of inset and bevelled
// borders) and the clip of the text area.
#include "tarvoni/forms/pdf_field_frame.h"
#include "foundation/drv_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tarvoni {

namespace {

using DOCDRV::kPi;

// Space 2 makes ColorOperator take its gray branch, which reads only the low byte, so level runs
// from 0 (black) to 255 (white).
TAnnotColor Gray(std::uint32_t level) { return TAnnotColor{level, 2}; }

bool Raised(std::int32_t style) { return style == bsBevelled || style == bsInset || style == bsUserDefined; }

// Appends to the caller's string by reference, so text the caller adds to that string directly,
// such as a dash pattern, lands in sequence with these operators. Operands end in a space and
// operators in a newline, because content streams are postfix: numbers first, then the operator.
class COps {
 public:
  explicit COps(std::string& out) : m_Out(out) {}
  COps& N(double v) {
    m_Out += ContentNumber(v);
    m_Out += ' ';
    return *this;
  }
  COps& Op(const char* op) {
    m_Out += op;
    m_Out += '\n';
    return *this;
  }
  void Fill(const TAnnotColor& c) { m_Out += ColorOperator(c, false) + "\n"; }
  void Stroke(const TAnnotColor& c) { m_Out += ColorOperator(c, true) + "\n"; }
  void LineWidth(double w) { N(w).Op("w"); }
  void Rect(double x, double y, double w, double h, const char* paint) {
    N(x).N(y).N(w).N(h).Op("re");
    Op(paint);
  }
  // Six corners as x, y pairs. The path is not closed explicitly, since filling closes it
  // implicitly.
  void Polygon(const double (&p)[12], const char* paint) {
    N(p[0]).N(p[1]).Op("m");
    for (int i = 2; i < 12; i += 2) N(p[i]).N(p[i + 1]).Op("l");
    Op(paint);
  }
  // A counter-clockwise arc from a0 to a1 degrees in pieces of at most 90.
  void Arc(double cx, double cy, double r, double a0, double a1) {
    while (a1 <= a0) a1 += 360;
    // The small subtraction keeps rounding noise from adding a piece: 360 degrees gives 4 pieces.
    // Arc(225, 45) has been raised to end at 405, so it spans 180 degrees and gives 2.
    const int pieces = static_cast<int>(std::ceil((a1 - a0) / 90.0 - 1e-9));
    const double step = (a1 - a0) / pieces * kPi / 180.0;
    // The control-point distance, relative to the radius, with which a cubic Bézier curve follows
    // an arc of this angle; about 0.5523 for a quarter circle. The control points lie on the
    // tangents at both ends, so adjoining pieces meet smoothly.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0 * kPi / 180.0;
    N(cx + r * std::cos(a)).N(cy + r * std::sin(a)).Op("m");
    for (int i = 0; i < pieces; ++i, a += step) {
      const double b = a + step;
      N(cx + r * (std::cos(a) - k * std::sin(a))).N(cy + r * (std::sin(a) + k * std::cos(a)));
      N(cx + r * (std::cos(b) + k * std::sin(b))).N(cy + r * (std::sin(b) - k * std::cos(b)));
      N(cx + r * std::cos(b)).N(cy + r * std::sin(b)).Op("c");
    }
  }
  void Circle(double cx, double cy, double r) { Arc(cx, cy, r, 0, 360); }

 private:
  std::string& m_Out;
};

} // namespace

std::string ContentNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.4f", value);
  std::string text(buf);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A tiny negative value such as -0.00001 prints as "-0.0000" and is trimmed to "-0", which
  // becomes plain zero here.
  if (text == "-0" || text.empty()) text = "0";
  return text;
}

TAnnotColor DarkenColor(const TAnnotColor& color, std::int32_t amount) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed arithmetic lets the result go below zero before it is clamped; unsigned it would wrap
    // to a huge value. With amount 50, a byte of 255 becomes 205 and one of 32 becomes 0.
    const std::int32_t byte = static_cast<std::int32_t>((color.Value >> shift) & 0xFF) - amount;
    out |= static_cast<std::uint32_t>(std::max(byte, 0)) << shift;
  }
  return TAnnotColor{out, color.Space};
}

// The byte order depends on the space: RGB keeps red in the lowest byte, CMYK keeps cyan in the
// highest. So 0x0000FF in RGB gives "1 0 0 rg", and 0xFF000000 in CMYK gives "1 0 0 0 k".
std::string ColorOperator(const TAnnotColor& color, bool stroke) {
  const std::uint32_t v = color.Value;
  auto c = [v](int shift) { return ContentNumber(static_cast<double>((v >> shift) & 0xFF) / 255.0); };
  if (color.Space == 0) return c(0) + " " + c(8) + " " + c(16) + (stroke ? " RG" : " rg");
  if (color.Space == 1) return c(24) + " " + c(16) + " " + c(8) + " " + c(0) + (stroke ? " K" : " k");
  return c(0) + (stroke ? " G" : " g");
}

// With a border width of 1, text fields get 2, or 3 for raised styles, and other fields 3 or 4. A
// plain text field without a border gets 0.
double FieldTextInset(bool textField, std::int32_t style, double bw) {
  if (textField) return Raised(style) ? 2 * bw + 1 : (bw > 0 ? bw + 1 : 0);
  return Raised(style) ? 2 * bw + 2 : bw + 2;
}

double FieldBandInset(std::int32_t style, double bw) { return Raised(style) ? 2 * bw : bw; }

std::string FieldFrameOperators(const TFieldFrame& f) {
  std::string out;
  COps ops(out);
  const double W = f.Width, H = f.Height, bw = f.BorderWidth, hw = bw / 2;
  const bool hasBack = !f.Back.IsNone(), hasBorder = !f.Border.IsNone();
  // Computed even when there is no background, so it is meaningful only where hasBack is true.
  const TAnnotColor back = f.Down ? DarkenColor(f.Back, 50) : f.Back;
  const bool grayDown = !hasBack && f.Down && f.CheckBox;
  // Bevelled and inset frames need only a width, as their bands have colours of their own; the
  // other styles also need a border colour. Past this test, solid, dashed and underline can
  // therefore stroke f.Border without checking it.
  if (!((hasBorder || f.Style == bsBevelled || f.Style == bsInset) && bw > 0)) {
    if (hasBack || grayDown) {
      ops.Fill(hasBack ? back : Gray(192));
      ops.Rect(0, 0, W, H, "f");
      ops.Rect(0, 0, W, H, "W n");
    }
    return out;
  }
  if (f.Style > bsDashed) return out;
  ops.LineWidth(bw);
  // The rectangle is inset by half the line width because a stroke is centred on its path; the
  // line's outer edge then meets the box. Stroking consumes the path, so it is built again for the
  // clip.
  auto borderAndClip = [&]() {
    if (!hasBorder) return;
    ops.Stroke(f.Border);
    ops.Rect(hw, hw, W - bw, H - bw, "s");
    ops.Rect(hw, hw, W - bw, H - bw, "W n");
  };
  // Both bands are bw wide and lie just inside the border line. For a 100 by 20 box with bw 1,
  // this one runs (1,1), (1,19), (99,19), (98,18), (2,18), (2,2), and meets the other along the
  // diagonals at two corners.
  const double upperLeft[12] = {bw, bw, bw, H - bw, W - bw, H - bw, W - 2 * bw, H - 2 * bw, 2 * bw, H - 2 * bw, 2 * bw, 2 * bw};
  const double lowerRight[12] = {W - bw, H - bw, W - bw, bw, bw, bw, 2 * bw, 2 * bw, W - 2 * bw, 2 * bw, W - 2 * bw, H - 2 * bw};
  switch (f.Style) {
    case bsSolid:
    case bsDashed: {
      if (f.Style == bsDashed) out += "[" + ContentNumber(3 * bw) + " " + ContentNumber(3 * bw) + "] 0 d\n";
      ops.Stroke(f.Border);
      if (hasBack || grayDown) {
        ops.Fill(hasBack ? back : Gray(192));
        ops.Rect(hw, hw, W - bw, H - bw, "b");
      } else {
        ops.Rect(hw, hw, W - bw, H - bw, "s");
      }
      if (f.CombCells > 1 && f.CombCells <= kMaxCombSeparatorCells) {
        // Starts at 1 because n cells need n - 1 lines: 4 cells over a width of 100 give x = 25,
        // 50 and 75. The lines collect in one path that a single S strokes.
        for (std::int32_t i = 1; i < f.CombCells; ++i) {
          const double x = W * i / f.CombCells;
          ops.N(x).N(hw).Op("m").N(x).N(H - hw).Op("l");
        }
        ops.Op("S");
      }
      ops.Rect(bw, bw, W - 2 * bw, H - 2 * bw, "W n");
      break;
    }
    case bsUnderline:
      if (hasBack || grayDown) {
        ops.Fill(hasBack ? back : Gray(192));
        ops.Rect(0, 0, W, H, "f");
      }
      ops.Stroke(f.Border);
      ops.N(0).N(0).Op("m").N(W).N(0).Op("l").Op("S");
      break;
    case bsInset: {
      TAnnotColor band;
      if (hasBack) {
        ops.Fill(back);
        ops.Rect(0, 0, W, H, "f");
        band = Gray(f.Down ? 0 : 128);
      } else if (grayDown) {
        ops.Fill(Gray(192));
        ops.Rect(0, 0, W, H, "f");
        band = Gray(0);
      } else {
        band = Gray(f.OwnStyle == bsInset ? 128 : 192);
      }
      ops.Fill(band);
      ops.Polygon(upperLeft, "f");
      ops.Fill(Gray(f.Down ? 255 : 192));
      ops.Polygon(lowerRight, "f");
      borderAndClip();
      break;
    }
    case bsBevelled: {
      if (hasBack) {
        // Uses the undarkened background even when pressed; the pressed look comes from swapping
        // the colours of the two bands below.
        ops.Fill(f.Back);
        ops.Rect(0, 0, W, H, "f");
      }
      const TAnnotColor shade = hasBack ? DarkenColor(f.Back, 50) : Gray(192);
      ops.Fill(f.Down ? shade : Gray(255));
      ops.Polygon(upperLeft, "f");
      ops.Fill(f.Down ? Gray(255) : shade);
      ops.Polygon(lowerRight, "f");
      borderAndClip();
      break;
    }
    default: break;
  }
  return out;
}

std::string RadioFrameOperators(const TFieldFrame& f, double cx, double cy, double r) {
  std::string out;
  COps ops(out);
  // rr centres the border line and rv the shaded ring directly inside it. With r 10 and bw 2, rr
  // is 9 and the border covers 8 to 10, while rv is 7 and the ring covers 6 to 8.
  const double bw = f.BorderWidth, rr = r - bw / 2, rv = r - 1.5 * bw;
  const bool hasBack = !f.Back.IsNone(), hasBorder = !f.Border.IsNone();
  const TAnnotColor back = f.Down ? DarkenColor(f.Back, 50) : f.Back;
  if (!((hasBorder || f.Style == bsBevelled || f.Style == bsInset) && bw > 0)) {
    if (hasBack) {
      ops.Fill(f.Back);
      ops.Circle(cx, cy, r);
      // W only marks the path for clipping and takes effect after the painting operator, so one
      // circle serves for both the fill and the clip.
      ops.Op("W f");
    }
    return out;
  }
  if (f.Style > bsDashed) return out;
  ops.LineWidth(bw);
  switch (f.Style) {
    case bsBevelled:
    case bsInset: {
      if (hasBack || f.Down) {
        ops.Fill(hasBack ? back : Gray(192));
        ops.Circle(cx, cy, rr);
        ops.Op("f");
      }
      TAnnotColor upper, lower;
      if (f.Down) {
        upper = Gray(0);
        lower = Gray(255);
      } else if (f.Style == bsBevelled) {
        upper = Gray(255);
        lower = hasBack ? DarkenColor(f.Back, 65) : Gray(0);
      } else {
        upper = Gray(128);
        lower = Gray(192);
      }
      ops.Stroke(upper);
      // From 45 to 225 degrees counter-clockwise is the upper left half of the ring; the second
      // arc wraps past 360 to cover the lower right.
      ops.Arc(cx, cy, rv, 45, 225);
      ops.Op("S");
      ops.Stroke(lower);
      ops.Arc(cx, cy, rv, 225, 45);
      ops.Op("S");
      if (hasBorder) {
        ops.Stroke(f.Border);
        ops.Circle(cx, cy, rr);
        ops.Op("W s");
      }
      break;
    }
    default: {  // solid, dashed, underline
      const bool dashed = f.Style == bsDashed;
      if (dashed) out += "[" + ContentNumber(3 * bw) + " " + ContentNumber(3 * bw) + "] 0 d\n";
      ops.Stroke(f.Border);
      if (hasBack || f.Down) ops.Fill(hasBack ? back : Gray(192));
      ops.Circle(cx, cy, rr);
      ops.Op(hasBack || f.Down ? "b" : "S");
      // Restores a solid line, as the dash pattern would otherwise stay in force for strokes that
      // follow in the same graphics state.
      if (dashed) out += "[] 0 d\n";
      ops.Circle(cx, cy, rr);
      ops.Op("W n");
      break;
    }
  }
  return out;
}

} // namespace Tarvoni
