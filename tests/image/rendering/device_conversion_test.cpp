// Images rewritten in the document's target device model: samples read
// through the image reader and stored again, or only the palette converted.
#include <atomic>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/drv_ras_image.h"
#include "tarvoni/images/insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace device_conversion_test {

using Bytes = std::vector<std::uint8_t>;

namespace {

// The document is written to a file, so that the result can also be checked and rendered from
// disk. With page coordinates 1, an image placed at y 0 lies at the top of the rendered page,
// which the pixel comparison relies on.
struct PageDoc {
  std::string path;
  Tarvoni::CPDF pdf;
  std::atomic<std::int32_t> abort{0};
  DOCDRV::CRasImage reader{&abort, &pdf.ErrLog()};

  explicit PageDoc(const std::string& name, double w, double h) : path(inserttest::Tmp(name)) {
    EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    EXPECT_EQ(pdf.SetPageWidth(w), 0);
    EXPECT_EQ(pdf.SetPageHeight(h), 0);
    EXPECT_EQ(pdf.Append(), 0);
    EXPECT_EQ(pdf.SetPageCoords(1), 0);
    EXPECT_EQ(pdf.SetCompressionFilter(0), 0);
    EXPECT_EQ(pdf.SetUseTransparency(false), 0);
  }
  // Draws w x h pixels on w x h units, one pixel a unit, which is 72 dpi. The resolutions asked
  // for later are measured against this.
  Tarvoni::CPDFImage* Rgb(const Bytes& rgb, std::int32_t w, std::int32_t h, double x) {
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.Buffer = rgb.data();
    r.BufSize = static_cast<std::uint32_t>(rgb.size());
    r.BitsPerComponent = 8;
    r.NumComponents = 3;
    r.CS = 0;
    r.Stride = 3 * w;
    r.Width = w;
    r.Height = h;
    const std::int32_t handle = pdf.InsertRawImageEx(x, 0, w, h, &r);
    EXPECT_GE(handle, 0) << pdf.GetErrorMessage();
    return pdf.Images().At(handle);
  }
};

// Luminance with weights that add up to 256, and 128 for rounding: white gives (65280 + 128) >> 8
// = 255, pure red (19635 + 128) >> 8 = 77.
std::uint8_t Gray(const std::uint8_t* p) {
  return static_cast<std::uint8_t>((77 * p[0] + 151 * p[1] + 28 * p[2] + 128) >> 8);
}

} // namespace

TEST(ConvertToDeviceSpace, RGBImageBecomesGraySamplesThatRenderAsTheirLuminance) {
  PageDoc d("device_gray.pdf", 20, 10);
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 40, 80, 120,
                     255, 255, 0, 0, 0, 0, 200, 100, 50, 255, 255, 255};
  Tarvoni::CPDFImage* image = d.Rgb(rgb, 4, 2, 0);
  ASSERT_NE(image, nullptr);
  // Gray targets only: the image is rewritten at its own size (72 dpi).
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 0, 2, d.reader), 0);
  // The fourth argument of the conversion is the target model and the third the resolution, where
  // 0 keeps the size. ColorSpaceKind then reports the target's number, 2 for gray.
  EXPECT_EQ(image->ColorSpaceKind, 2);
  EXPECT_EQ(image->GetBitsPerPixel(), 8);
  EXPECT_EQ(image->GetWidth(), 4u);
  // A second call in the same pass leaves it alone.
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 0, 0, d.reader), 0);
  EXPECT_EQ(image->ColorSpaceKind, 2);
  ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 4, 2, d.reader));
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(d.reader.Rows()[1 - y][x], Gray(&rgb[(y * 4 + x) * 3]));

  // Page and file must be closed before the checks below, as these read the finished file from
  // disk.
  ASSERT_EQ(d.pdf.EndPage(), 0);
  ASSERT_EQ(d.pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(inserttest::QpdfCheck(d.path, &out)) << out;
  const inserttest::RGBImage page = inserttest::Render(d.path);
  ASSERT_GE(page.width, 4u);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint8_t* p = &page.pixels[(y * page.width + x) * 3];
      EXPECT_NEAR(p[0], Gray(&rgb[(y * 4 + x) * 3]), 1) << x << "," << y;
      EXPECT_EQ(p[0], p[2]);
    }
}

TEST(ConvertToDeviceSpace, ResolutionSetsTheNewSizeAndGrayStaysForOtherTargets) {
  PageDoc d("device_resolution.pdf", 20, 10);
  Bytes rgb(8 * 4 * 3, 90);
  Tarvoni::CPDFImage* image = d.Rgb(rgb, 8, 4, 0);
  ASSERT_NE(image, nullptr);
  // 8 x 4 pixels drawn at 72 dpi are brought to 36 dpi, so half of them remain in each direction:
  // 4 x 2.
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 36, 1, d.reader), 0);
  EXPECT_EQ(image->ColorSpaceKind, 1);
  EXPECT_EQ(image->GetWidth(), 4u);
  EXPECT_EQ(image->GetHeight(), 2u);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);
  // Converted once per pass; a new pass may convert it again.
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 36, 2, d.reader), 0);
  EXPECT_EQ(image->ColorSpaceKind, 1);
  // Conversion leaves a mark on the image, and later calls do nothing until it is cleared. Without
  // this line the image would stay CMYK.
  image->ClearConversionMark();
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 72, 2, d.reader), 0);
  EXPECT_EQ(image->ColorSpaceKind, 2);
  // The image had 4 pixels over 8 units, which is 36 dpi. Asking for 72 changes the colours but
  // adds no pixels.
  EXPECT_EQ(image->GetWidth(), 4u);
  // A gray image is converted only for a gray target.
  Bytes gray(4, 7);
  Tarvoni::TPDFRawImage r{};
  r.StructSize = sizeof(r);
  r.Buffer = gray.data();
  r.BufSize = 4;
  r.BitsPerComponent = 8;
  r.NumComponents = 1;
  r.CS = 2;
  r.Stride = 2;
  r.Width = 2;
  r.Height = 2;
  const std::int32_t handle = d.pdf.InsertRawImageEx(10, 0, 2, 2, &r);
  ASSERT_GE(handle, 0);
  Tarvoni::CPDFImage* g = d.pdf.Images().At(handle);
  ASSERT_EQ(g->ConvertToDeviceSpace(0, 2, 0, 0, d.reader), 0);
  EXPECT_EQ(g->ColorSpaceKind, 2);
  ASSERT_EQ(d.pdf.EndPage(), 0);
  ASSERT_EQ(d.pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(inserttest::QpdfCheck(d.path, &out)) << out;
}

TEST(ConvertToDeviceSpace, PaletteImageOnlyChangesItsPalette) {
  PageDoc d("device_palette.pdf", 20, 10);
  Bytes data = {255, 0, 0, 0, 0, 255};
  // Index 1 is blue and index 0 red, so 0x40, binary 01 00 00 00, draws one blue pixel and three
  // red ones.
  data.push_back(0x40);  // 2-bit indices 1 0 0 0
  const std::int32_t handle = d.pdf.InsertRawImage(
      data.data(), 2, static_cast<std::uint16_t>(2 | Tarvoni::rifRGBData | Tarvoni::rifByteAligned), 4, -1, 0, 0, 4, 1);
  ASSERT_GE(handle, 0) << d.pdf.GetErrorMessage();
  Tarvoni::CPDFImage* image = d.pdf.Images().At(handle);
  ASSERT_NE(image->Pixels.Palette, nullptr);
  // The encoded size is kept to show that the index data does not change with the palette.
  const std::uint32_t before = image->Stream.GetSize();
  ASSERT_EQ(image->ConvertToDeviceSpace(0, 2, 0, 1, d.reader), 0);
  EXPECT_EQ(image->ColorSpaceKind, 1);
  EXPECT_EQ(image->Stream.GetSize(), before);
  ASSERT_TRUE(image->DecodeForRendering(0, 1, 0, 4, 1, d.reader));
  // The only row starts with blue as 255, 255, 0, 0, followed by red as 0, 255, 255, 0 three
  // times.
  EXPECT_EQ(Bytes(d.reader.Rows()[0], d.reader.Rows()[0] + 16),
            (Bytes{255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0}));
  ASSERT_EQ(d.pdf.EndPage(), 0);
  ASSERT_EQ(d.pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(inserttest::QpdfCheck(d.path, &out)) << out;
  const std::string qdf = inserttest::Shell("qpdf --qdf --object-streams=disable '" + d.path + "' -");
  // In the file the palette is a hex string behind its highest index, 1: 00ffff00 is red and
  // ffff0000 blue in CMYK. The qdf form is readable text, so it can be searched.
  EXPECT_NE(qdf.find("/DeviceCMYK\n    1\n    <00ffff00ffff0000>"), std::string::npos) << qdf;
}

}  // namespace device_conversion_test
