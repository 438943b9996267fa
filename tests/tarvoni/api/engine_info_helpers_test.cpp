// Colour components to packed device colours, matrix products, polygon
// clipping and text lengths for callers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/drv_mempool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace engine_info_helpers_test {

namespace {

using namespace Tarvoni;

// Without a source colour space the number of components picks the device space: one is gray,
// three RGB, four CMYK. Another count, a null pointer or a destination other than the three device
// kinds gives 0, which is also packed black in RGB and gray, so the value alone does not tell a
// caller that the input was refused.
TEST(ConvColor, DeviceComponentsBecomePackedColours) {
  const struct {
    const char* name;
    std::vector<double> comps;
    std::int32_t kind;
    // RGB keeps red in the low byte and blue in the third; CMYK runs from cyan in the high byte
    // down to black in the low one. RGB red thus becomes 0x00FFFF00 in CMYK: no cyan, full magenta
    // and yellow, no black. Gray 0.5 is 127.5 of 255 and rounds up to 128.
    std::uint32_t packed;
  } cases[] = {
      {"RGB red to RGB", {1, 0, 0}, esDeviceRGB, 0x0000FFu},
      {"RGB blue to RGB", {0, 0, 1}, esDeviceRGB, 0xFF0000u},
      {"RGB red to CMYK", {1, 0, 0}, esDeviceCMYK, 0x00FFFF00u},
      {"RGB white to gray", {1, 1, 1}, esDeviceGray, 0xFFu},
      {"gray to gray", {0.5}, esDeviceGray, 128u},
      {"CMYK black to gray", {0, 0, 0, 1}, esDeviceGray, 0u},
      {"CMYK cyan to CMYK", {1, 0, 0, 0}, esDeviceCMYK, 0xFF000000u},
      {"two components fit no device space", {0.2, 0.4}, esDeviceRGB, 0u},
      {"destination kind 3", {1, 0, 0}, esCalGray, 0u},
      {"destination kind -1", {1, 0, 0}, -1, 0u},
      {"33 components", std::vector<double>(33, 0.5), esDeviceRGB, 0u},
      {"no components", {}, esDeviceRGB, 0u},
  };
  // No document is created on this engine: the conversion has to work without one.
  CPDF pdf;
  for (const auto& c : cases) {
    const auto n = static_cast<std::int32_t>(c.comps.size());
    EXPECT_EQ(ConvertColorComponents(c.comps.data(), n, nullptr, c.kind), c.packed) << c.name;
    // The engine operation answers the same and ignores the handle.
    EXPECT_EQ(pdf.ConvColor(c.comps.data(), n, 77, nullptr, c.kind), c.packed) << c.name;
  }
  // Three components would select RGB, so only the null pointer can be the reason for the 0.
  EXPECT_EQ(ConvertColorComponents(nullptr, 3, nullptr, esDeviceRGB), 0u);
}

// With a colour space given, the components are read through it; the limits on the destination
// kind stay the same.
TEST(ConvColor, ASourceColourSpaceConvertsItsComponents) {
  CCMYKColorSpace cmyk(nullptr);
  const double magenta[] = {0, 1, 0, 0};
  EXPECT_EQ(ConvertColorComponents(magenta, 4, &cmyk, esDeviceCMYK), 0x00FF0000u);
  const double black[] = {0, 0, 0, 1};
  EXPECT_EQ(ConvertColorComponents(black, 4, &cmyk, esDeviceRGB), 0u);
  const double white[] = {0, 0, 0, 0};
  EXPECT_EQ(ConvertColorComponents(white, 4, &cmyk, esDeviceGray), 255u);
  EXPECT_EQ(ConvertColorComponents(white, 4, &cmyk, 3), 0u);
}

// The flat text length needs no engine: 16-bit units before the zero, a
// character outside the basic plane counting two.
TEST(TextLength, CountsUTF16UnitsWithoutAnEngine) {
  // The pair 0xD83D 0xDE00 is the single character U+1F600, so two characters give a length of 3.
  const std::uint16_t text[] = {'a', 0xD83D, 0xDE00, 0};
  const std::uint16_t empty[] = {0};
  EXPECT_EQ(StrLenW(text), 3);
  EXPECT_EQ(StrLenW(empty), 0);
  EXPECT_EQ(StrLenW(nullptr), 0);
}

TEST(MatrixProduct, AgreesWithTransformingByTheSecondThenTheFirst) {
  const TPDFMatrix identity{1, 0, 0, 1, 0, 0}, scale{2, 0, 0, 3, 0, 0}, move{1, 0, 0, 1, 10, 20},
      rotate{0, 1, -1, 0, 0, 0}, shear{1, 0.5, 0.25, 1, -4, 7};
  // Most pairs appear in both orders because the product does not commute: a swapped
  // multiplication would pass with one order of some pairs only.
  const TPDFMatrix inputs[][2] = {{identity, shear}, {shear, identity}, {scale, move},
                                  {move, scale},     {rotate, shear},   {shear, rotate}};
  auto apply = [](const TPDFMatrix& m, double& x, double& y) {
    // Both coordinates are computed before either is stored, since the second still needs the old
    // x.
    const double nx = m.a * x + m.c * y + m.x, ny = m.b * x + m.d * y + m.y;
    x = nx;
    y = ny;
  };
  for (const auto& in : inputs) {
    TPDFMatrix r{};
    ASSERT_EQ(MultiplyMatrix(&in[0], &in[1], &r), 1);
    // The origin and the two unit points determine an affine map completely; the fourth point is
    // an extra check with mixed signs.
    for (const auto& p : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {3.5, -2.0}}) {
      double x = p.first, y = p.second, rx = p.first, ry = p.second;
      apply(in[1], x, y);
      apply(in[0], x, y);
      apply(r, rx, ry);
      EXPECT_NEAR(rx, x, 1e-12);
      EXPECT_NEAR(ry, y, 1e-12);
    }
  }
  // The identity on either side gives the other matrix.
  TPDFMatrix r{};
  MultiplyMatrix(&identity, &shear, &r);
  EXPECT_EQ(std::vector<double>({r.a, r.b, r.c, r.d, r.x, r.y}), std::vector<double>({1, 0.5, 0.25, 1, -4, 7}));
  // The result may be the first input.
  TPDFMatrix inPlace = move;
  // All inputs must be read before the first field is written, or later fields would be computed
  // from results.
  ASSERT_EQ(MultiplyMatrix(&inPlace, &scale, &inPlace), 1);
  // The scaling acts first and the move second, so the offset stays 10, 20. In the other order it
  // would be scaled to 20, 60.
  EXPECT_EQ(std::vector<double>({inPlace.a, inPlace.d, inPlace.x, inPlace.y}), std::vector<double>({2, 3, 10, 20}));
  EXPECT_EQ(MultiplyMatrix(nullptr, &scale, &r), 0);
  EXPECT_EQ(MultiplyMatrix(&scale, nullptr, &r), 0);
  EXPECT_EQ(MultiplyMatrix(&scale, &scale, nullptr), 0);
}

// Shoelace formula for each contour; the absolute value makes the winding direction irrelevant.
// The square of side 10 sums to 200, half of which is 100.
double Area(const DOCDRV::CPolygonSet& set) {
  double area = 0;
  for (std::int32_t c = 0; c < set.NumContours; ++c) {
    const DOCDRV::TPolyContour& contour = set.Contours[c];
    double a = 0;
    for (std::int32_t i = 0; i < contour.NumVertices; ++i) {
      const auto& p = contour.Vertices[i];
      // The modulo joins the last vertex to the first, as contours do not repeat their starting
      // point.
      const auto& q = contour.Vertices[(i + 1) % contour.NumVertices];
      a += p.x * q.y - q.x * p.y;
    }
    area += std::fabs(a) / 2;  // the squares here give contours without holes
  }
  return area;
}

TEST(PolygonClipping, BooleanOperationsOfTwoSquares) {
  DOCDRV::CMemPool* pool = CreatePolygonPool();
  ASSERT_NE(pool, nullptr);
  const DOCDRV::TPolyPoint a[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const DOCDRV::TPolyPoint b[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  DOCDRV::CPolygonSet subject, clip;
  ASSERT_EQ(AppendPolygonContour(pool, &subject, 4, a), 0);
  ASSERT_EQ(AppendPolygonContour(pool, &clip, 4, b), 0);
  const struct {
    std::int32_t op;
    // The squares of area 100 overlap in 5 by 5, which is 25. Difference leaves 100 - 25 = 75,
    // intersection 25, exclusive or 200 - 50 = 150 and union 200 - 25 = 175.
    double area;
  } cases[] = {{0, 75}, {1, 25}, {2, 150}, {3, 175}};
  for (const auto& c : cases) {
    DOCDRV::CPolygonSet result;
    ASSERT_EQ(ClipPolygons(pool, c.op, &subject, &clip, &result), 0) << c.op;
    EXPECT_NEAR(Area(result), c.area, 1e-6) << c.op;
  }
  DOCDRV::CPolygonSet result;
  // Operations run from 0 to 3; the values just outside are refused with an error of their own,
  // distinct from the one for bad pointers and counts.
  EXPECT_EQ(ClipPolygons(pool, 4, &subject, &clip, &result), EngineErr::kEnumUndefined);
  EXPECT_EQ(ClipPolygons(pool, -1, &subject, &clip, &result), EngineErr::kEnumUndefined);
  EXPECT_EQ(ClipPolygons(nullptr, 1, &subject, &clip, &result), EngineErr::kInvalidValue);
  EXPECT_EQ(AppendPolygonContour(pool, &subject, -1, a), EngineErr::kInvalidValue);
  EXPECT_EQ(AppendPolygonContour(pool, &subject, 3, nullptr), EngineErr::kInvalidValue);
  EXPECT_EQ(AppendPolygonContour(pool, nullptr, 4, a), EngineErr::kInvalidValue);
  FreePolygonPool(pool);
  // Freeing a null pool is allowed and does nothing a caller must guard against.
  FreePolygonPool(nullptr);
}

// The result may be one of the inputs: the operation reads both sets whole
// before the result replaces it.
TEST(PolygonClipping, ResultMayBeTheSubjectOrTheClipSet) {
  DOCDRV::CMemPool* pool = CreatePolygonPool();
  ASSERT_NE(pool, nullptr);
  const DOCDRV::TPolyPoint a[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const DOCDRV::TPolyPoint b[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  const struct {
    std::int32_t op;
    bool intoSubject;
    double area;
  } cases[] = {{0, true, 75}, {1, true, 25}, {3, false, 175}, {0, false, 75}};
  for (const auto& c : cases) {
    // Both sets are rebuilt in each round because the previous operation replaced one of them.
    DOCDRV::CPolygonSet subject, clip;
    ASSERT_EQ(AppendPolygonContour(pool, &subject, 4, a), 0);
    ASSERT_EQ(AppendPolygonContour(pool, &clip, 4, b), 0);
    DOCDRV::CPolygonSet* into = c.intoSubject ? &subject : &clip;
    ASSERT_EQ(ClipPolygons(pool, c.op, &subject, &clip, into), 0) << c.op;
    EXPECT_NEAR(Area(*into), c.area, 1e-6) << c.op;
    // The other input is as it was.
    EXPECT_NEAR(Area(c.intoSubject ? clip : subject), 100, 1e-6) << c.op;
  }
  // One set serves as subject, clip and result at once. All edges coincide, and the intersection
  // of the square with itself must still be the whole square.
  DOCDRV::CPolygonSet both;
  ASSERT_EQ(AppendPolygonContour(pool, &both, 4, a), 0);
  ASSERT_EQ(ClipPolygons(pool, 1, &both, &both, &both), 0);
  EXPECT_NEAR(Area(both), 100, 1e-6);
  FreePolygonPool(pool);
}

}  // namespace

}  // namespace engine_info_helpers_test
