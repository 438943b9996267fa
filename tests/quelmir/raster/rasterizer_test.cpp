/*
 * Checks the rasterizer one behaviour at a time on pages small enough to work out the expected
 * pixels by hand. A test usually builds a fresh Target, sets colour, clip or mode through r, adds
 * a simple path and draws it, then compares pixels, the dirty rectangle or the reported state.
 * Clip tests carry a CClipState through successive SetClipPath calls: its rect holds the clip box,
 * and its record holds a clip that is not a plain rectangle until ApplyClip makes it the mask.
 * Coverage tests build coverage from OwnPath, serialize it, attach the bytes and draw them at an
 * offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster_target.h"

namespace rasterizer_test {

namespace {

using namespace ras;
using raster_test::Target;

// With x1 < x2 and y1 < y2 the outline runs clockwise on the page, where y grows downwards. Two
// such rectangles therefore wind the same way, which the fill rule test needs.
void Rect(CPathStorage& p, double x1, double y1, double x2, double y2) {
  p.MoveTo(x1, y1);
  p.LineTo(x2, y1);
  p.LineTo(x2, y2);
  p.LineTo(x1, y2);
  p.ClosePolygon();
}

// The slanted side keeps SetClipPath from treating this as a rectangle, so it leads to a clip
// record. Three points and the closing command make four vertices.
void Triangle(CPathStorage& p, double x, double y, double s) {
  p.MoveTo(x, y);
  p.LineTo(x + s, y);
  p.LineTo(x, y + s);
  p.ClosePolygon();
}

TEST(Rasterizer, ClipRectangleIsOrderedAndClamped) {
  Target t(pxfGray, 20, 10);
  // Both axes are given with the larger value first; the clip must come out as 5..15 by 2..8.
  const float swapped[4] = {15, 8, 5, 2};
  t.r->SetClipRect(swapped);
  Rect(t.path, 0, 0, 20, 10);
  t.r->FillPath(t.curves, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 15 && y >= 2 && y < 8;
      EXPECT_EQ(*t.Pixel(x, y), inside ? 0 : 255) << x << "," << y;
    }
  Target u(pxfGray, 20, 10);
  // Both x values lie left of the page, so clamping leaves a clip of no width and the fill below
  // must not show, not even in column 0.
  const float left[4] = {-30, 0, -10, 10};
  u.r->SetClipRect(left);
  Rect(u.path, 0, 0, 20, 10);
  u.r->FillPath(u.curves, 0);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(*u.Pixel(x, 5), 255);
}

TEST(Rasterizer, AlphaFromFloatTruncates) {
  Target t(pxfRGB, 4, 4);
  // 0.5 * 255 is 127.5 and must give 127, not 128. NaN needs a case of its own because it compares
  // false with both limits, so a plain clamp would pass it on to the integer conversion.
  const std::pair<float, int> cases[] = {{-0.5f, 0}, {2.0f, 255}, {0.5f, 127}, {NAN, 0}};
  for (auto [f, a] : cases) {
    t.r->SetFillColorAlphaF(0x123456, f);
    EXPECT_EQ(t.r->FillAlpha(), a) << f;
    t.r->SetStrokeColorAlphaF(0x123456, f);
    EXPECT_EQ(t.r->StrokeAlpha(), a) << f;
  }
}

TEST(Rasterizer, PatternCellsOnOneBitThresholdTheirWeightedGray) {
  // A white cell over black with the weight as its alpha: any weight counts
  // (5 lifts the darkest pixel over its dither threshold of 0) and more than
  // 240 is white whatever the dither says; a black cell over white clears.
  struct Case {
    std::uint8_t backdrop, gray, alpha;
    int x;
    bool white;
  };
  // The two cases with alpha 0 start from opposite backdrops, showing that a weightless cell keeps
  // what is there, black or white, whatever its gray.
  const Case cases[] = {
      {0x00, 255, 5, 0, true},    {0x00, 255, 243, 15, true}, {0x00, 255, 0, 0, false},
      {0xFF, 0, 255, 15, false},  {0xFF, 255, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " alpha " << int(c.alpha));
    Target t(pxf1Bit, 16, 1, c.backdrop);
    const float clip[4] = {0, 0, 16, 1};
    t.r->SetClipRect(clip);
    // Sixteen pixels of gray and alpha pairs. Every pixel but the one under test keeps alpha 0.
    std::vector<std::uint8_t> cell(32, 0);
    cell[std::size_t(c.x) * 2] = c.gray;
    cell[std::size_t(c.x) * 2 + 1] = c.alpha;
    const std::uint8_t* rows[1] = {cell.data()};
    const int box[4] = {0, 0, 16, 1};
    t.r->PaintPatternCell(rows, 16, 1, 1, 0, 0, box);
    const bool white = t.out.Row(0)[c.x >> 3] & (0x80 >> (c.x & 7));
    EXPECT_EQ(white, c.white);
  }
}

TEST(Rasterizer, PageStartResetsState) {
  for (int f = 0; f < kPixelFormatCount; ++f) {
    Target t(f, 8, 8);
    // Colour, alpha and the abort flag are moved off their starting values, or the checks below
    // would pass without any reset.
    t.r->SetFillColorAlpha(0x445566, 9);
    t.r->SetBlendMode(bmMultiply);
    t.abort_flag = 1;
    t.r->BeginPage(0);
    EXPECT_FALSE(t.r->HasClipMask());
    EXPECT_EQ(t.r->FillColor(), 0u);
    // Opaque black is the state after a page start, which is why many tests here fill without
    // choosing a colour and expect 0.
    EXPECT_EQ(t.r->FillAlpha(), 255);
    EXPECT_EQ(t.r->StrokeColor(), 0u);
    EXPECT_EQ(t.abort_flag, 0);
    // Sixteen bytes are just the header, four 32-bit values for the box, with no row data behind
    // it.
    EXPECT_EQ(t.r->GetCoverageSize(), 16u) << f;  // nothing built yet
  }
}

TEST(Rasterizer, NormalModesLeaveNoBlendFunction) {
  // Over a mid-gray backdrop, Multiply darkens and both Normal entries
  // paint the source colour itself.
  for (int mode : {bmNotSet, bmNormal, bmMultiply}) {
    for (int f : {pxfGray, pxfRGB, pxfRGBA, pxfCMYK}) {
      Target t(f, 8, 8, 128);
      t.r->SetBlendMode(mode);
      // The lowest byte of a packed CMYK colour is black, the channel read back below; the RGB
      // value has 100 in all three channels, so channel order does not matter.
      t.r->SetFillColor(f == pxfCMYK ? 0x00000064u : 0x646464u);
      Rect(t.path, 0, 0, 8, 8);
      t.r->FillPath(t.curves, 0);
      const int v = t.Pixel(4, 4)[f == pxfCMYK ? 3 : 0];
      // CMYK stores ink, so Multiply works on the complements: backdrop 128 becomes 127, source
      // 100 becomes 155, and the product is turned back into ink.
      const int expected = mode != bmMultiply ? 100
                           : f == pxfCMYK     ? 255 - MulByte(127, 155)
                                              : MulByte(128, 100);
      EXPECT_EQ(v, expected) << "mode " << mode << " format " << f;
    }
  }
}

TEST(Rasterizer, FillRulesLeaveHolesOnlyWithEvenOdd) {
  for (int rule : {0, 1}) {
    Target t(pxfGray, 40, 40);
    Rect(t.path, 5, 5, 35, 35);
    Rect(t.path, 10, 10, 30, 30);  // same turn: a hole only for even-odd
    t.r->FillPath(t.curves, rule);
    EXPECT_EQ(*t.Pixel(7, 20), 0);
    // Both outlines wind the same way around this point, giving a winding number of 2: not zero,
    // so rule 0 paints it, but even, so rule 1 leaves it.
    EXPECT_EQ(*t.Pixel(20, 20), rule ? 255 : 0);
  }
}

TEST(Rasterizer, ZeroHeightRectanglePaintsAHairline) {
  Target t(pxfGray, 20, 10);
  Rect(t.path, 2, 5.5, 18, 5.5);
  t.r->FillPath(t.curves, 0);
  EXPECT_NEAR(*t.Pixel(10, 5), 128, 3);  // half a pixel high
  EXPECT_EQ(*t.Pixel(10, 4), 255);
  EXPECT_EQ(t.dirty[1], 5);
  // A zero-area path that is no rectangle paints nothing.
  Target u(pxfGray, 20, 10);
  // There and back along one slanted line. It crosses row 5 between x = 6 and about 7.3, so any
  // paint would show in the row read below.
  u.path.MoveTo(2, 2);
  u.path.LineTo(10, 8);
  u.path.LineTo(2, 2);
  u.r->FillPath(u.curves, 0);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(*u.Pixel(x, 5), 255);
}

TEST(Rasterizer, TransparentFillChangesNothingButTheDirtyRectangle) {
  Target t(pxfRGBA, 10, 10);
  t.r->SetFillColorAlpha(0x0000FF, 0);
  Rect(t.path, 1, 1, 9, 9);
  t.r->FillPath(t.curves, 0);
  // Opaque red would have taken channels 1 and 2 down to 0, so four values of 255 show that
  // nothing was painted.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Pixel(5, 5)[i], 255);
  EXPECT_EQ(t.dirty[0], 1);
  EXPECT_EQ(t.dirty[2], 9);  // cells of the right edge count
}

TEST(Rasterizer, FillsOutsideAnInnerRectangle) {
  Target t(pxfRGB, 10, 10);
  const float outer[4] = {0, 0, 10, 10}, inner[4] = {2, 2, 8, 8}, none[4] = {0, 0, 0, 0};
  // An unusual colour and alpha, so the checks at the end can tell that they were put back. Alpha
  // 40 must not weaken the outside fill either, which is expected at full strength.
  t.r->SetFillColorAlpha(0x00FF00, 40);
  // With the inner rectangle equal to the outer one no area is left to paint; red would have
  // cleared channel 2.
  t.r->FillOutsideRect(outer, outer, 0x0000FF);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t.Pixel(i, i)[2], 255);
  t.r->FillOutsideRect(outer, inner, 0x0000FF);
  EXPECT_EQ(t.Pixel(1, 1)[0], 255);
  EXPECT_EQ(t.Pixel(1, 1)[1], 0);
  EXPECT_EQ(t.Pixel(5, 5)[1], 255);  // the inside is untouched
  // An empty inner rectangle protects nothing, so the whole outer one is painted, centre included.
  t.r->FillOutsideRect(outer, none, 0x000000);
  EXPECT_EQ(t.Pixel(5, 5)[1], 0);
  EXPECT_EQ(t.r->FillColor(), 0x00FF00u);  // the fill colour is back
  EXPECT_EQ(t.r->FillAlpha(), 40);
}

TEST(Rasterizer, RectangleClipOnlyNarrowsTheRectangle) {
  Target t(pxfGray, 40, 40);
  CClipState state;
  state.rect[2] = state.rect[3] = 40;
  CPathStorage clip;
  Rect(clip, 10, 10, 20, 20);
  CCurveConverter cc(&clip);
  t.r->SetClipPath(cc, state, 0, false);
  // A rectangle on whole pixels needs no mask: the box in state.rect says it all, and no record is
  // made.
  EXPECT_FALSE(state.record);
  EXPECT_EQ(state.rect[0], 10);
  EXPECT_EQ(state.rect[3], 20);
  // A path of two points empties the clip.
  CPathStorage line;
  line.MoveTo(0, 0);
  line.LineTo(5, 5);
  CCurveConverter cl(&line);
  t.r->SetClipPath(cl, state, 0, false);
  EXPECT_EQ(state.rect[2], 0);
  Rect(t.path, 0, 0, 40, 40);
  t.r->FillPath(t.curves, 0);
  for (int y = 0; y < 40; y += 3) EXPECT_EQ(*t.Pixel(20, y), 255);
}

TEST(Rasterizer, ClipPathsIntersectAndApplyOnce) {
  Target t(pxfGray, 40, 40);
  CClipState state;
  state.rect[2] = state.rect[3] = 40;
  CPathStorage first;
  Triangle(first, 0, 0, 40);
  CCurveConverter c1(&first);
  t.r->SetClipPath(c1, state, 0, false);
  ASSERT_TRUE(state.record);
  // A path handed over as a clip is used up by the call; to clip with it again it has to be built
  // anew.
  EXPECT_EQ(first.Count(), 0u);  // the record took the vertices
  EXPECT_EQ(state.record->path.Count(), 4u);
  CPathStorage second;
  second.MoveTo(0, 0);  // the overlap: x + y < 40 and x > y
  second.LineTo(40, 0);
  second.LineTo(40, 40);
  second.ClosePolygon();
  CCurveConverter c2(&second);
  // Coverage is kept by identifier, so the combined clip needs a new one, or ApplyClip could reuse
  // coverage that belongs to the first triangle alone.
  const std::int32_t id = state.record->id;
  t.r->SetClipPath(c2, state, 0, true);
  EXPECT_NE(state.record->id, id);
  t.r->ApplyClip(state);
  EXPECT_EQ(state.record->applied, 1);
  EXPECT_TRUE(t.r->HasClipMask());
  Rect(t.path, 0, 0, 40, 40);
  t.r->FillPath(t.curves, 0);
  // At (20, 5) the sum is 25 and x > y, so both clips let it through. (5, 20) fails the second,
  // and (35, 20), with a sum of 55, fails the first.
  EXPECT_EQ(*t.Pixel(20, 5), 0);    // inside both
  EXPECT_EQ(*t.Pixel(5, 20), 255);  // inside the first only
  EXPECT_EQ(*t.Pixel(35, 20), 255);
  // The same identifier reuses the stored coverage: changing the record's
  // path behind its back does not show.
  t.r->RestoreClip(state);
  EXPECT_FALSE(t.r->HasClipMask());
  state.record->path.RemoveAll();
  Rect(state.record->path, 0, 0, 40, 40);
  t.r->ApplyClip(state);
  EXPECT_EQ(t.r->GetClipStorage().Id(), state.record->id);
  // Pixel (20, 30) lies outside both clips but inside the rectangle just put into the record, so
  // coverage of 0 proves that the path was not rendered again.
  t.r->GetClipStorage().SelectRow(30);
  EXPECT_EQ(t.r->GetClipStorage().CoverageAt(20), 0u);
}

TEST(Rasterizer, DisjointClipsDrawNothing) {
  Target t(pxfGray, 40, 40);
  CClipState state;
  state.rect[2] = state.rect[3] = 40;
  CPathStorage a, b;
  Triangle(a, 0, 0, 10);
  Triangle(b, 30, 30, 10);
  CCurveConverter ca(&a), cb(&b);
  t.r->SetClipPath(ca, state, 0, false);
  // The second call already finds that nothing is left: it marks the record applied and collapses
  // the rectangle with no call to ApplyClip. Callers that test applied before ApplyClip rely on
  // this.
  t.r->SetClipPath(cb, state, 1, false);
  EXPECT_EQ(state.record->applied, 1);
  EXPECT_EQ(state.rect[2], 0);
  Rect(t.path, 0, 0, 40, 40);
  t.r->FillPath(t.curves, 0);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(*t.Pixel(i, i), 255);
}

TEST(Rasterizer, ClipOutsideThePageCollapsesTheRectangle) {
  Target t(pxfGray, 20, 20);
  CClipState state;
  state.rect[2] = state.rect[3] = 20;
  CPathStorage far;
  // The triangle lies wholly beyond the 20 x 20 page, so its coverage has nothing to offer there.
  Triangle(far, 100, 100, 10);
  CCurveConverter cf(&far);
  t.r->SetClipPath(cf, state, 0, false);
  t.r->ApplyClip(state);
  EXPECT_EQ(state.rect[2], 0);
  EXPECT_EQ(state.rect[3], 0);
  Rect(t.path, 0, 0, 20, 20);
  t.r->FillPath(t.curves, 0);
  // The collapsed rectangle sits at the origin, so pixel (0, 0) is the one an off-by-one in an
  // empty box would let through.
  EXPECT_EQ(*t.Pixel(0, 0), 255);
  EXPECT_EQ(*t.Pixel(10, 10), 255);
}

TEST(Rasterizer, AliasedClipStoresFullOrNoCoverage) {
  Target t(pxfGray, 30, 30);
  // Starts the page a second time, now with the flag; the constructor of Target has already
  // started it with none.
  t.r->BeginPage(rfDisableAAClipping);
  CClipState state;
  state.rect[2] = state.rect[3] = 30;
  CPathStorage circle;
  // A 64-sided polygon of radius 11.3: its slanted sides cut through many pixels, which would get
  // partial coverage if clips were anti-aliased here.
  for (int i = 0; i < 64; ++i) {
    const double a = i * 2 * M_PI / 64;
    circle.AddVertex(15 + 11.3 * std::cos(a), 15 + 11.3 * std::sin(a),
                     i ? PATH_LINE_TO : PATH_MOVE_TO);
  }
  circle.ClosePolygon();
  CCurveConverter cc(&circle);
  t.r->SetClipPath(cc, state, 0, false);
  t.r->ApplyClip(state);
  int partial = 0;
  for (int y = 0; y < 30; ++y) {
    // CoverageAt takes only x and reads the row chosen here, so the row must be selected first.
    t.r->GetClipStorage().SelectRow(y);
    for (int x = 0; x < 30; ++x) {
      const unsigned c = t.r->GetClipStorage().CoverageAt(x);
      partial += c != 0 && c != 255;
    }
  }
  EXPECT_EQ(partial, 0);
  EXPECT_TRUE(t.r->IsAntiAliasing());  // vector drawing keeps its setting
}

TEST(Rasterizer, SerializedCoverageDrawsAtRoundedOffsets) {
  for (int f : {pxfGray, pxf1Bit}) {
    Target t(f, 30, 30);
    // The edges lie on whole pixels, so each pixel is covered fully or not at all and the 1-bit
    // and gray pages can share one expectation.
    Rect(t.r->OwnPath(), 10, 10, 14, 13);
    t.r->BuildCoverage(1);
    // The size is known only once the coverage is built; before that it is the bare header.
    std::vector<std::uint8_t> data(t.r->GetCoverageSize());
    t.r->SerializeCoverage(data.data());
    t.r->AttachSerializedCoverage(data.data(), std::uint32_t(data.size()));
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, which moves the box from 10..14 by
    // 10..13 to 13..17 by 7..10.
    t.r->DrawSerializedCoverage(2.5, -2.5);  // offset (3, -3)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool inside = x >= 13 && x < 17 && y >= 7 && y < 10;
        const bool black = f == pxf1Bit ? !t.White1Bit(x, y) : *t.Pixel(x, y) == 0;
        EXPECT_EQ(black, inside) << f << ": " << x << "," << y;
      }
    EXPECT_EQ(t.dirty[0], 13);
    EXPECT_EQ(t.dirty[1], 7);
  }
  // A header alone draws nothing but still counts its box.
  Target h(pxfGray, 30, 30);
  // Little-endian min x, min y, max x, max y: 4, 5, 8, 9. The offset of 1 makes them 5, 6, 9, 10.
  const std::uint8_t header[16] = {4, 0, 0, 0, 5, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
  h.r->AttachSerializedCoverage(header, 16);
  h.r->DrawSerializedCoverage(1, 1);
  EXPECT_EQ(h.dirty[0], 5);
  EXPECT_EQ(h.dirty[3], 10);
}

// Coverage drawn partly or wholly off the page or the clip box merges its
// box, clipped to the clip box, into the dirty rectangle: corner by
// corner, so that a box wholly outside still reaches the rectangle the
// host is shown next when other drawing has marked it.
TEST(Rasterizer, SerializedCoverageMergesItsBoxClippedToTheClipBox) {
  constexpr int kNone[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  // The box built below is {10, 10, 13, 12}, with inclusive maximums. After the move its minimums
  // are raised to the clip's and its maximums lowered to the clip's less one, each on its own. In
  // "left", x becomes -10..-7: the minimum rises to 0 and the maximum stays -7. In the last case x
  // is 20..13, and merging it with 24..26 gives 20..26.
  const struct {
    const char* name;
    double dx, dy;
    float clip[4];
    int before[4];
    int dirty[4];
  } cases[] = {
      {"left", -20, 0, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {0, 10, -7, 12}},
      {"above", 0, -20, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {10, 0, 13, -8}},
      {"right", 30, 0, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {40, 10, 29, 12}},
      {"below", 0, 30, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {10, 40, 13, 29}},
      {"across the left edge", -12, 0, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {0, 10, 1, 12}},
      {"across the bottom edge", 0, 18, {0, 0, 30, 30}, {kNone[0], kNone[1], kNone[2], kNone[3]}, {10, 28, 13, 29}},
      {"left of the clip box, other drawing marked", 0, -5, {20, 0, 30, 30}, {24, 24, 26, 26}, {20, 5, 26, 26}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Target t(pxfGray, 30, 30);
    Rect(t.r->OwnPath(), 10, 10, 14, 13);
    t.r->BuildCoverage(1);
    std::vector<std::uint8_t> data(t.r->GetCoverageSize());
    t.r->SerializeCoverage(data.data());
    t.r->SetClipRect(c.clip);
    // Set right before drawing, so that the result shows just this one merge.
    std::copy(c.before, c.before + 4, t.dirty);
    t.r->AttachSerializedCoverage(data.data(), std::uint32_t(data.size()));
    t.r->DrawSerializedCoverage(c.dx, c.dy);
    EXPECT_EQ(std::vector<int>(t.dirty, t.dirty + 4), std::vector<int>(c.dirty, c.dirty + 4));
  }
}

// Damaged coverage draws only what its data hold. A cut copy is read from
// the whole data, so reading past its size would draw the rest: it draws
// part of what the whole draws and never the last row, whose record it
// cuts. A copy with damaged bytes draws only inside the box its header
// states, and the dirty rectangle holds everything it drew.
TEST(Rasterizer, DamagedSerializedCoverageDrawsOnlyWhatItHolds) {
  constexpr int kSize = 30;
  for (int f : {pxfGray, pxf1Bit}) {
    SCOPED_TRACE(f);
    Target built(f, kSize, kSize);
    // The square covers rows 2 to 24, hence the last row of 24 expected below.
    Rect(built.r->OwnPath(), 2, 2, 25, 25);
    built.r->BuildCoverage(1);
    std::vector<std::uint8_t> data(built.r->GetCoverageSize());
    built.r->SerializeCoverage(data.data());
    struct Drawn {
      std::vector<int> pixels;
      std::int32_t dirty[4];
    };
    // Draws on a fresh page each time, so ink from one damaged copy cannot hide or excuse that of
    // another. The size is passed apart from the pointer, which lets a cut copy be tried without
    // copying.
    const auto draw = [&](const std::uint8_t* bytes, std::size_t size, int dx, int dy) {
      Target t(f, kSize, kSize);
      t.r->AttachSerializedCoverage(bytes, std::uint32_t(size));
      t.r->DrawSerializedCoverage(dx, dy);
      Drawn d{Flatten(t), {}};
      std::copy(t.dirty, t.dirty + 4, d.dirty);
      return d;
    };
    const std::vector<int> whole = draw(data.data(), data.size(), 0, 0).pixels;
    int last_row = -1;
    for (std::size_t i = 0; i < whole.size(); ++i)
      if (whole[i] != 255) last_row = int(i) / kSize;
    // Also guards the loop below: if the whole data drew nothing, the comparisons of cut copies
    // would have no meaning.
    ASSERT_EQ(last_row, 24);
    for (std::size_t size = 0; size < data.size(); ++size) {
      const std::vector<int> cut = draw(data.data(), size, 0, 0).pixels;
      bool last_row_drawn = false;
      for (std::size_t i = 0; i < cut.size(); ++i) {
        if (cut[i] == 255) continue;
        ASSERT_EQ(cut[i], whole[i]) << "size " << size << ", pixel " << i;
        last_row_drawn |= int(i) / kSize == last_row;
      }
      ASSERT_FALSE(last_row_drawn) << "size " << size;
    }

    // A fixed seed repeats the same 300 rounds in each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
      // The length is anything from 0 to one byte short of the whole, so these copies are cut as
      // well as altered.
      std::vector<std::uint8_t> bad(data.begin(), data.begin() + long(random() % data.size()));
      for (int k = 0; k < 4 && !bad.empty(); ++k) bad[random() % bad.size()] = std::uint8_t(random());
      const int dx = int(random() % 40) - 20, dy = int(random() % 40) - 20;
      const Drawn d = draw(bad.data(), bad.size(), dx, dy);
      // The header's box, moved: {min x, min y, max x, max y}.
      std::int64_t box[4] = {0, 0, -1, -1};
      if (bad.size() >= 16)
        for (int i = 0; i < 4; ++i) {
          const std::uint8_t* p = bad.data() + 4 * i;
          const auto v = std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                      std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
          // Added in 64 bits because a damaged coordinate can lie near the 32-bit limits, where
          // adding the offset would overflow.
          box[i] = std::int64_t(v) + (i % 2 ? dy : dx);
        }
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          if (d.pixels[std::size_t(y * kSize + x)] == 255) continue;
          ASSERT_TRUE(x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3])
              << "round " << round << ": " << x << "," << y;
          ASSERT_TRUE(x >= d.dirty[0] && x <= d.dirty[2] && y >= d.dirty[1] && y <= d.dirty[3])
              << "round " << round << ": " << x << "," << y;
        }
    }
  }
}

TEST(Rasterizer, OwnPathModes) {
  // Mode 4 grows a square the same way whichever way it turns.
  int widths[2];
  for (int turn = 0; turn < 2; ++turn) {
    Target t(pxfGray, 40, 40);
    t.SetLineWidth(4);
    CPathStorage& p = t.r->OwnPath();
    if (turn) {
      Rect(p, 10, 10, 30, 30);
    } else {
      // Goes down first and so turns the other way from Rect, over the same four corners.
      p.MoveTo(10, 10), p.LineTo(10, 30), p.LineTo(30, 30), p.LineTo(30, 10), p.ClosePolygon();
    }
    t.r->DrawPathAt(0, 0, 4);
    int w = 0;
    // Half the line width, 2 pixels, is added on both sides of the 20 pixel square: columns 8 to
    // 31 of row 20 are dark, 24 in all.
    for (int x = 0; x < 40; ++x) w += *t.Pixel(x, 20) < 128;
    widths[turn] = w;
    t.r->DrawPathAt(0, 0, 8);  // not a mode: nothing
  }
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(widths[0], 24);
  Target s(pxfGray, 40, 40);
  s.SetLineWidth(2);
  Rect(s.r->OwnPath(), 10, 10, 30, 30);
  s.r->DrawPathAt(2, 0, 2);  // the stroke outline only, moved right
  // The left edge at x = 10 is stroked over 9..11 and moved to 11..13, so column 12 is fully
  // covered while the middle stays paper.
  EXPECT_EQ(*s.Pixel(12, 20), 0);
  EXPECT_EQ(*s.Pixel(20, 20), 255);
  // The bottom edge, stroked over rows 29 and 30, moves down by 5 and fully covers row 35.
  s.r->StrokePathAt(false, 0, 5);
  EXPECT_EQ(*s.Pixel(20, 35), 0);
}

TEST(Rasterizer, CoverageExportsAsMask) {
  Target t(pxfGray, 30, 30);
  TCoverageMask mask;
  t.r->RenderCoverageToMask(mask, 1, true);  // nothing covered
  EXPECT_EQ(mask.buffer, nullptr);
  EXPECT_EQ(mask.width, 0);
  Rect(t.r->OwnPath(), 3, 4, 9, 6);
  t.r->RenderCoverageToMask(mask, 1, true);
  ASSERT_NE(mask.buffer, nullptr);
  EXPECT_EQ(mask.left, 3);
  // The end is exclusive: rows 4 and 5 are covered, which gives the height of 2.
  EXPECT_EQ(mask.end_y, 6);
  EXPECT_EQ(mask.width, 6);
  EXPECT_EQ(mask.height, 2);
  EXPECT_EQ(mask.buffer[0], 255);
  // The mask's buffer belongs to the caller, who releases it with std::free.
  std::free(mask.buffer);
  Target b(pxf1Bit, 30, 30);
  Rect(b.r->OwnPath(), 3, 4, 12, 6);
  TCoverageMask bits;
  b.r->RenderCoverageToMask(bits, 1, false);
  ASSERT_NE(bits.buffer, nullptr);
  EXPECT_EQ(bits.stride, 2);
  // Nine pixels packed into two bytes, starting at the mask's own left edge. Aligned to page
  // columns instead, the first byte would be 0x1F, as the rectangle begins at column 3.
  EXPECT_EQ(bits.buffer[0], 0xFF);
  EXPECT_EQ(bits.buffer[1], 0x80);
  std::free(bits.buffer);
}

TEST(Rasterizer, HostUpdatesComeInBatches) {
  Target t(pxfGray, 20, 20);
  int calls = 0;
  // The update comes once the count goes past the limit of 3, that is on the 4th path, and
  // counting then starts again. The other limit is set to its maximum so that it cannot trigger
  // one here.
  t.r->SetHostUpdate([](void* user, const std::int32_t*) { ++*static_cast<int*>(user); }, &calls, 3,
                     0xFFFFFFFFu);
  for (int i = 0; i < 8; ++i) {
    t.path.RemoveAll();
    Rect(t.path, i, i, i + 2, i + 2);
    t.r->FillPath(t.curves, 0);
  }
  EXPECT_EQ(calls, 2);  // after the 4th and the 8th path
}

// The vertex budget of a host update counts the stroked path's vertices, not
// those of its outline (about three times as many for a polyline).
TEST(Rasterizer, StrokeUpdatesCountThePathVertices) {
  struct Case {
    // By the ratio above, 40000 vertices make an outline of about 120000, more than the 100001
    // that bring an update in the second case. Counting the outline would therefore fail the first
    // case.
    std::uint32_t vertices;
    int updates;
  } cases[] = {{40000, 0}, {100001, 1}};
  for (const Case& c : cases) {
    Target t(pxfGray, 60, 60);
    t.SetLineWidth(1);
    int calls = 0;
    t.r->SetHostUpdate([](void* user, const std::int32_t*) { ++*static_cast<int*>(user); }, &calls,
                       0xFFFFFFFFu, 0xFFFFFFFFu);
    // The first vertex, which is why the loop starts at 1. The zigzag stays within 2..52 by 2..43,
    // inside the page.
    t.path.MoveTo(2, 2);
    for (std::uint32_t i = 1; i < c.vertices; ++i)
      t.path.LineTo(3 + i % 50, 3 + (i % 2) * 40);
    ASSERT_EQ(t.path.Count(), c.vertices);
    t.r->StrokePath(false);
    EXPECT_EQ(calls, c.updates) << c.vertices << " vertices";
  }
}

}  // namespace

}  // namespace rasterizer_test
