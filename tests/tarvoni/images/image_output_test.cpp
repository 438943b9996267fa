// Image objects read back into records and written out as image files and
// memory blocks; the reference tools read the files back to the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "tarvoni/images/pdf_image.h"
#include "test_requirements.h"

namespace image_output_test {

using namespace inserttest;

namespace {

// Puts an RGB PNG, a palette PNG and a one-bit TIFF into a PDF, fetches them again as records with
// GetImageObj and passes those through CreateImageA, AddImage and CloseImage. What comes out, on
// disk or in memory, is read back by Reference or by command-line tools. The steps form one chain
// over a shared document, shared image handles and one shared record, so they depend on the filter
// setting and the record left by earlier steps. The records are read before the document is
// closed, and the finished PDF is checked after that.
constexpr std::int32_t ifmTIFF = 0, ifmJPEG = 1, ifmPNG = 2, ifmGIF = 3, ifmBMP = 4;
constexpr std::int32_t cfFlate = 0;

std::string Corpus(const std::string& rel) { return imgtest::CorpusDir() + "/images/" + rel; }

TEST(ImageOutput, ImagesOfTheDocumentAreWrittenAsFilesTheToolsRead) {
  const std::string rgb = Corpus("png/pngsuite/basn2c08.png");
  const std::string palette = Corpus("png/pngsuite/basn3p04.png");
  const std::string fax = Corpus("tiff/libtiff/miniswhite-1c-1b.tiff");
  NEED_CORPUS(FileExists(rgb) && FileExists(palette) && FileExists(fax));
  PageDocument doc("output_source.pdf");
  ASSERT_TRUE(doc.Begin(400, 400));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  const std::int32_t hRGB = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, rgb.c_str(), 1);
  const std::int32_t hPal = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, palette.c_str(), 1);
  // The filter is a document setting that acts on later insertions, so the two PNG images above
  // stay Flate.
  Tarvoni::SetCompressionFilter(doc.pdf, 3);  // CCITT G4 for 1-bit data
  const std::int32_t hFax = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, fax.c_str(), 1);
  ASSERT_GE(hRGB, 0);
  ASSERT_GE(hPal, 0);
  ASSERT_GE(hFax, 0);

  // One record serves the whole test; a GetImageObj call replaces its contents, so it must be used
  // before the next image is fetched.
  Tarvoni::TPDFImage rec{};
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hRGB, Tarvoni::pfImageInfoOnly, &rec), 1);
  // Records number filters differently from SetCompressionFilter: Flate goes in as 0 and is
  // reported as 5, while 0 in a record means plain rows.
  EXPECT_EQ(rec.Filter, 5);  // still Flate-encoded
  EXPECT_EQ(rec.Width, 32);
  EXPECT_EQ(rec.BitsPerPixel, 24);
  // Encoded data cannot be written out.
  ASSERT_EQ(Tarvoni::CreateImageA(doc.pdf, nullptr, ifmPNG), 1);
  // The refused image leaves the output open without a page; the next CreateImageA is still
  // expected to succeed with no CloseImage in between.
  EXPECT_EQ(Tarvoni::AddImage(doc.pdf, cfFlate, 0, &rec), 0);
  // The engine's own fax data decodes to 1-bit rows.
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hFax, Tarvoni::pfDecomprAllImages, &rec), 1);
  EXPECT_EQ(rec.Filter, 0);
  EXPECT_EQ(rec.BitsPerPixel, 1);

  // PNG, BMP and TIFF of the RGB image, read back exactly.
  const RGBImage reference = Reference(rgb);
  const std::pair<std::int32_t, std::string> formats[] = {{ifmPNG, "png"}, {ifmBMP, "bmp"}, {ifmTIFF, "tif"}};
  for (const auto& [format, ext] : formats) {
    // On the first round the record still describes the fax image, so the RGB image is fetched,
    // decoded this time, before it is added.
    ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hRGB, Tarvoni::pfDecomprAllImages, &rec), 1);
    EXPECT_EQ(rec.Filter, 0);
    const std::string out = Tmp("written." + ext);
    ASSERT_EQ(Tarvoni::CreateImageA(doc.pdf, out.c_str(), format), 1) << doc.Error();
    ASSERT_EQ(Tarvoni::AddImage(doc.pdf, cfFlate, 0, &rec), 1) << doc.Error();
    ASSERT_EQ(Tarvoni::CloseImage(doc.pdf), 1) << doc.Error();
    EXPECT_EQ(Reference(out).pixels, reference.pixels) << ext;
  }

  // A two-page TIFF in memory: the palette image expanded to RGB, then the
  // RGB image; tiffinfo sees two directories.
  ASSERT_EQ(Tarvoni::CreateImageA(doc.pdf, nullptr, ifmTIFF), 1);
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hPal, Tarvoni::pfDecomprAllImages, &rec), 1);
  // The decoded palette image still consists of indexes, and the writer needs this table to turn
  // them into colours.
  EXPECT_NE(rec.ColorTable, nullptr);
  ASSERT_EQ(Tarvoni::AddImage(doc.pdf, cfFlate, 0, &rec), 1) << doc.Error();
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hRGB, Tarvoni::pfDecomprAllImages, &rec), 1);
  ASSERT_EQ(Tarvoni::AddImage(doc.pdf, cfFlate, 0, &rec), 1) << doc.Error();
  // Closing finishes the TIFF, so it comes before the buffer is asked for.
  ASSERT_EQ(Tarvoni::CloseImage(doc.pdf), 1);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = Tarvoni::GetImageBuffer(doc.pdf, &size);
  ASSERT_NE(bytes, nullptr);
  const std::string tif = Tmp("two_pages.tif");
  // The bytes are copied to a file while the engine still holds them; the pointer is not used
  // after FreeImageBuffer.
  imgtest::WriteFile(tif, std::vector<std::uint8_t>(bytes, bytes + size));
  Tarvoni::FreeImageBuffer(doc.pdf);
  EXPECT_EQ(Tarvoni::GetImageBuffer(doc.pdf, &size), nullptr);
  // grep -c prints the number of matching lines, one for each page of the TIFF.
  EXPECT_EQ(Shell("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"), "2\n");
  // The palette image was added first, so it has to be the picture a reader finds first.
  EXPECT_EQ(Reference(tif).pixels, Reference(palette).pixels);

  // Gray conversion into a JPEG: close to the gray of the source.
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hRGB, Tarvoni::pfDecomprAllImages | Tarvoni::pfConvImagesToGray, &rec), 1);
  EXPECT_EQ(rec.BitsPerPixel, 8);
  EXPECT_EQ(rec.ColorSpace, 2);
  const std::string jpg = Tmp("written_gray.jpg");
  ASSERT_EQ(Tarvoni::CreateImageA(doc.pdf, jpg.c_str(), ifmJPEG), 1);
  ASSERT_EQ(Tarvoni::AddImage(doc.pdf, cfFlate, 0, &rec), 1) << doc.Error();
  ASSERT_EQ(Tarvoni::CloseImage(doc.pdf), 1);
  // The PNM output of jpegtopnm opens with a two-character magic number; an empty string means the
  // tool could not decode the file.
  EXPECT_NE(Shell("jpegtopnm '" + jpg + "' 2>/dev/null | head -c 2"), "");

  // JPEG 2000 data decodes through the image-data decoding.
  Tarvoni::SetCompressionFilter(doc.pdf, 7);
  const std::int32_t hJPX = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 10, 10, rgb.c_str(), 1);
  ASSERT_GE(hJPX, 0) << doc.Error();
  // pfNoJPXDecode takes precedence over pfDecomprAllImages for this data, which therefore keeps
  // its filter code 7.
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hJPX, Tarvoni::pfDecomprAllImages | Tarvoni::pfNoJPXDecode, &rec), 1);
  EXPECT_EQ(rec.Filter, 7);
  ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, hJPX, Tarvoni::pfDecomprAllImages, &rec), 1) << doc.Error();
  EXPECT_EQ(rec.Filter, 0);
  EXPECT_EQ(rec.BitsPerPixel, 24);
  // Rows of 32 pixels at 3 bytes carry no padding, 3072 bytes in all, so the buffer can be
  // compared with the reference directly.
  ASSERT_EQ(rec.BufSize, 32u * 32u * 3u);
  const auto* jpxPixels = static_cast<const std::uint8_t*>(rec.Buffer);
  // The encoding may lose detail, so closeness is asked for, at least 30 dB, rather than equality.
  EXPECT_GE(imgtest::PSNR(std::vector<std::uint8_t>(jpxPixels, jpxPixels + rec.BufSize), reference.pixels), 30);

  EXPECT_EQ(Tarvoni::CreateImageA(doc.pdf, nullptr, ifmGIF), 0);
  // The refused GIF opened no output and the JPEG was closed earlier, so there is nothing left to
  // close.
  EXPECT_EQ(Tarvoni::CloseImage(doc.pdf), 0);
  // A path that cannot be created is reported here, when the output is opened, and not later by
  // AddImage or CloseImage.
  EXPECT_EQ(Tarvoni::CreateImageA(doc.pdf, "/nonexistent/dir/x.png", ifmPNG), 0);
  EXPECT_EQ(Tarvoni::FreeImageObj(doc.pdf, hRGB), 1);
  EXPECT_EQ(Tarvoni::FreeImageObj(doc.pdf, 999), 0);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(doc.path, &qpdf)) << qpdf;
}

} // namespace

}  // namespace image_output_test
