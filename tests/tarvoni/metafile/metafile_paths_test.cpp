// The path bracket of the metafile converter: widened paths, painting
// records with a null brush or pen, the end of the bracket for text, and
// the clip escape of printer spool files.
#include <gtest/gtest.h>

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

// A widened path is the band the pen draws along it, which FillPath and
// StrokeAndFillPath fill with the brush (the path stroked at the pen's
// width in the brush's colour); a null pen draws no band, so nothing is
// painted.
TEST(MetafilePaths, WidenedPathsPaintTheBandOfThePen) {
  const struct {
    const char* name;
    bool nullPen;
    std::uint32_t paint;
  } cases[] = {
      {"fill", false, emrFillPath},
      {"fill with a null pen", true, emrFillPath},
      {"stroke and fill", false, emrStrokeAndFillPath},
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
    if (c.nullPen) {
      EXPECT_EQ(stream.find(" re "), std::string::npos) << stream;
    } else {
      EXPECT_NE(stream.find("1 0 0 RG"), std::string::npos) << stream;
      EXPECT_NE(stream.find("10 10 40 40 re S"), std::string::npos) << stream;
    }
    // Neither the pen's colour nor a fill of the rectangle's inside.
    EXPECT_EQ(stream.find("0 1 0 RG"), std::string::npos) << stream;
    EXPECT_EQ(stream.find(" rg "), std::string::npos) << stream;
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

}  // namespace metafile_paths_test
