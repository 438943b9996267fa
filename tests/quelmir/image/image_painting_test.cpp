// What the image painter decides and draws at its edges: sampling choice,
// pixels just outside, border repetition, alpha rules, placeholders,
// abort.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image_source.h"
#include "quelmir/image/qlm_image_plan.h"
#include "quelmir/image/qlm_image_sampler.h"
#include "quelmir/raster/raster_target.h"

namespace image_painting_test {

namespace {

using namespace ras;
using image_test::MemoryImage;
using raster_test::Target;

void FullClip(Target& t) {
  const float clip[4] = {0, 0, float(t.out.Width()), float(t.out.Height())};
  t.r->SetClipRect(clip);
}

TEST(ImagePainting, OnePixelImageFillsItsSquareFlat) {
  Target t(pxfRGB, 120, 120);
  FullClip(t);
  MemoryImage image(1, 1, 3, false, {10, 20, 30});
  const double m[6] = {100, 0, 0, 100, 10, 10};
  EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 0);
  EXPECT_EQ(image.requested_width, 100u);
  EXPECT_EQ(image.requested_height, 100u);
  for (int y = 10; y < 110; y += 7)
    for (int x = 10; x < 110; x += 7) {
      const std::uint8_t* p = t.Pixel(x, y);
      ASSERT_EQ(p[0], 10) << x << "," << y;
      ASSERT_EQ(p[1], 20);
      ASSERT_EQ(p[2], 30);
    }
  EXPECT_EQ(t.Pixel(9, 50)[0], 255);
  EXPECT_EQ(t.Pixel(110, 50)[0], 255);
  EXPECT_EQ(t.Pixel(50, 110)[0], 255);
}

TEST(ImagePainting, SamplingFollowsRotationScaleAndFlags) {
  TDecodedImage decoded;
  decoded.width = 4, decoded.height = 4, decoded.channels = 3;
  struct Row {
    double m[6];
    std::uint32_t flags, bits;
    bool interpolate, bilinear;
  } rows[] = {
      {{8, 0, 0, 8, 0, 0}, 0, 24, false, false},          // straight: nearest
      {{5.657, 5.657, -5.657, 5.657, 20, 0}, 0, 24, false, true},  // 45 degrees, small: bilinear
      {{0, 8, -8, 0, 20, 0}, 0, 24, false, false},       // 90 degrees: nearest
      {{56.57, 56.57, -56.57, 56.57, 20, 0}, 0, 24, false, false},  // 45 degrees, large: nearest
      {{5.657, 5.657, -5.657, 5.657, 20, 0}, 0, 1, false, false},   // 1 bit: never by itself
      {{8, 0, 0, 8, 0, 0}, 0, 24, true, true},           // /Interpolate
      {{8, 0, 0, 8, 0, 0}, rfDisableBiLinearFilter, 24, true, false},
  };
  for (const Row& r : rows) {
    const TImageFootprint f = MeasureImage(r.m);
    const TImagePlan plan = PlanImage(r.m, 1.0, f, decoded, r.flags, r.bits, r.interpolate);
    EXPECT_EQ(plan.bilinear, r.bilinear) << r.m[0] << " " << r.m[1] << " flags " << r.flags;
  }
  const double rotated[6] = {0, 8, -8, 0, 20, 0};
  EXPECT_EQ(MeasureImage(rotated).angle, 90 * 256);
  const double tiny[6] = {0.3, 0, 0, 0.2, 0, 0};
  EXPECT_EQ(MeasureImage(tiny).width, 1u);
  EXPECT_EQ(MeasureImage(tiny).height, 1u);
}

TEST(ImagePainting, PixelCentreJustOutsideIsTransparent) {
  std::vector<std::uint8_t> px = {50, 60, 70, 80};
  MemoryImage image(2, 2, 1, false, px);
  TDecodedImage d;
  image.Decode(FAMILY_GRAY, 2, 2, d);
  // The centre of device pixel 0 maps to -1/256.
  const double m[6] = {1, 0, 0, 1, -0.5 - 1.0 / 256, 0};
  CImageSampler sampler(d, m, false, 255);
  TSolidColor out[3];
  sampler.Generate(out, 0, 0, 3);
  EXPECT_EQ(out[0].alpha, 0);
  EXPECT_EQ(out[1].alpha, 255);
}

TEST(ImagePainting, BilinearRepeatsTheBorderPixels) {
  // One row of two pixels, bottom row first: sampling at the last column's
  // right half blends with nothing.
  MemoryImage image(2, 1, 1, false, {0, 200});
  TDecodedImage d;
  image.Decode(FAMILY_GRAY, 2, 1, d);
  const double m[6] = {0.25, 0, 0, 1, 0, 0};  // 4 device pixels per image pixel
  CImageSampler sampler(d, m, true, 255);
  TSolidColor out[8];
  sampler.Generate(out, 0, 0, 8);
  EXPECT_EQ(out[0].c[0], 0);    // left border: the first pixel itself
  EXPECT_EQ(out[7].c[0], 200);  // right border: the last pixel itself
  EXPECT_GT(out[4].c[0], 0);    // between the centres: a blend
  EXPECT_LT(out[3].c[0], 200);
  for (const TSolidColor& c : out) EXPECT_EQ(c.alpha, 255);
}

TEST(ImagePainting, FillAlphaMultipliesImageAlpha) {
  MemoryImage rgba(1, 1, 3, true, {1, 2, 3, 255});
  MemoryImage graya(1, 1, 1, true, {9, 200});
  TDecodedImage d1, d2;
  rgba.Decode(FAMILY_RGB, 1, 1, d1);
  graya.Decode(FAMILY_GRAY, 1, 1, d2);
  const double m[6] = {1, 0, 0, 1, 0, 0};
  TSolidColor out;
  CImageSampler(d1, m, false, 128).Generate(&out, 0, 0, 1);
  EXPECT_EQ(out.alpha, 128);
  CImageSampler(d2, m, false, 128).Generate(&out, 0, 0, 1);
  EXPECT_EQ(out.alpha, 100);  // 200 x 128 / 255
  EXPECT_EQ(out.c[0], 9);     // colours stay as they are
}

TEST(ImagePainting, UndecodableImageShowsPlaceholderAndKeepsFillColour) {
  struct Row {
    int format;
    std::uint8_t expect[4];
    int channels;
  } rows[] = {
      {pxfGray, {192}, 1},
      {pxfRGB, {192, 192, 192}, 3},
      {pxfCMYK, {0, 0, 0, 100}, 4},
  };
  for (const Row& r : rows) {
    Target t(r.format, 40, 40, r.format == pxfCMYK ? 0 : 255);
    FullClip(t);
    t.r->SetFillColor(0x123456);
    MemoryImage image(1, 1, r.channels, false, std::vector<std::uint8_t>(std::size_t(r.channels), 0));
    image.fail_decoding = true;
    const double m[6] = {20, 0, 0, 20, 10, 10};
    EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 0);
    for (int k = 0; k < r.channels; ++k) EXPECT_EQ(t.Pixel(20, 20)[k], r.expect[k]) << r.format;
    EXPECT_EQ(t.r->FillColor(), 0x123456u);
  }
}

TEST(ImagePainting, PlaceholderEdgesAreAntiAliased) {
  // The placeholder is filled like a path: a pixel its parallelogram only
  // partly covers gets a share of the grey, not all of it.
  Target t(pxfGray, 64, 64);
  FullClip(t);
  MemoryImage image(1, 1, 1, false, {0});
  image.fail_decoding = true;
  const double m[6] = {10.5, 0, 0, 10.5, 5.25, 5.25};
  EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 0);
  struct Probe {
    int x, y;
    double cover;
  } probes[] = {{10, 10, 1.0}, {5, 10, 0.75}, {10, 5, 0.75}, {5, 5, 0.5625}, {15, 15, 0.75 * 0.75}};
  for (const Probe& p : probes)
    EXPECT_NEAR(t.Pixel(p.x, p.y)[0], 255 - p.cover * (255 - 192), 2) << p.x << "," << p.y;
  EXPECT_EQ(t.Pixel(4, 10)[0], 255);
  EXPECT_EQ(t.Pixel(16, 10)[0], 255);
}

TEST(ImagePainting, ChannelsOfAnotherFamilyAreNotRead) {
  // A decoder that hands RGB rows to a gray target breaks its contract:
  // the placeholder is shown instead of reading the rows wrongly.
  Target t(pxfGray, 20, 20);
  FullClip(t);
  MemoryImage image(1, 1, 3, false, {0, 0, 0});
  const double m[6] = {10, 0, 0, 10, 5, 5};
  t.r->RenderImage(image, m, 1.0);
  EXPECT_EQ(t.Pixel(10, 10)[0], 192);
}

TEST(ImagePainting, AbortStopsWithoutPlaceholder) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  class AbortingImage : public MemoryImage {
   public:
    AbortingImage(std::atomic<std::int32_t>* flag) : MemoryImage(1, 1, 1, false, {0}), m_Flag(flag) {}
    bool Decode(int, std::uint32_t, std::uint32_t, TDecodedImage&) override {
      *m_Flag = 1;
      return false;
    }
    std::atomic<std::int32_t>* m_Flag;
  } image(&t.abort_flag);
  const double m[6] = {10, 0, 0, 10, 5, 5};
  EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 1);
  EXPECT_EQ(t.Pixel(10, 10)[0], 255);
}

TEST(ImagePainting, ImageOffTheTargetIsNotDecoded) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  MemoryImage image(1, 1, 1, false, {0});
  const double m[6] = {10, 0, 0, 10, -50, -50};
  EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 0);
  EXPECT_EQ(image.requested_width, 0u);
}

TEST(ImagePainting, NonFiniteMatrixPaintsNothing) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  MemoryImage image(2, 2, 1, false, {0, 0, 0, 0});
  const double nan = std::nan("");
  const double m[6] = {nan, 0, 0, 10, 5, 5};
  EXPECT_EQ(t.r->RenderImage(image, m, 1.0), 0);
  const double huge[6] = {1e300, 0, 0, 1e300, 5, 5};
  EXPECT_EQ(t.r->RenderImage(image, huge, 1.0), 0);
  // Nearly singular: the sampling matrix maps device pixels far away.
  const double thin[6] = {1e7, 1e7, 1e7, 1e7 + 1e-4, -5e6, -5e6};
  EXPECT_EQ(t.r->RenderImage(image, thin, 1.0), 0);
}

TEST(ImagePainting, AHostUpdateForAClipStartsTheImageCountAgain) {
  Target t(pxfGray, 20, 20);
  FullClip(t);
  int calls = 0;
  t.r->SetHostUpdate([](void* user, const std::int32_t*) { ++*static_cast<int*>(user); }, &calls, 0xFFFFFFFFu, 10);
  MemoryImage image(1, 1, 1, false, {0});  // counts no work
  const double m[6] = {2, 0, 0, 2, 1, 1};
  for (int i = 0; i < 400; ++i) t.r->RenderImage(image, m, 1.0);
  EXPECT_EQ(calls, 0);
  // Building a clip path's coverage counts its area as work: one update.
  CClipState state;
  state.rect[2] = state.rect[3] = 20;
  CPathStorage clip;
  clip.MoveTo(0, 0);
  clip.LineTo(20, 0);
  clip.LineTo(0, 20);
  clip.ClosePolygon();
  CCurveConverter curves(&clip);
  t.r->SetClipPath(curves, state, 0, false);
  t.r->ApplyClip(state);
  EXPECT_EQ(calls, 1);
  // That update counted the images drawn before it as shown.
  for (int i = 0; i < 101; ++i) t.r->RenderImage(image, m, 1.0);
  EXPECT_EQ(calls, 1);
}

}  // namespace

}  // namespace image_painting_test
