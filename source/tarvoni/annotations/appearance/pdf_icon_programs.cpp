// The icon programs of notes and file attachments and the interpreter that
// draws them. Icons are outlined in black with round ends; a shape that
// shows white inside the annotation colour is a subpath wound the other way
// round, which the nonzero fill leaves out.
#include "tarvoni/annotations/appearance/pdf_icon_programs.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/drv_exception.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// Control-point distance of a quarter circle drawn with one Bézier curve.
constexpr float kIconKappa = 0.5522848f;

// Appends operations and their operands to a program.
class CIconBuilder {
 public:
  CIconBuilder(float width, float height) {
    m_Program.Width = width;
    m_Program.Height = height;
  }
  TIconProgram Take() { return std::move(m_Program); }

  void Op(TIconOp code, std::initializer_list<float> args = {}) {
    m_Program.Ops.push_back(code);
    m_Program.Args.insert(m_Program.Args.end(), args);
  }
  void M(float x, float y) { Op(ioMoveTo, {x, y}); }
  void L(float x, float y) { Op(ioLineTo, {x, y}); }
  void C(float x1, float y1, float x2, float y2, float x3, float y3) { Op(ioCurve, {x1, y1, x2, y2, x3, y3}); }
  // Black outlines of the given width with round caps and joins.
  void Outline(float width, bool round = true) {
    Op(ioStrokeGray, {0});
    Op(ioLineWidth, {width});
    if (round) {
      Op(ioLineCap, {1});
      Op(ioLineJoin, {1});
    }
  }
  // The shape filled white, then drawn again for a fill in the annotation
  // colour, to which the caller adds what shows white inside it.
  template <class F>
  void WhiteBacked(F shape) {
    Op(ioFillGray, {1});
    shape();
    Op(ioFill);
    Op(ioFillAnnotColor);
    shape();
  }
  // A polygon through the points, closed.
  void Polygon(std::initializer_list<float> xy) {
    const float* p = xy.begin();
    M(p[0], p[1]);
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2) L(p[i], p[i + 1]);
    Op(ioClosePath);
  }
  // An ellipse around (cx, cy), counter-clockwise or clockwise, closed.
  void Ellipse(float cx, float cy, float rx, float ry, bool clockwise = false) {
    const float kx = rx * kIconKappa, ky = ry * (clockwise ? -kIconKappa : kIconKappa), sy = clockwise ? -ry : ry;
    M(cx + rx, cy);
    C(cx + rx, cy + ky, cx + kx, cy + sy, cx, cy + sy);
    C(cx - kx, cy + sy, cx - rx, cy + ky, cx - rx, cy);
    C(cx - rx, cy - ky, cx - kx, cy - sy, cx, cy - sy);
    C(cx + kx, cy - sy, cx + rx, cy - ky, cx + rx, cy);
    Op(ioClosePath);
  }
  // A rectangle with rounded corners, counter-clockwise or clockwise, closed.
  void RoundRect(float x0, float y0, float x1, float y1, float r, bool clockwise = false) {
    const float k = r * (1 - kIconKappa);
    if (!clockwise) {
      M(x0 + r, y0);
      L(x1 - r, y0);
      C(x1 - k, y0, x1, y0 + k, x1, y0 + r);
      L(x1, y1 - r);
      C(x1, y1 - k, x1 - k, y1, x1 - r, y1);
      L(x0 + r, y1);
      C(x0 + k, y1, x0, y1 - k, x0, y1 - r);
      L(x0, y0 + r);
      C(x0, y0 + k, x0 + k, y0, x0 + r, y0);
    } else {
      M(x0 + r, y0);
      C(x0 + k, y0, x0, y0 + k, x0, y0 + r);
      L(x0, y1 - r);
      C(x0, y1 - k, x0 + k, y1, x0 + r, y1);
      L(x1 - r, y1);
      C(x1 - k, y1, x1, y1 - k, x1, y1 - r);
      L(x1, y0 + r);
      C(x1, y0 + k, x1 - k, y0, x1 - r, y0);
    }
    Op(ioClosePath);
  }

 private:
  TIconProgram m_Program;
};

// A speech bubble cut out of a rounded square.
TIconProgram Comment() {
  CIconBuilder b(18, 18);
  b.Outline(0.59f);
  b.WhiteBacked([&b]() { b.RoundRect(0.3f, 0.3f, 17.7f, 17.7f, 0.97f); });
  b.Polygon({3.5f, 14.8f, 14.5f, 14.8f, 14.5f, 7.0f, 8.5f, 7.0f, 4.6f, 3.4f, 5.6f, 7.0f, 3.5f, 7.0f});
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A question mark and its dot cut out of a disc.
TIconProgram Help() {
  CIconBuilder b(21, 21);
  b.Outline(0.59f);
  b.WhiteBacked([&b]() { b.Ellipse(10.5f, 10.5f, 9.86f, 9.86f); });
  b.M(6.8f, 13.2f);
  b.C(6.8f, 15.6f, 8.5f, 17.2f, 10.5f, 17.2f);
  b.C(12.6f, 17.2f, 14.2f, 15.6f, 14.2f, 13.6f);
  b.C(14.2f, 11.9f, 11.7f, 11.6f, 11.7f, 10.4f);
  b.L(11.7f, 8.6f);
  b.L(9.3f, 8.6f);
  b.L(9.3f, 10.9f);
  b.C(9.3f, 12.5f, 11.8f, 12.5f, 11.8f, 13.6f);
  b.C(11.8f, 14.4f, 11.2f, 14.9f, 10.5f, 14.9f);
  b.C(9.7f, 14.9f, 9.2f, 14.3f, 9.2f, 13.2f);
  b.Op(ioClosePath);
  b.Polygon({9.3f, 4.0f, 9.3f, 6.6f, 11.7f, 6.6f, 11.7f, 4.0f});
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A caret: a triangle with its tip at the top.
TIconProgram Insert() {
  CIconBuilder b(17, 20);
  b.Op(ioTransform, {1, 0, 0, 1, 8.5386f, 19.8545f});
  b.Outline(0.59f, false);
  b.Op(ioFillAnnotColor);
  b.M(0, 0);
  b.L(-8.39f, -19.719f);
  b.L(8.388f, -19.719f);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A key standing on its toothed shaft, a hole in its round bow.
TIconProgram Key() {
  CIconBuilder b(13, 18);
  auto silhouette = [&b]() {
    static const float kShaft[][2] = {{7.7f, 0.6f}, {7.7f, 2.0f}, {9.6f, 2.0f}, {9.6f, 3.6f}, {7.7f, 3.6f},
                                      {7.7f, 4.8f}, {9.0f, 4.8f}, {9.0f, 6.4f}, {7.7f, 6.4f}, {7.7f, 8.7f}};
    b.M(5.3f, 0.6f);
    for (const auto& p : kShaft) b.L(p[0], p[1]);
    b.C(9.7f, 9.2f, 11.1f, 10.9f, 11.1f, 12.9f);
    b.C(11.1f, 15.4f, 9.0f, 17.5f, 6.5f, 17.5f);
    b.C(4.0f, 17.5f, 1.9f, 15.4f, 1.9f, 12.9f);
    b.C(1.9f, 10.9f, 3.3f, 9.2f, 5.3f, 8.7f);
    b.Op(ioClosePath);
  };
  b.Outline(0.59f);
  b.WhiteBacked(silhouette);
  b.Ellipse(6.5f, 14.3f, 1.5f, 1.5f, true);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A caret over the letters N and P.
TIconProgram NewParagraph() {
  CIconBuilder b(13, 20);
  b.Outline(0.59f);
  b.Op(ioFillAnnotColor);
  b.Polygon({6.5f, 19.6f, 0.295f, 12.4f, 12.705f, 12.4f});
  b.Op(ioCloseFillStroke);
  b.Op(ioTransform, {1, 0, 0, 1, 0.5f, 1.2f});
  b.Polygon({0, 0, 1.2f, 0, 1.2f, 6.3f, 4.0f, 0, 5.2f, 0, 5.2f, 9.0f, 4.0f, 9.0f, 4.0f, 2.7f, 1.2f, 9.0f, 0, 9.0f});
  b.Op(ioCloseFillStroke);
  b.Op(ioTransform, {1, 0, 0, 1, 7.1f, 1.2f});
  b.M(0, 0);
  b.L(1.2f, 0);
  b.L(1.2f, 3.6f);
  b.L(3.0f, 3.6f);
  b.C(4.5f, 3.6f, 5.5f, 4.6f, 5.5f, 6.3f);
  b.C(5.5f, 8.0f, 4.5f, 9.0f, 3.0f, 9.0f);
  b.L(0, 9.0f);
  b.Op(ioClosePath);
  b.M(1.2f, 4.8f);
  b.L(1.2f, 7.8f);
  b.L(2.9f, 7.8f);
  b.C(3.7f, 7.8f, 4.2f, 7.2f, 4.2f, 6.3f);
  b.C(4.2f, 5.4f, 3.7f, 4.8f, 2.9f, 4.8f);
  b.Op(ioClosePath);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A sheet with rounded corners and four lines of text.
TIconProgram Note() {
  CIconBuilder b(18, 20);
  b.Op(ioTransform, {1, 0, 0, 1, 16.959f, 1.3672f});
  b.Op(ioStrokeGray, {0});
  b.Op(ioLineWidth, {0.61f});
  b.Op(ioFillAnnotColor);
  b.M(0, 0);
  b.C(0, -0.434f, -0.352f, -0.785f, -0.784f, -0.785f);
  b.L(-14.911f, -0.785f);
  b.C(-15.345f, -0.785f, -15.696f, -0.434f, -15.696f, 0);
  b.L(-15.696f, 17.266f);
  b.C(-15.696f, 17.699f, -15.345f, 18.051f, -14.911f, 18.051f);
  b.L(-0.784f, 18.051f);
  b.C(-0.352f, 18.051f, 0, 17.699f, 0, 17.266f);
  b.Op(ioCloseFillStroke);
  static const float kLines[][2] = {{4.4023f, 13.9243f}, {4.4019f, 11.2207f}, {4.4023f, 8.5176f}, {4.4023f, 5.8135f}};
  for (const auto& at : kLines) {
    b.Op(ioTransform, {1, 0, 0, 1, at[0], at[1]});
    b.M(0, 0);
    b.L(9.418f, 0);
  }
  b.Op(ioStroke);
  return b.Take();
}

// A pilcrow on a white disc.
TIconProgram Paragraph() {
  CIconBuilder b(20, 20);
  b.Outline(0.59f);
  b.Op(ioFillGray, {1});
  b.Ellipse(10, 10, 9.662f, 9.662f);
  b.Op(ioCloseFillStroke);
  b.Op(ioFillAnnotColor);
  b.M(8.6f, 4.0f);
  b.L(9.8f, 4.0f);
  b.L(9.8f, 14.6f);
  b.L(11.2f, 14.6f);
  b.L(11.2f, 4.0f);
  b.L(12.4f, 4.0f);
  b.L(12.4f, 15.8f);
  b.L(8.2f, 15.8f);
  b.C(6.6f, 15.8f, 5.4f, 14.6f, 5.4f, 13.0f);
  b.C(5.4f, 11.4f, 6.6f, 10.2f, 8.2f, 10.2f);
  b.L(8.6f, 10.2f);
  b.Op(ioClosePath);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// Four bars in a white square, each with a black shadow.
TIconProgram Graph() {
  CIconBuilder b(20, 20);
  b.Outline(0.39f);
  b.Op(ioFillGray, {1});
  b.Polygon({0.27f, 0.27f, 19.65f, 0.27f, 19.65f, 19.65f, 0.27f, 19.65f});
  b.Op(ioCloseFillStroke);
  static const float kBars[4][3] = {{1.89f, 4.98f, 14.53f}, {6.34f, 9.43f, 10.24f}, {10.79f, 13.88f, 17.6f},
                                    {15.24f, 18.34f, 13.16f}};
  auto bars = [&b](float dx, float dy) {
    for (const auto& bar : kBars) {
      const float x0 = bar[0] + dx, x1 = bar[1] + dx, y0 = 1.35f + dy, y1 = bar[2] + dy;
      b.Polygon({x0, y0, x1, y0, x1, y1, x0, y1});
    }
  };
  b.Op(ioFillGray, {0});
  bars(0, 0);
  b.Op(ioFill);
  b.Op(ioFillAnnotColor);
  bars(-0.54f, 0.55f);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A paper clip: a long loop with a shorter one inside it.
TIconProgram PaperClip() {
  CIconBuilder b(7, 17);
  b.Outline(0.59f);
  b.Op(ioFillAnnotColor);
  b.RoundRect(0.4f, 0.4f, 6.6f, 16.6f, 3.1f);
  b.RoundRect(1.6f, 1.6f, 5.4f, 15.4f, 1.9f, true);
  b.RoundRect(2.3f, 4.2f, 4.7f, 13.6f, 1.2f);
  b.RoundRect(3.0f, 4.9f, 4.0f, 12.9f, 0.5f, true);
  b.Op(ioCloseFillStroke);
  return b.Take();
}

// A push pin: a needle under a head with two ridges.
TIconProgram PushPin() {
  CIconBuilder b(14, 20);
  b.Outline(0.61f);
  b.Op(ioFillAnnotColor);
  b.Polygon({6.5f, 9.0f, 7.5f, 9.0f, 7.0f, 0.4f});
  b.Op(ioCloseFillStroke);
  b.Polygon({2.0f, 9.0f, 12.0f, 9.0f, 12.0f, 10.2f, 9.0f, 12.0f, 9.0f, 16.0f, 11.0f, 16.6f, 11.0f, 19.4f, 3.0f,
             19.4f, 3.0f, 16.6f, 5.0f, 16.0f, 5.0f, 12.0f, 2.0f, 10.2f});
  b.Op(ioCloseFillStroke);
  b.Op(ioLineWidth, {0.2f});
  b.M(3.6f, 17.6f);
  b.L(10.4f, 17.6f);
  b.M(3.6f, 18.4f);
  b.L(10.4f, 18.4f);
  b.Op(ioStroke);
  return b.Take();
}

// A tag with a hole, three lines of writing and a string.
TIconProgram Tag() {
  CIconBuilder b(20, 16);
  auto tag = [&b]() {
    b.Polygon({0.5f, 8.0f, 4.5f, 3.2f, 19.5f, 3.2f, 19.5f, 12.8f, 4.5f, 12.8f});
    b.Ellipse(5.2f, 8.0f, 1.1f, 1.1f, true);
  };
  b.Outline(0.59f);
  b.Op(ioFillAnnotColor);
  tag();
  b.Op(ioFill);
  tag();
  b.Op(ioStroke);
  b.Op(ioFillGray, {0});
  b.Polygon({8.0f, 10.0f, 17.5f, 10.0f, 17.5f, 10.8f, 8.0f, 10.8f});
  b.Polygon({8.0f, 7.6f, 17.5f, 7.6f, 17.5f, 8.4f, 8.0f, 8.4f});
  b.Polygon({8.0f, 5.2f, 14.0f, 5.2f, 14.0f, 6.0f, 8.0f, 6.0f});
  b.Op(ioFill);
  b.M(5.2f, 8.0f);
  b.C(4.0f, 11.0f, 2.0f, 12.5f, 1.0f, 15.5f);
  b.Op(ioStroke);
  return b.Take();
}

// A gray level of an operation as a packed value: 255 steps, rounded.
double GrayLevel(float level) {
  const double v = std::floor(static_cast<double>(level) * 255 + 0.5);
  return std::clamp(v, 0.0, 255.0) / 255;
}

} // namespace

const TIconProgram& TextIconProgram(std::int32_t icon) {
  static const TIconProgram kIcons[] = {Comment(), Help(), Insert(), Key(), NewParagraph(), Note(), Paragraph()};
  return icon >= aiComment && icon <= aiParagraph ? kIcons[icon] : kIcons[aiComment];
}

const TIconProgram& FileAttachIconProgram(std::int32_t icon) {
  static const TIconProgram kIcons[] = {Graph(), PaperClip(), PushPin(), Tag()};
  return icon >= faiGraph && icon <= faiTag ? kIcons[icon] : kIcons[faiGraph];
}

void RunIconProgram(DOCDRV::CStream& out, const TIconProgram& program, const TAppearanceBox& box,
                    const TAnnotColor& fill) {
  static constexpr std::uint8_t kOperands[16] = {4, 4, 6, 0, 0, 0, 2, 2, 0, 1, 1, 1, 1, 1, 6, 0};
  const double sx = program.Width > 0 ? (box.x2 - box.x1) / program.Width : 1;
  const double sy = program.Height > 0 ? (box.y2 - box.y1) / program.Height : 1;
  double m[6] = {1, 0, 0, 1, 0, 0};
  TPoint current;
  std::size_t next = 0;
  // A point of the program through the current transformation, rounded to
  // single precision, then placed in the box.
  auto at = [&](const float* a) {
    const float x = static_cast<float>(m[0] * a[0] + m[2] * a[1] + m[4]);
    const float y = static_cast<float>(m[1] * a[0] + m[3] * a[1] + m[5]);
    return TPoint{box.x1 + sx * x, box.y1 + sy * y};
  };
  for (const std::uint8_t code : program.Ops) {
    if (code > ioStroke || next + kOperands[code] > program.Args.size())
      throw DOCDRV::CDrvException(EngineErr::kUnknown);
    const float* a = program.Args.data() + next;
    next += kOperands[code];
    switch (code) {
      case ioCurveToEnd: {
        const TPoint p1 = at(a), p3 = at(a + 2);
        PutCurveTo(out, p1.x, p1.y, p3.x, p3.y, p3.x, p3.y);
        current = p3;
        break;
      }
      case ioCurveFromCurrent: {
        const TPoint p2 = at(a), p3 = at(a + 2);
        PutCurveTo(out, current.x, current.y, p2.x, p2.y, p3.x, p3.y);
        current = p3;
        break;
      }
      case ioCurve: {
        const TPoint p1 = at(a), p2 = at(a + 2), p3 = at(a + 4);
        PutCurveTo(out, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        current = p3;
        break;
      }
      case ioClosePath: Put(out, "h\n"); break;
      case ioFill: Put(out, "f\n"); break;
      case ioCloseFillStroke: Put(out, "b\n"); break;
      case ioLineTo:
        current = at(a);
        PutLineTo(out, current.x, current.y);
        break;
      case ioMoveTo:
        current = at(a);
        PutMoveTo(out, current.x, current.y);
        break;
      case ioFillAnnotColor: PutColor(out, fill, false); break;
      case ioFillGray: PutF(out, "%f g\n", GrayLevel(a[0])); break;
      case ioStrokeGray: PutF(out, "%f G\n", GrayLevel(a[0])); break;
      case ioLineCap: PutF(out, "%d J\n", static_cast<int>(a[0] + 0.1f)); break;
      case ioLineJoin: PutF(out, "%d j\n", static_cast<int>(a[0] + 0.1f)); break;
      case ioLineWidth: PutF(out, "%f w\n", static_cast<double>(a[0]) * std::min(sx, sy)); break;
      case ioTransform:
        for (int i = 0; i < 6; ++i) m[i] = a[i];
        break;
      default: Put(out, "S\n"); break;
    }
  }
}

} // namespace Tarvoni
