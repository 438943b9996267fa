// Hostile mesh shadings on their way to the painters: refused by the
// engine's preparation with a message, or painted without fault.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "quelmir/raster/raster_target.h"
#include "quelmir/shading/qlm_shading_painters.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/content/pdf_shading_raster.h"

namespace hostile_mesh_test {

namespace {

using namespace ras;
using raster_test::Target;

struct Case {
  const char* name;
  int type;
  // The type 5 cases carry 0 and 2 in flag_bits; the test hands the shading no separate row length
  // and expects 0 to be refused.
  std::uint32_t coord_bits, flag_bits;
  std::vector<float> decode;
  std::string data;
  bool refused;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<Case> Cases() {
  // The explicit length keeps the embedded zero bytes. Each vertex is four bytes, flag, x, y and
  // gray, so the first, 0 16 16 255, decodes to about (4, 4), and the 7 bytes of the truncated
  // case hold one whole vertex.
  const std::string triangle("\0\x10\x10\xff\0\x40\x40\0\0\x80\x10\x10", 12);
  const std::vector<float> decode = {0, 64, 0, 64, 0, 1};
  return {
      {"truncated triangle", 4, 8, 8, decode, triangle.substr(0, 7), false},
      {"no coordinate bits", 4, 0, 8, decode, triangle, true},
      {"absurd coordinate bits", 4, 1000000, 8, decode, triangle, true},
      {"no vertices per row", 5, 8, 0, decode, triangle, true},
      {"short decode array", 4, 8, 8, {0, 64}, triangle, true},
      {"decode of huge values", 4, 8, 8, {-3e38f, 3e38f, -3e38f, 3e38f, 0, 1}, triangle, false},
      {"decode not a number", 4, 8, 8, {kNaN, kNaN, 0, 64, 0, 1}, triangle, false},
      {"first patch continues", 6, 8, 8, decode, std::string(40, '\x01'), true},
      {"many 1-bit vertices", 5, 1, 2, {0, 64, 0, 64, 0, 1}, std::string(1 << 16, '\x5a'), false},
      {"truncated patch", 7, 8, 8, decode, std::string(20, '\0'), false},
  };
}

TEST(HostileMesh, RefusedWithAMessageOrPaintedSafely) {
  for (const Case& c : Cases()) {
    Tarvoni::CGrayColorSpace gray(nullptr);
    Tarvoni::CPDFShading s;
    s.ShadingType = c.type;
    // The shading gets the address of a local, so gray is declared first and outlives it.
    s.ColorSpace = &gray;
    s.BitsPerCoordinate = c.coord_bits;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = c.flag_bits;
    // The decode array travels in Domain: x limits, y limits, then the colour limits.
    s.Domain = c.decode;
    s.MeshData().Write(reinterpret_cast<const std::uint8_t*>(c.data.data()), std::uint32_t(c.data.size()));
    DOCDRV::CErrLog log;
    const bool prepared = s.PrepareRender(log, FAMILY_GRAY, nullptr);
    EXPECT_EQ(prepared, !c.refused) << c.name;
    if (!prepared) {
      // An assertion, because with an empty log the next line would ask for entry -1.
      ASSERT_GT(log.Count(), 0) << c.name;
      EXPECT_STRNE(log.Entry(log.Count() - 1)->Message, "") << c.name;
      EXPECT_FALSE(Tarvoni::CShadingRasterView::Create(s)) << c.name;
      continue;
    }
    auto view = Tarvoni::CShadingRasterView::Create(s);
    ASSERT_TRUE(view) << c.name;
    Target t(pxfGray, 64, 64);
    const float clip[4] = {0, 0, 64, 64};
    t.r->SetClipRect(clip);
    const double m[6] = {1, 0, 0, 1, 0, 0};
    // Drawing has to succeed even where the data holds no complete triangle or patch.
    EXPECT_TRUE(DrawShading(*t.r, t.path, view->Shading(), m, clip)) << c.name;
    // The path is lent to the painter, which has to leave it empty.
    EXPECT_EQ(t.path.Count(), 0u);
  }
}

}  // namespace

}  // namespace hostile_mesh_test
