// The path bracket of the metafile converter: widened paths, painting
// records with a null brush or pen, the end of the bracket for text, the
// clip escape of printer spool files, the straight pieces that stand for
// the curves of a clip path, and filled paths of a single curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "emf_test_util.h"

namespace metafile_paths_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrSelectObject = 37, emrCreatePen = 38, emrCreateBrushIndirect = 39, emrRectangle = 43,
                        emrBeginPath = 59, emrEndPath = 60, emrFillPath = 62, emrStrokeAndFillPath = 63,
                        emrStrokePath = 64, emrWidenPath = 66, emrExtEscape = 106;
constexpr std::uint32_t kNullBrush = 0x80000005u, kNullPen = 0x80000008u;

// A red brush (object 2) and a green pen (object 3), selected.
RecordWriter& RedBrushGreenPen(RecordWriter& w) {
  return w.Record(emrCreateBrushIndirect, {2, 0, 0x0000FF, 0})
      .Record(emrSelectObject, {2})
      .Record(emrCreatePen, {3, 0, 1, 0, 0x00FF00})
      .Record(emrSelectObject, {3});
}

RecordWriter& RectanglePath(RecordWriter& w) {
  return w.Record(emrBeginPath, {}).Record(emrRectangle, {10, 10, 50, 50}).Record(emrEndPath, {});
}

} // namespace

// After WidenPath, FillPath strokes the path with the pen instead of
// filling it (a null pen paints nothing); StrokeAndFillPath strokes and
// fills it as it does any path.
TEST(MetafilePaths, WidenedPathsAreStrokedWithThePen) {
  const struct {
    const char* name;
    bool nullPen;
    std::uint32_t paint;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"fill", false, emrFillPath, {"0 1 0 RG", "10 10 40 40 re S"}, {" rg ", "1 0 0 RG"}},
      {"fill with a null pen", true, emrFillPath, {}, {" re ", " rg ", " RG "}},
      {"stroke and fill", false, emrStrokeAndFillPath, {"1 0 0 rg", "0 1 0 RG", "10 10 40 40 re b"}, {"1 0 0 RG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w(kW, kH);
    RedBrushGreenPen(w);
    if (c.nullPen) w.Record(emrSelectObject, {kNullPen});
    RectanglePath(w).Record(emrWidenPath, {}).Record(c.paint, {0, 0, 0, 0});
    const Converted r = Convert("widened", w.Finish(), kW, kH);
    ASSERT_EQ(r.insert, 1) << r.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    const std::string stream = PageStream(r.pdf);
    for (const char* text : c.present) EXPECT_NE(stream.find(text), std::string::npos) << text << ": " << stream;
    for (const char* text : c.absent) EXPECT_EQ(stream.find(text), std::string::npos) << text << ": " << stream;
  }
}

// A painting record that finds nothing to paint with hands over to the
// record that paints what is left, whose comment follows its own.
TEST(MetafilePaths, NullBrushOrPenHandsOverToThePaintingLeft) {
  const struct {
    std::uint32_t paint;
    std::vector<std::uint32_t> select;
    const char* comments;
  } cases[] = {
      {emrFillPath, {kNullBrush}, "%FillPath32\n%AbortPath32\n"},
      {emrStrokePath, {kNullPen}, "%StrokePath32\n%AbortPath32\n"},
      {emrStrokeAndFillPath, {kNullBrush, kNullPen}, "%StrokeFillPath32\n%AbortPath32\n"},
      {emrStrokeAndFillPath, {kNullBrush}, "%StrokeFillPath32\n%StrokePath32\n"},
      {emrStrokeAndFillPath, {kNullPen}, "%StrokeFillPath32\n%FillPath32\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comments);
    RecordWriter w(kW, kH);
    for (std::uint32_t object : c.select) w.Record(emrSelectObject, {object});
    RectanglePath(w).Record(c.paint, {0, 0, 0, 0});
    const Converted r = Convert("hand-over", w.Finish(), kW, kH, 1);
    ASSERT_EQ(r.insert, 1) << r.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    const std::string comments = CommentLines(r.pdf);
    const std::string want = std::string("%EndPath32\n") + c.comments;
    ASSERT_GE(comments.size(), want.size()) << comments;
    EXPECT_EQ(comments.substr(comments.size() - want.size()), want) << comments;
  }
}

// A painting record ends the bracket even without EndPath: text after it
// is drawn, not kept for the path.
TEST(MetafilePaths, PaintingEndsTheBracketForText) {
  RecordWriter w(kW, kH);
  SelectLogicalFont(w, "Arial");
  RedBrushGreenPen(w).Record(emrBeginPath, {}).Record(emrRectangle, {10, 10, 50, 50}).Record(emrFillPath, {0, 0, 0, 0});
  GlyphText(w, 100, 100, {36, 37});
  const Converted r = Convert("text-after-fill", w.Finish(), kW, kH);
  ASSERT_EQ(r.insert, 1) << r.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
  const std::string stream = PageStream(r.pdf);
  EXPECT_NE(stream.find("10 10 40 40 re f"), std::string::npos) << stream;
  EXPECT_NE(stream.find(" BT "), std::string::npos) << stream;
}

// The clip escape of a spool file clips to the bracket's path and ends
// the bracket, but what is drawn before the EndPath still goes into the
// path: the second rectangle is stroked by StrokePath, not painted at once.
TEST(MetafilePaths, ClipEscapeLeavesThePathOpen) {
  RecordWriter w(kW, kH);
  RedBrushGreenPen(w);
  w.Record(emrExtEscape, {4096, 0}).Record(emrBeginPath, {}).Record(emrRectangle, {10, 10, 50, 50});
  w.Record(emrExtEscape, {4098, 0}).Record(emrExtEscape, {4097, 4, 2});
  w.Record(emrRectangle, {20, 20, 40, 40}).Record(emrEndPath, {}).Record(emrStrokePath, {0, 0, 0, 0});
  const Converted r = Convert("escape-clip", w.Finish(), kW, kH);
  ASSERT_EQ(r.insert, 1) << r.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
  const std::string stream = PageStream(r.pdf);
  EXPECT_NE(stream.find("10 10 40 40 re W n"), std::string::npos) << stream;
  EXPECT_NE(stream.find("20 20 20 20 re S"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("b*"), std::string::npos) << stream;
}

// The curves of a clip path become as many straight pieces as their bend
// needs: a large curve stays within half a unit of its true course, and a
// curve a few units across takes only a few pieces.
TEST(MetafilePaths, ClipPathCurvesArePiecedByTheirBend) {
  constexpr std::uint32_t emrPolyBezierTo = 5, emrMoveToEx = 27, emrLineTo = 54, emrCloseFigure = 61,
                          emrSelectClipPath = 67;
  constexpr int kSize = 1000;
  const struct {
    const char* name;
    double p[4][2];  // the curve, in metafile units (one to the point)
    std::size_t minPieces, maxPieces;
  } cases[] = {
      {"large", {{50, 900}, {50, 50}, {950, 50}, {950, 900}}, 2, 200},
      {"small", {{500, 500}, {500, 498}, {502, 498}, {502, 500}}, 2, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = [&](double t, int axis) {
      const double u = 1 - t;
      return u * u * u * c.p[0][axis] + 3 * u * u * t * c.p[1][axis] + 3 * u * t * t * c.p[2][axis] +
             t * t * t * c.p[3][axis];
    };
    // Distance of a point from the curve, by dense sampling.
    const auto offCurve = [&](double x, double y) {
      double best = HUGE_VAL;
      for (int i = 0; i <= 40000; ++i) best = std::min(best, std::hypot(at(i / 40000.0, 0) - x, at(i / 40000.0, 1) - y));
      return best;
    };
    std::vector<std::uint32_t> curve = {0, 0, kSize, kSize, 3};
    for (int i = 1; i < 4; ++i)
      for (int axis = 0; axis < 2; ++axis) curve.push_back(static_cast<std::uint32_t>(c.p[i][axis]));
    RecordWriter w(kSize, kSize);
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {static_cast<std::uint32_t>(c.p[0][0]),
                                                    static_cast<std::uint32_t>(c.p[0][1])});
    // Back to the start below the curve's ends, so that the figure is closed
    // by straight lines.
    w.Record(emrPolyBezierTo, curve).Record(emrLineTo, {static_cast<std::uint32_t>(c.p[3][0]), 960});
    w.Record(emrLineTo, {static_cast<std::uint32_t>(c.p[0][0]), 960}).Record(emrCloseFigure, {});
    w.Record(emrEndPath, {}).Record(emrSelectClipPath, {5}).Record(emrRectangle, {0, 0, kSize, kSize});
    const Converted r = Convert("curve-clip", w.Finish(), kSize, kSize);
    ASSERT_EQ(r.insert, 1) << r.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    // The clip polygon: the points of "x y m" and "x y l" up to "W* n"; the
    // page shows the metafile's units unchanged under a flip.
    const std::string stream = PageStream(r.pdf);
    const std::size_t end = stream.find(" W* n");
    ASSERT_NE(end, std::string::npos) << stream;
    const std::size_t start = stream.rfind(" q ", end);
    std::istringstream in(stream.substr(start + 3, end - start - 3));
    std::vector<std::pair<double, double>> polygon;
    for (double x, y; in >> x >> y;) {
      polygon.emplace_back(x, y);
      std::string op;
      in >> op;
    }
    // The pieces of the curve are the edges round the polygon whose ends
    // lie near it (the straight lines back end far from it); the middle
    // of each stays within half a unit of the curve too.
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const auto& a = polygon[i];
      const auto& b = polygon[(i + 1) % polygon.size()];
      if (offCurve(a.first, a.second) > 0.5 || offCurve(b.first, b.second) > 0.5) continue;
      ++pieces;
      EXPECT_LE(offCurve((a.first + b.first) / 2, (a.second + b.second) / 2), 0.5)
          << "piece from (" << a.first << ", " << a.second << ") to (" << b.first << ", " << b.second << ")";
    }
    EXPECT_GE(pieces, c.minPieces) << stream;
    EXPECT_LE(pieces, c.maxPieces) << stream;
  }
}

// A path of one curve that comes back to its start bounds a drop shape:
// FillPath, StrokeAndFillPath and an EMF+ path fill paint its inside like
// any closed figure. A path of one line still encloses nothing: FillPath
// draws it as its line.
TEST(MetafilePaths, SingleCurvePathsAreFilled) {
  constexpr std::uint32_t emrPolyBezierTo = 5, emrMoveToEx = 27, emrLineTo = 54, emrCloseFigure = 61,
                          emrGdiComment = 70;
  constexpr std::uint32_t kBlackBrush = 0x80000004u, kBlackPen = 0x80000007u, kPlusVersion = 0xDBC01002u;
  // The drop: from (50, 10) down round (50, 85) and back.
  const auto dropPath = [&](RecordWriter& w) {
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {50, 10});
    w.Record(emrPolyBezierTo, {0, 0, 100, 100, 3, static_cast<std::uint32_t>(-30), 110, 130, 110, 50, 10});
    w.Record(emrCloseFigure, {}).Record(emrEndPath, {});
  };
  const auto f = [](float v) { return FloatBits(v); };
  std::vector<TPictureCase> cases;
  const std::vector<TPictureCase::Sample> filledDrop = {
      {50, 50, kBlack}, {50, 75, kBlack}, {5, 5, kWhite}, {95, 95, kWhite}, {5, 95, kWhite}};
  {
    RecordWriter w(100, 100);
    w.Record(emrSelectObject, {kBlackBrush}).Record(emrSelectObject, {kNullPen});
    dropPath(w);
    w.Record(emrFillPath, {0, 0, 100, 100});
    cases.push_back({"fill-path", w.Finish(), 100, {"f*\n"}, {}, filledDrop});
  }
  {
    RecordWriter w(100, 100);
    w.Record(emrSelectObject, {kBlackBrush}).Record(emrSelectObject, {kBlackPen});
    dropPath(w);
    w.Record(emrStrokeAndFillPath, {0, 0, 100, 100});
    cases.push_back({"stroke-and-fill-path", w.Finish(), 100, {"b*\n"}, {}, filledDrop});
  }
  {
    // EMF+ records alone: a path object of the one closed curve, filled
    // black with a colour given in the record.
    std::vector<std::uint32_t> p = {0, 0x2B464D45u};
    const auto plus = [&](std::uint16_t type, std::uint16_t flags, const std::vector<std::uint32_t>& data) {
      p.push_back(type | static_cast<std::uint32_t>(flags) << 16);
      p.push_back(static_cast<std::uint32_t>(12 + 4 * data.size()));
      p.push_back(static_cast<std::uint32_t>(4 * data.size()));
      p.insert(p.end(), data.begin(), data.end());
    };
    plus(0x4001, 1, {kPlusVersion, 1, 81, 81});
    plus(0x4008, 0x302,
         {kPlusVersion, 4, 0, f(50), f(10), f(-30), f(110), f(130), f(110), f(50), f(10), 0x83030300u});
    plus(0x4014, 0x8002, {0xFF000000u});
    plus(0x4002, 0, {});
    p[0] = static_cast<std::uint32_t>(4 * (p.size() - 1));
    RecordWriter w(100, 100);
    w.Record(emrGdiComment, p);
    cases.push_back({"emf-plus-fill-path", w.Finish(), 100, {}, {}, filledDrop});
  }
  {
    RecordWriter w(100, 100);
    w.Record(emrSelectObject, {kBlackBrush}).Record(emrSelectObject, {kBlackPen});
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {10, 50}).Record(emrLineTo, {90, 50});
    w.Record(emrEndPath, {}).Record(emrFillPath, {0, 0, 100, 100});
    cases.push_back({"fill-path-one-line", w.Finish(), 100, {"l\nS\n"}, {"\nf\n", "\nf*\n"}});
  }
  for (const TPictureCase& t : cases) ExpectPicture(t);
}

}  // namespace metafile_paths_test
