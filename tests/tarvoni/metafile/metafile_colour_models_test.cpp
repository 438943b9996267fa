// Colours of the drawing under the document's colour models: white and
// black come out white and black whatever the model.
#include <gtest/gtest.h>

#include "emf_test_util.h"

namespace metafile_colour_models_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrSelectObject = 37, emrCreateBrushIndirect = 39, emrRectangle = 43;
constexpr std::uint32_t kNullPen = 0x80000008u;

} // namespace

TEST(MetafileColourModels, WhiteAndBlackBrushesInEveryModel) {
  // A black page-sized rectangle, a white one on it, a red one on that.
  RecordWriter w(kW, kH);
  w.Record(emrSelectObject, {kNullPen});
  for (const std::uint32_t color : {0x000000u, 0xFFFFFFu, 0x0000FFu}) {
    const std::uint32_t inset = color == 0 ? 0 : (color == 0xFFFFFFu ? 100 : 150);
    w.Record(emrCreateBrushIndirect, {1, 0, color, 0})
        .Record(emrSelectObject, {1})
        .Record(emrRectangle, {inset, inset / 2, kW - inset, kH - inset / 2});
  }
  const Bytes emf = w.Finish();
  const struct {
    const char* name;
    int space;
  } models[] = {{"rgb", 0}, {"cmyk", 1}, {"gray", 2}};
  for (const auto& model : models) {
    SCOPED_TRACE(model.name);
    const Converted c = Convert(std::string("models-") + model.name, emf, kW, kH, 0, 0, model.space);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    const Rgb black = page.At(50, kH - 25), white = page.At(120, kH - 75), inner = page.At(200, kH - 150);
    EXPECT_TRUE(Near(black, kBlack, 8)) << Str(black);
    EXPECT_TRUE(Near(white, kWhite, 8)) << Str(white);
    // Red, or its gray level.
    if (model.space == 2) EXPECT_TRUE(Near(inner, Rgb{77, 77, 77}, 8)) << Str(inner);
    else EXPECT_TRUE(inner.r > 200 && inner.g < 60 && inner.b < 60) << Str(inner);
  }
}

}  // namespace metafile_colour_models_test
