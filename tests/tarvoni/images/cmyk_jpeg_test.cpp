// CMYK JPEG files taken over into documents as they are: inverted samples
// (Adobe's form, marked by its APP14 marker) and plain ones both show the
// colour they mean, in poppler and in Ghostscript, as do the engine's own
// CMYK JPEG files and its JPEG encoding of CMYK pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/byte_sink.h"
#include "image/byte_source.h"
#include "image/encoder.h"
#include "image/jpeg_codec.h"
#include "insert_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/images/pdf_image.h"

namespace cmyk_jpeg_test {

using namespace inserttest;

namespace {

constexpr std::uint8_t kCMYK[4] = {20, 180, 60, 10};
constexpr std::uint32_t kSide = 16;

// A CMYK JPEG as other programs write it: samples inverted or not, with or
// without Adobe's marker.
std::vector<std::uint8_t> ForeignJpeg(bool inverted, bool adobeMarker) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(4 * kSide);
  for (std::uint32_t x = 0; x < kSide; ++x)
    for (int k = 0; k < 4; ++k)
      row[4 * x + static_cast<std::uint32_t>(k)] = static_cast<std::uint8_t>(inverted ? 255 - kCMYK[k] : kCMYK[k]);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A CMYK JPEG file of the engine's own encoder, its samples inverted first
// as the engine's file writers do.
std::vector<std::uint8_t> EngineJpeg() {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i)
    for (int k = 0; k < 4; ++k) pixels.push_back(static_cast<std::uint8_t>(255 - kCMYK[k]));
  std::vector<const std::uint8_t*> rows;
  for (std::uint32_t y = 0; y < kSide; ++y) rows.push_back(pixels.data() + 4 * kSide * y);
  DOCDRV::CMemorySink sink;
  DOCDRV::CJPGEncoder encoder(sink);
  DOCDRV::TRasterRows view;
  view.Rows = rows.data();
  view.Width = kSide;
  view.Height = kSide;
  if (encoder.EncodeRows(view, DOCDRV::pxfCMYK, 1, 1, 100) < 0) return {};
  return std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
}

// The centre colour of square i (at x = 20 i + 2) of a page rendered at 72
// dpi by a command that writes a PPM.
std::vector<int> CentreOf(const RGBImage& page, std::size_t i) {
  const std::size_t x = 20 * i + 2 + kSide / 2, y = 2 + kSide / 2;
  const std::uint8_t* p = &page.pixels[(y * page.width + x) * 3];
  return {p[0], p[1], p[2]};
}

RGBImage RenderWith(const std::string& command, const std::string& ppm) {
  Shell(command);
  RGBImage img;
  imgtest::ParsePNM(imgtest::ReadFile(ppm), img);
  return img;
}

TEST(CMYKJpeg, InvertedAndPlainFilesShowTheSameColourAsTheEngineInBothRenderers) {
  const std::vector<std::uint8_t> adobe = ForeignJpeg(true, true);
  const std::vector<std::uint8_t> plain = ForeignJpeg(false, false);
  const std::vector<std::uint8_t> own = EngineJpeg();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(DOCDRV::JpegHasAdobeMarker(adobe.data(), adobe.size()));
  EXPECT_FALSE(DOCDRV::JpegHasAdobeMarker(plain.data(), plain.size()));
  EXPECT_TRUE(DOCDRV::JpegHasAdobeMarker(own.data(), own.size()));

  // The decoder reads CMYK JPEG files as inverted, whether or not they
  // carry the marker: the marked ones back to the colour meant, the plain
  // one to its complement.
  for (const auto* file : {&adobe, &plain, &own}) {
    DOCDRV::CJPGDecoder decoder;
    DOCDRV::CByteSource source(file->data(), file->size());
    ASSERT_EQ(decoder.Decode(source, 0), 0);
    std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0;
    decoder.TakePixels(pixels, size);
    ASSERT_GE(size, 4u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(pixels[k], file == &plain ? 255 - kCMYK[k] : kCMYK[k], 2) << k;
    std::free(pixels);
  }

  PageDocument doc("cmyk_jpegs.pdf");
  ASSERT_TRUE(doc.Begin(100, 20));
  ASSERT_EQ(Tarvoni::SetFillColorSpace(doc.pdf, 1), 1);
  const std::uint32_t packed = static_cast<std::uint32_t>(kCMYK[0]) << 24 | kCMYK[1] << 16 | kCMYK[2] << 8 | kCMYK[3];
  ASSERT_EQ(Tarvoni::SetFillColor(doc.pdf, packed), 1);
  // Square 0: the colour itself, as a vector fill.
  ASSERT_EQ(Tarvoni::Rectangle(doc.pdf, 2, 2, kSide, kSide, 0), 1);
  const std::vector<std::uint8_t>* files[] = {&adobe, &plain, &own};
  std::vector<std::int32_t> handles;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t h = Tarvoni::InsertImageFromBuffer(doc.pdf, 20.0 * static_cast<double>(i + 1) + 2, 2, kSide, kSide,
                                                          files[i]->data(), static_cast<std::uint32_t>(files[i]->size()), 0);
    ASSERT_GE(h, 0) << doc.Error();
    handles.push_back(h);
  }
  // Square 4: CMYK pixels that the engine encodes as JPEG itself.
  std::vector<std::uint8_t> kymc;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) kymc.insert(kymc.end(), {kCMYK[3], kCMYK[2], kCMYK[1], kCMYK[0]});
  ASSERT_EQ(Tarvoni::SetCompressionFilter(doc.pdf, 1), 1);
  ASSERT_GE(Tarvoni::InsertRawImage(doc.pdf, kymc.data(), 32, 0x4000, kSide, -static_cast<std::int32_t>(kSide), 82, 2,
                                    kSide, kSide), 0) << doc.Error();

  // The record of the inverted file says so, and decodes to the colour meant.
  Tarvoni::TPDFImage r{};
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(handles[0]), Tarvoni::pfImageInfoOnly, &r), 1);
  ASSERT_NE(r.Decode, nullptr);
  EXPECT_EQ(r.Decode[0], 1.0f);
  EXPECT_EQ(r.MinIsWhite, 1);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(handles[i]), Tarvoni::pfDecomprAllImages, &r), 1);
    EXPECT_EQ(r.Filter, 0);
    EXPECT_EQ(r.MinIsWhite, 0);
    EXPECT_EQ(r.Decode, nullptr);
    const auto* p = static_cast<const std::uint8_t*>(r.Buffer);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], kCMYK[k], 2) << i << " " << k;
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  ASSERT_TRUE(QpdfCheck(doc.path, &out)) << out;

  const std::string stem = doc.path + ".cmyk";
  const RGBImage poppler = RenderWith("pdftocairo -r 72 -png -singlefile '" + doc.path + "' '" + stem +
                                          "' && pngtopnm '" + stem + ".png' > '" + stem + ".ppm'",
                                      stem + ".ppm");
  const RGBImage ghostscript = RenderWith("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile='" + stem +
                                              ".gs.ppm' '" + doc.path + "'",
                                          stem + ".gs.ppm");
  for (const RGBImage* page : {&poppler, &ghostscript}) {
    SCOPED_TRACE(page == &poppler ? "poppler" : "ghostscript");
    ASSERT_EQ(page->width, 100u);
    const std::vector<int> reference = CentreOf(*page, 0);
    for (std::size_t i = 1; i <= 4; ++i) {
      const std::vector<int> got = CentreOf(*page, i);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[static_cast<std::size_t>(k)], reference[static_cast<std::size_t>(k)], 6) << "square " << i;
    }
  }
}

} // namespace

}  // namespace cmyk_jpeg_test
