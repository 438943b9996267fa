// Curved shapes of hand-made metafiles: chords are filled between their
// arc and the line that closes it, however short the arc; angle arcs of
// many turns draw their circle.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_shapes_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrSelectObject = 37, emrCreateBrushIndirect = 39, emrChord = 46;
constexpr std::uint32_t kNullPen = 0x80000008u;

struct TSample {
  double x, y;
  Rgb want;
};

} // namespace

TEST(MetafileShapes, ChordsAreFilledBetweenArcAndChord) {
  // The ellipse of the box (100, 150)-(300, 250), centre (200, 200); the
  // arc runs counter-clockwise from the first point to the second.
  const struct {
    const char* name;
    std::uint32_t start[2], end[2];
    std::vector<TSample> samples;
  } cases[] = {
      // A quarter turn (one curve): the segment cut off at the upper right.
      {"quarter", {300, 200}, {200, 150}, {{265, 172, kRed}, {240, 190, kWhite}, {150, 200, kWhite}}},
      // Three quarters: everything but that segment.
      {"three-quarters", {200, 150}, {300, 200}, {{240, 190, kRed}, {150, 200, kRed}, {265, 172, kWhite}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(kW, kH);
    w.Record(emrCreateBrushIndirect, {1, 0, 0x0000FF, 0})
        .Record(emrSelectObject, {1})
        .Record(emrSelectObject, {kNullPen});
    w.Record(emrChord, {100, 150, 300, 250, k.start[0], k.start[1], k.end[0], k.end[1]});
    const Converted c = Convert(std::string("chord-") + k.name, w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    for (const TSample& s : k.samples) {
      const Rgb got = page.At(s.x, kH - s.y);
      EXPECT_TRUE(Near(got, s.want, 10)) << "(" << s.x << ", " << s.y << "): " << Str(got) << " want " << Str(s.want);
    }
  }
}

}  // namespace metafile_shapes_test

namespace metafile_shapes_test {

// AngleArc draws a line from the current position to the arc's start, the
// arc in the direction of its sweep, and leaves the current position at
// its end; a sweep of many turns draws the whole circle.
TEST(MetafileShapes, AngleArcOfManyTurnsDrawsTheCircle) {
  constexpr std::uint32_t emrMoveToEx = 27, emrCreatePen = 38, emrAngleArc = 41, emrLineTo = 54;
  const auto degrees = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // Five turns and a quarter from the right end: the line goes on from the
  // top of the circle.
  RecordWriter w(kW, kH);
  w.Record(emrCreatePen, {1, 0, 4, 0, 0x0000FF}).Record(emrSelectObject, {1});
  w.Record(emrMoveToEx, {20, 150}).Record(emrAngleArc, {200, 150, 50, degrees(0), degrees(5 * 360 + 90)});
  w.Record(emrLineTo, {380, 100});
  const Converted c = Convert("anglearc-turns", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  for (const TSample& s : {TSample{100, 150, kRed}, TSample{150, 150, kRed}, TSample{200, 200, kRed},
                           TSample{300, 100, kRed}, TSample{200, 170, kWhite}}) {
    const Rgb got = page.At(s.x, kH - s.y);
    EXPECT_TRUE(Near(got, s.want, 10)) << "(" << s.x << ", " << s.y << "): " << Str(got) << " want " << Str(s.want);
  }
}

}  // namespace metafile_shapes_test

namespace metafile_shapes_test {

// The geometry of arcs and rounded rectangles in the page content: the
// vertical radius leaves out the box's bottom edge; arcs are split into
// quarter turns from their start; an arc of no height draws nothing; the
// angles of AngleArc too small to matter are 0; rounded rectangles run in
// the arc direction.
TEST(MetafileShapes, ArcGeometryInTheContent) {
  constexpr std::uint32_t emrMoveToEx = 27, emrAngleArc = 41, emrRoundRect = 44, emrArc = 45,
                          emrSetArcDirection = 57;
  const auto picture = [](const std::function<void(RecordWriter&)>& draw) {
    RecordWriter w(100, 100);
    draw(w);
    return w.Finish();
  };
  const std::vector<TPictureCase> cases = {
      {"arc-vertical-radius",
       picture([](RecordWriter& w) { w.Record(emrArc, {0, 0, 100, 101, 100, 50, 100, 50}); }), 100,
       {"100 50 m\n", " 50 0 c\n", " 0 50 c\n", " 50 100 c\n"}},
      {"arc-quarters-from-start",
       picture([](RecordWriter& w) {
         w.Record(emrSetArcDirection, {2}).Record(emrArc, {0, 0, 100, 101, 100, 50, 0, 0});
       }),
       100, {"100 50 m\n", " 50 100 c\n", " 0 50 c\n", " 14.64466 14.64466 c\n"}},
      {"arc-without-height", picture([](RecordWriter& w) { w.Record(emrArc, {0, 0, 100, 0, 100, 0, 100, 0}); }), 100,
       {}, {" c\n", "S\n"}},
      {"anglearc-tiny-start",
       picture([](RecordWriter& w) {
         w.Record(emrMoveToEx, {60, 50}).Record(emrAngleArc, {50, 50, 10, FloatBits(0.005f), FloatBits(90)});
       }),
       100, {"60 50 l\n", " 50 40 c\n"}, {"49.99"}},
      {"roundrect-clockwise",
       picture([](RecordWriter& w) {
         w.Record(emrSetArcDirection, {2}).Record(emrRoundRect, {10, 10, 90, 90, 10, 10});
       }),
       100, {"10 15 m\n", " 15 10 c\n"}},
  };
  for (const TPictureCase& t : cases) ExpectPicture(t);
}

}  // namespace metafile_shapes_test
