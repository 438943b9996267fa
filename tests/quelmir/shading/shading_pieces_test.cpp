// Shading pieces and painters at their edges: full-cover fills, counting
// and dirty rectangles, packed colours of mesh samples, the 1-bit dither,
// subdivision and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>

#include "quelmir/pixfmt/qlm_pixel_blend.h"
#include "quelmir/raster/raster_target.h"
#include "quelmir/shading/qlm_shading_painters.h"
#include "shading_case.h"

namespace shading_pieces_test {

namespace {

using namespace ras;
using namespace shading_test;
using raster_test::Target;

void FullClip(Target& t) {
  const float clip[4] = {0, 0, float(t.out.Width()), float(t.out.Height())};
  t.r->SetClipRect(clip);
}

struct Counter {
  int updates = 0;
  static void Update(void* user, const std::int32_t*) { ++static_cast<Counter*>(user)->updates; }
};

TEST(ShadingPieces, PartlyCoveredPixelsTakeTheFullColour) {
  Target t(pxfGray, 10, 10);
  FullClip(t);
  const float p0[2] = {2.4f, 2.4f}, p1[2] = {6.6f, 2.4f}, p2[2] = {6.6f, 6.6f}, p3[2] = {2.4f, 6.6f};
  FillShadingQuad(*t.r, p0, p1, p2, p3, 40);
  // Corners round to (2, 2) .. (7, 7): pixels 2..6 painted, all at 40.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(t.Pixel(x, y)[0], x >= 2 && x <= 6 && y >= 2 && y <= 6 ? 40 : 255) << x << "," << y;
}

TEST(ShadingPieces, ZeroAlphaPaintsNothingButCountsAndMarks) {
  Target t(pxfGray, 10, 10);
  FullClip(t);
  Counter c;
  t.r->SetHostUpdate(Counter::Update, &c, 0, 0xFFFFFFFFu);  // update after every piece
  t.r->SetFillAlpha(0);
  const float p0[2] = {1, 1}, p1[2] = {5, 1}, p2[2] = {5, 5}, p3[2] = {1, 5};
  FillShadingQuad(*t.r, p0, p1, p2, p3, 0);
  EXPECT_EQ(t.Pixel(2, 2)[0], 255);
  EXPECT_EQ(c.updates, 1);  // the dirty rectangle grew and was reported
}

TEST(ShadingPieces, EmptyOrOffTargetPiecesAreNotCounted) {
  Target t(pxfGray, 10, 10);
  FullClip(t);
  Counter c;
  t.r->SetHostUpdate(Counter::Update, &c, 0, 0xFFFFFFFFu);
  const float a[2] = {3.2f, 3.2f}, b[2] = {3.4f, 3.3f};  // all corners round to (3, 3)
  FillShadingQuad(*t.r, a, b, a, b, 0);
  EXPECT_EQ(c.updates, 0);
  const float l0[2] = {-20, 1}, l1[2] = {-5, 1}, l2[2] = {-5, 5}, l3[2] = {-20, 5};
  FillShadingQuad(*t.r, l0, l1, l2, l3, 0);
  EXPECT_EQ(c.updates, 0);
  EXPECT_EQ(t.dirty[0], INT_MAX);
}

TEST(ShadingPieces, MeshSamplesPackTheirHighBytes) {
  auto direct = DirectColors(FAMILY_RGB);
  const std::uint16_t rgb[4] = {0x12FF, 0x3400, 0x56AB, 0};
  EXPECT_EQ(direct->OfSample(rgb), 0x563412u);
  auto cmyk = DirectColors(FAMILY_CMYK);
  const std::uint16_t ink[4] = {0x0100, 0x0200, 0x0300, 0x0400};
  EXPECT_EQ(cmyk->OfSample(ink), 0x01020304u);
  // With functions channel 0 is t x 65280: 65280 is 1.0, 65535 a little more.
  float seen = -1;
  CShadingColors f(FAMILY_GRAY,
                   {[&seen](const float* in, int, float* out) { seen = in[0], out[0] = 0; }}, 1,
                   [](const float*) { return 0u; });
  const std::uint16_t one[4] = {65280, 0, 0, 0}, over[4] = {65535, 0, 0, 0};
  f.OfSample(one);
  EXPECT_FLOAT_EQ(seen, 1.0f);
  f.OfSample(over);
  EXPECT_FLOAT_EQ(seen, 65535.0f / 65280.0f);
}

TEST(ShadingPieces, OneBitGrayHalfSetsHalfOfEveryDitherBlock) {
  Target t(pxf1Bit, 32, 32, 0x00);
  FullClip(t);
  const float p0[2] = {0, 0}, p1[2] = {32, 0}, p2[2] = {32, 32}, p3[2] = {0, 32};
  FillShadingQuad(*t.r, p0, p1, p2, p3, 128);
  int white = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      white += t.White1Bit(x, y);
      EXPECT_EQ(t.White1Bit(x, y), DitherMatrix16[y * 16 + x] < 128);
    }
  EXPECT_EQ(white, 128);
  FillShadingQuad(*t.r, p0, p1, p2, p3, 255);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_TRUE(t.White1Bit(x, y));
}

TEST(ShadingPieces, FlatTriangleIsOnePieceWhateverItsSize) {
  Target t(pxfGray, 200, 200);
  FullClip(t);
  Counter c;
  t.r->SetHostUpdate(Counter::Update, &c, 0, 0xFFFFFFFFu);
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 4;
  s.colors = colors.get();
  s.channels = 1;
  s.vertices = {{0, 0, {0x40FF, 0, 0, 0}}, {200, 0, {0x4000, 0, 0, 0}}, {0, 200, {0x4012, 0, 0, 0}}};
  s.triangles = {{0, 1, 2}};
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 200, 200};
  DrawTriangleShading(*t.r, s, m, clip);
  EXPECT_EQ(c.updates, 1);
  EXPECT_EQ(t.Pixel(10, 10)[0], 0x40);
  // Corners that differ are split: more pieces, shades between.
  s.vertices[1].colour[0] = 0xF000;
  c.updates = 0;
  DrawTriangleShading(*t.r, s, m, clip);
  EXPECT_GT(c.updates, 16);
  EXPECT_GT(t.Pixel(120, 20)[0], t.Pixel(20, 20)[0]);
}

TEST(ShadingPieces, BadTriangleIndicesAreSkipped) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 4;
  s.colors = colors.get();
  s.vertices = {{0, 0, {0, 0, 0, 0}}, {20, 0, {0, 0, 0, 0}}, {0, 20, {0, 0, 0, 0}}};
  s.triangles = {{0, 1, 7}, {-1, 0, 1}, {0, 1, 2}};
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 20, 20};
  DrawTriangleShading(*t.r, s, m, clip);
  EXPECT_EQ(t.Pixel(2, 2)[0], 0);
}

TEST(ShadingPieces, AbortStopsMeshesBetweenPieces) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 6;
  s.colors = colors.get();
  s.patches.resize(3);
  t.abort_flag = 1;
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 20, 20};
  t.path.MoveTo(1, 1);
  DrawPatchShading(*t.r, t.path, s, m, clip);
  EXPECT_EQ(t.path.Count(), 0u);  // the renderer's path is left empty
  EXPECT_EQ(t.Pixel(0, 0)[0], 255);
}

TEST(ShadingPieces, PatchReachingIntoTheClipOnlyThroughInnerPointsIsPainted) {
  // Outline right of the clip box, inner points far left: the surface
  // still crosses the clip box, and the pieces it splits into show there.
  Target t(pxfGray, 64, 64);
  FullClip(t);
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 7;
  s.colors = colors.get();
  s.patches.resize(1);
  TMeshPatch& p = s.patches[0];
  for (int r = 0; r < 4; ++r) {
    for (int j = 0; j < 4; ++j) {
      const bool inner = r > 0 && r < 3 && j > 0 && j < 3;
      p.row[r].x[j] = inner ? -150.0f : 200.0f + 8.0f * float(j) / 3.0f;
      p.row[r].y[j] = 20.0f + 8.0f * float(r) / 3.0f;
    }
    p.row[r].colour[0] = r == 1 || r == 2 ? 0xFF00 : 0;  // split until the colours agree
  }
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 64, 64};
  DrawPatchShading(*t.r, t.path, s, m, clip);
  int painted = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) painted += t.Pixel(x, y)[0] != 255;
  EXPECT_GT(painted, 0);
}

// A tensor patch whose outline is a band 100 x 3.5 pixels but whose inner
// points pull its surface 80 pixels up, red, green, blue and yellow at its
// corners. Its depth limit comes from the box of all sixteen points (100 x
// 80 pixels: limit 7); from the outline's box (3.5 pixels: limit 4) the
// surface would be painted as a visible grid of 16 x 16 flat tiles. Counted
// below are neighbouring pixels of the surface (above the outline's band)
// that differ by 12 or more in a channel: pdftoppm 43, mutool 69 and
// Ghostscript 56 on this patch at 72 dpi, 617 with the outline's limit, 45
// with the limit of all sixteen points.
TEST(ShadingPieces, PatchWithFarInnerPointsIsPaintedSmoothly) {
  Target t(pxfRGB, 200, 200);
  FullClip(t);
  auto colors = DirectColors(FAMILY_RGB);
  TShading s;
  s.type = 7;
  s.colors = colors.get();
  s.channels = 3;
  s.patches.resize(1);
  TMeshPatch& p = s.patches[0];
  const std::uint16_t corners[4][3] = {{0xFF00, 0, 0}, {0, 0xFF00, 0}, {0, 0, 0xFF00}, {0xFF00, 0xFF00, 0}};
  for (int r = 0; r < 4; ++r) {
    for (int j = 0; j < 4; ++j) {
      const bool inner = r > 0 && r < 3 && j > 0 && j < 3;
      p.row[r].x[j] = 50.0f + 100.0f * float(j) / 3.0f;
      p.row[r].y[j] = inner ? 180.0f : 100.0f + 3.5f * float(r) / 3.0f;
    }
    for (int k = 0; k < 3; ++k) p.row[r].colour[k] = corners[r][k];
  }
  const double m[6] = {1, 0, 0, -1, 0, 200};  // a 200 pt page at 72 dpi
  const float clip[4] = {0, 0, 200, 200};
  DrawPatchShading(*t.r, t.path, s, m, clip);
  const auto painted = [&](int x, int y) {
    const std::uint8_t* q = t.Pixel(x, y);
    return q[0] != 255 || q[1] != 255 || q[2] != 255;
  };
  const auto step = [&](int x0, int y0, int x1, int y1) {
    const std::uint8_t *a = t.Pixel(x0, y0), *b = t.Pixel(x1, y1);
    int most = 0;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(a[k]) - int(b[k])));
    return most >= 12;
  };
  int surface = 0, steps = 0;
  // Rows well above the outline's band (device rows 96 to 100).
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 199; ++x) {
      if (!painted(x, y)) continue;
      ++surface;
      if (painted(x + 1, y)) steps += step(x, y, x + 1, y);
      if (painted(x, y + 1)) steps += step(x, y, x, y + 1);
    }
  EXPECT_GT(surface, 2000);
  EXPECT_LT(steps, 150);
}

TEST(ShadingPieces, AxialBandsCoverTheClipWithExtension) {
  Target t(pxfGray, 100, 10);
  FullClip(t);
  auto colors = ExponentialColors(FAMILY_GRAY);  // 0.1 to 0.9
  TShading s;
  s.type = 2;
  s.colors = colors.get();
  s.coord_count = 4;
  s.coords[0] = 25, s.coords[1] = 0, s.coords[2] = 75, s.coords[3] = 0;
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 100, 10};
  DrawAxialShading(*t.r, s, m, clip);
  EXPECT_EQ(t.Pixel(5, 5)[0], 255);  // before the start, not extended
  EXPECT_EQ(t.Pixel(95, 5)[0], 255);
  s.extend = 3;
  DrawAxialShading(*t.r, s, m, clip);
  EXPECT_EQ(t.Pixel(5, 5)[0], 26);   // 0.1
  EXPECT_EQ(t.Pixel(95, 5)[0], 230);  // 0.9
  EXPECT_LT(t.Pixel(40, 5)[0], t.Pixel(60, 5)[0]);
}

// An axis without length has no direction for its lines of constant
// colour, nor sides to extend to: nothing is painted, extended or not, as
// mutool and Ghostscript paint nothing. An axis far shorter than a pixel
// still has a direction and paints both half planes.
TEST(ShadingPieces, AxisWithoutLengthPaintsNothing) {
  Target t(pxfGray, 100, 10);
  FullClip(t);
  auto colors = ExponentialColors(FAMILY_GRAY);  // 0.1 to 0.9
  TShading s;
  s.type = 2;
  s.colors = colors.get();
  s.coord_count = 4;
  s.extend = 3;
  s.coords[0] = 50, s.coords[1] = 5, s.coords[2] = 50, s.coords[3] = 5;
  const double m[6] = {1, 0, 0, 1, 0, 0};
  const float clip[4] = {0, 0, 100, 10};
  DrawAxialShading(*t.r, s, m, clip);
  for (int x = 0; x < 100; ++x) ASSERT_EQ(t.Pixel(x, 5)[0], 255) << x;
  s.coords[2] = 50.005f;
  DrawAxialShading(*t.r, s, m, clip);
  EXPECT_EQ(t.Pixel(5, 5)[0], 26);   // 0.1
  EXPECT_EQ(t.Pixel(95, 5)[0], 230);  // 0.9
}

TEST(ShadingPieces, FunctionGridStaysWithinItsCellCount) {
  Target t(pxfGray, 4000, 3);
  FullClip(t);
  int calls = 0;
  CShadingColors colors(FAMILY_GRAY, {[&calls](const float*, int, float* out) { ++calls, out[0] = 0; }},
                        1, [](const float*) { return 0u; });
  TShading s;
  s.type = 1;
  s.colors = &colors;
  const double m[6] = {4000, 0, 0, 3, 0, 0};
  const float clip[4] = {0, 0, 4000, 3};
  DrawFunctionShading(*t.r, s, m, clip);
  EXPECT_EQ(calls, 256 * 4);  // at most 256, at least 4 cells a side
}

}  // namespace

}  // namespace shading_pieces_test
