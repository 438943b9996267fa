// Input no page should contain, but hostile or broken files do: the
// rasterizer must neither crash nor hang on it, and draw nothing wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "raster_target.h"

namespace degenerate_input_test {

namespace {

using namespace ras;
using raster_test::Target;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

int Inked(const Target& t) {
  int n = 0;
  for (std::uint32_t y = 0; y < t.out.Height(); ++y)
    for (std::uint32_t x = 0; x < t.out.Width(); ++x)
      n += t.format == pxf1Bit ? !t.White1Bit(int(x), int(y)) : t.Pixel(int(x), int(y))[0] != 0xFF;
  return n;
}

TEST(DegenerateInput, NotANumberAndHugeCoordinates) {
  const double bad[][2] = {{kNaN, 5}, {5, kNaN},     {1e300, 5}, {-1e300, -1e300},
                           {kInf, 3}, {-kInf, kInf}, {1e9, 1e9}};
  for (int f = 0; f < kPixelFormatCount; ++f) {
    if (ColorFamilyOf(f) != FAMILY_RGB && f != pxf1Bit && f != pxfGray) continue;
    for (const auto& p : bad) {
      Target t(f, 32, 32);
      t.SetLineWidth(3);
      t.path.MoveTo(4, 4);
      t.path.LineTo(p[0], p[1]);
      t.path.LineTo(28, 28);
      t.path.AddVertex(p[0], p[1], PATH_CURVE4);
      t.path.AddVertex(p[1], p[0], PATH_CURVE4);
      t.path.AddVertex(20, 4, PATH_CURVE4);
      t.path.ClosePolygon();
      t.r->FillPath(t.curves, 0);
      t.r->StrokePath(false);
      t.dash.generator().AddDash(2, 1);
      t.r->StrokePath(true);
      CClipState clip;
      clip.rect[0] = float(p[0]), clip.rect[1] = float(p[1]), clip.rect[2] = 32, clip.rect[3] = 32;
      t.r->SetClipRect(clip.rect);
      CCurveConverter cc(&t.path);
      t.r->SetClipPath(cc, clip, 1, true);
      t.r->ApplyClip(clip);
      t.r->DrawSerializedCoverage(p[0], p[1]);
      // A clip rectangle starting right of the page lets nothing through.
      const int before = Inked(t);
      CPathStorage page;
      page.MoveTo(0, 0), page.LineTo(32, 0), page.LineTo(32, 32), page.LineTo(0, 32);
      CCurveConverter cp(&page);
      t.r->FillPath(cp, 0);
      if (p[0] >= 32) {
        EXPECT_EQ(Inked(t), before) << f << " " << p[0];
      }
    }
  }
}

TEST(DegenerateInput, ZeroLengthDashes) {
  const std::vector<std::vector<double>> patterns = {{0, 0}, {0, 5},    {1e-12, 1e-12},
                                                     {5, 0}, {kNaN, 2}, {-3, 2}};
  for (const auto& pattern : patterns) {
    Target t(pxfRGBA, 64, 64);
    t.SetLineWidth(4);
    t.stroke.Generator().m_LineCap = LINE_CAP_ROUND;
    t.path.MoveTo(5, 5);
    t.path.LineTo(60, 60);
    t.path.LineTo(60, 5);
    t.dash.generator().AddDash(pattern[0], pattern[1]);
    t.dash.generator().DashStart(0);
    const auto start = std::chrono::steady_clock::now();
    t.r->StrokePath(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // A zero-length segment still shows its round caps as a dot.
  Target t(pxfGray, 20, 20);
  t.SetLineWidth(6);
  t.stroke.Generator().m_LineCap = LINE_CAP_ROUND;
  t.path.MoveTo(10, 10);
  t.path.LineTo(10.0001, 10.0001);
  t.r->StrokePath(false);
  EXPECT_EQ(*t.Pixel(10, 10), 0);
}

TEST(DegenerateInput, MillionsOfPoints) {
  Target t(pxfRGBA, 400, 300);
  t.SetLineWidth(1.5);
  // Two million points zigzagging inside a 40 x 30 pixel area: the
  // outline is long, but every segment short.
  for (long long i = 0; i < 2000000; ++i)
    t.path.AddVertex(double(180 + i * 7919 % 40), double(130 + i * 104729 % 30),
                     i ? PATH_LINE_TO : PATH_MOVE_TO);
  const auto start = std::chrono::steady_clock::now();
  t.r->FillPath(t.curves, 1);
  t.r->StrokePath(false);
  // A bound against hangs, loose enough for sanitizer builds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(240));
  EXPECT_GT(Inked(t), 0);
}

TEST(DegenerateInput, EmptyClips) {
  for (int f : {pxf1Bit, pxfGray, pxfRGBA, pxfCMYKA}) {
    Target t(f, 32, 32, f == pxfCMYKA ? 0 : 0xFF);
    CClipState clip;
    clip.rect[2] = clip.rect[3] = 32;
    // A clip path without area, then another on top of it.
    CPathStorage flat;
    flat.MoveTo(2, 2), flat.LineTo(30, 30), flat.LineTo(2, 2), flat.ClosePolygon();
    CCurveConverter cf(&flat);
    t.r->SetClipPath(cf, clip, 0, false);
    CPathStorage tri;
    tri.MoveTo(0, 0), tri.LineTo(32, 0), tri.LineTo(0, 32), tri.ClosePolygon();
    CCurveConverter ct(&tri);
    t.r->SetClipPath(ct, clip, 0, false);
    if (clip.record && !clip.record->applied) t.r->ApplyClip(clip);
    // An empty path as clip, and a rectangle of NaN.
    CPathStorage none;
    CCurveConverter cn(&none);
    t.r->SetClipPath(cn, clip, 0, false);
    const float nan_rect[4] = {float(kNaN), 0, float(kNaN), 32};
    t.r->SetClipRect(nan_rect);
    t.r->SetClipRect(clip.rect);
    t.path.MoveTo(0, 0), t.path.LineTo(32, 0), t.path.LineTo(32, 32), t.path.LineTo(0, 32);
    t.r->FillPath(t.curves, 0);
    if (f != pxfCMYKA) {
      EXPECT_EQ(Inked(t), 0) << f;
    } else {
      EXPECT_EQ(t.Pixel(16, 16)[4], 0);
    }
  }
}

}  // namespace

}  // namespace degenerate_input_test
