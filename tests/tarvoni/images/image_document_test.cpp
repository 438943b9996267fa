// Images as objects of the document: written before the close, carrying an
// XMP packet of their own, and bringing transparency with a soft mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace image_document_test {

using namespace inserttest;

namespace {

constexpr std::uint32_t fpfImagesOnly = 1;
constexpr std::int32_t mdoFont = 1, mdoImage = 2;
constexpr std::int32_t cfFlate = 0;
constexpr std::uint32_t kInvalidHandle = 0xF7FFFF74u;

// A w x h RGB pattern, rows top-down.
std::vector<std::uint8_t> Pattern(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / (w - 1)));
      rgb.push_back(static_cast<std::uint8_t>(((x / 4 + y / 4) & 1) ? 200 : 30));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / (h - 1)));
    }
  return rgb;
}

// Inserts top-down RGB rows at the top-left corner; the image handle.
std::int32_t InsertRGB(Tarvoni::IPDF* pdf, const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h) {
  Tarvoni::TPDFRawImage r{};
  r.StructSize = sizeof(r);
  r.BitsPerComponent = 8;
  r.NumComponents = 3;
  r.Width = static_cast<std::int32_t>(w);
  r.Height = static_cast<std::int32_t>(h);
  r.Buffer = rgb.data();
  r.BufSize = static_cast<std::uint32_t>(rgb.size());
  r.Stride = static_cast<std::int32_t>(w * 3);
  return Tarvoni::InsertRawImageEx(pdf, 0, 0, 0, 0, &r);
}

// The dictionary of the one image object of a QDF file.
std::string ImageDictionary(const std::string& qdf) {
  const std::size_t at = qdf.find("/Subtype /Image");
  if (at == std::string::npos) return std::string();
  const std::size_t start = qdf.rfind("<<", at), end = qdf.find(">>", at);
  return qdf.substr(start, end - start);
}

std::string Qdf(const std::string& pdf) { return Shell("qpdf --qdf --object-streams=disable '" + pdf + "' -"); }

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string MetadataOf(Tarvoni::CPDF& engine, std::int32_t kind, std::int32_t handle, std::int32_t* rc = nullptr) {
  const std::uint8_t* buffer = reinterpret_cast<const std::uint8_t*>("junk");
  std::uint32_t size = 4;
  const std::int32_t result = engine.GetMetadata(kind, handle, &buffer, &size);
  if (rc) *rc = result;
  return buffer ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string("(null)");
}

// Images written early leave memory at once; the pages written later refer
// to them, and an image placed again after that is the same object.
TEST(ImageDocument, ImagesWrittenEarlyServeLaterPages) {
  const std::uint32_t w = 16, h = 16;
  const auto rgb = Pattern(w, h);
  PageDocument doc("flush_images.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  const std::int32_t image = InsertRGB(doc.pdf, rgb, w, h);
  ASSERT_GE(image, 0) << doc.Error();
  ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><!-- image packet --></x:xmpmeta>";
  ASSERT_EQ(engine.SetMetadata(mdoImage, image, packet.data(), static_cast<std::uint32_t>(packet.size())), 0);

  ASSERT_EQ(Tarvoni::FlushPages(doc.pdf, fpfImagesOnly), 1) << doc.Error();
  const Tarvoni::CPDFImage* object = engine.Images().At(image);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsWritten());
  EXPECT_EQ(object->Stream.GetSize(), 0u);  // the pixels are in the file, not in memory
  EXPECT_EQ(engine.PageCount(), 1);          // pages stay open for editing
  Tarvoni::TPDFImage record{};
  EXPECT_EQ(static_cast<std::uint32_t>(engine.GetImageObj(static_cast<std::uint32_t>(image), 0, &record)),
            0xBFFFFF6Eu);  // "Error reading image!": no record of data that is gone
  // Its packet is in the file too: it cannot be replaced any more.
  EXPECT_EQ(static_cast<std::uint32_t>(engine.SetMetadata(mdoImage, image, "<x/>", 4)), kInvalidHandle);

  ASSERT_EQ(Tarvoni::Append(doc.pdf), 1);
  ASSERT_EQ(Tarvoni::SetPageCoords(doc.pdf, 1), 1);
  EXPECT_EQ(InsertRGB(doc.pdf, rgb, w, h), image);
  ASSERT_TRUE(doc.Close()) << doc.Error();

  std::string out;
  ASSERT_TRUE(QpdfCheck(doc.path, &out)) << out;
  const std::string qdf = Qdf(doc.path);
  EXPECT_EQ(Occurrences(qdf, "/Subtype /Image"), 1u);
  EXPECT_NE(ImageDictionary(qdf).find("/Metadata"), std::string::npos) << ImageDictionary(qdf);
  EXPECT_NE(qdf.find(packet), std::string::npos);
  for (int page = 1; page <= 2; ++page) EXPECT_EQ(Crop(Render(doc.path, page), w, h), rgb) << "page " << page;
}

TEST(ImageDocument, MetadataOfImagesAndFonts) {
  PageDocument doc("image_metadata.pdf");
  ASSERT_TRUE(doc.Begin(8, 8));
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  const auto rgb = Pattern(8, 8);
  const std::int32_t image = InsertRGB(doc.pdf, rgb, 8, 8);
  ASSERT_GE(image, 0) << doc.Error();
  std::int32_t rc = -1;
  EXPECT_EQ(MetadataOf(engine, mdoImage, image, &rc), "(null)");  // none yet
  EXPECT_EQ(rc, 0);
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  ASSERT_EQ(engine.SetMetadata(mdoImage, image, packet.data(), static_cast<std::uint32_t>(packet.size())), 0);
  EXPECT_EQ(MetadataOf(engine, mdoImage, image), packet);
  Tarvoni::TPDFImage record{};
  ASSERT_GE(engine.GetImageObj(static_cast<std::uint32_t>(image), Tarvoni::pfImageInfoOnly, &record), 0) << doc.Error();
  ASSERT_NE(record.Metadata, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Metadata), record.MetadataSize), packet);
  EXPECT_EQ(static_cast<std::uint32_t>(engine.SetMetadata(mdoImage, image + 1, "<x/>", 4)), kInvalidHandle);
  EXPECT_EQ(static_cast<std::uint32_t>(engine.SetMetadata(mdoImage, -1, "<x/>", 4)), kInvalidHandle);
  MetadataOf(engine, mdoImage, image + 1, &rc);
  EXPECT_EQ(static_cast<std::uint32_t>(rc), kInvalidHandle);
  // An empty packet takes the stream away again.
  ASSERT_EQ(engine.SetMetadata(mdoImage, image, nullptr, 0), 0);
  EXPECT_EQ(MetadataOf(engine, mdoImage, image), "(null)");

  // Fonts the engine makes carry no packet; only real handles answer.
  constexpr std::int32_t cp1252 = 2;
  const std::int32_t font = engine.SetFontA("Helvetica", 0, 10, true, cp1252);
  ASSERT_GE(font, 0) << doc.Error();
  EXPECT_EQ(MetadataOf(engine, mdoFont, font, &rc), "(null)");
  EXPECT_EQ(rc, 0);
  MetadataOf(engine, mdoFont, font + 1, &rc);
  EXPECT_EQ(static_cast<std::uint32_t>(rc), kInvalidHandle);
  EXPECT_EQ(static_cast<std::uint32_t>(engine.SetMetadata(mdoFont, font, "<x/>", 4)), 0xFBFFFBACu);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  EXPECT_EQ(ImageDictionary(Qdf(doc.path)).find("/Metadata"), std::string::npos);  // taken away again
}

// An image with a soft mask makes the document use transparency; opaque
// images do not.
TEST(ImageDocument, SoftMaskedImagesUseTransparency) {
  // More colours than a palette holds, so that the PNG is stored as RGBA.
  const std::uint32_t w = 20, h = 20;
  std::string ppm = "P6\n20 20\n255\n", pgm = "P5\n20 20\n255\n";
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      ppm += std::string{static_cast<char>(x * 12), static_cast<char>(y * 12), 40};
      pgm += static_cast<char>((x + y) * 6);
    }
  const std::string color = Tmp("alpha_color.ppm"), alpha = Tmp("alpha_plane.pgm"), png = Tmp("alpha.png");
  imgtest::WriteFile(color, std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  imgtest::WriteFile(alpha, std::vector<std::uint8_t>(pgm.begin(), pgm.end()));
  Shell("pnmtopng -alpha='" + alpha + "' '" + color + "' > '" + png + "'");
  ASSERT_GT(imgtest::ReadFile(png).size(), 8u) << "pnmtopng made no file";

  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {10, 20, 30, static_cast<std::uint8_t>(i / 2)});
  const auto opaque = Pattern(w, h);
  struct Case {
    const char* what;
    std::uint8_t expected;
  } cases[] = {{"opaque rows", 0}, {"alpha PNG", 1}, {"RGBA rows", 1}};
  for (const Case& c : cases) {
    PageDocument doc(std::string("transparency_") + c.what[0] + ".pdf");
    ASSERT_TRUE(doc.Begin(w, h));
    std::int32_t image = -1;
    if (c.what[0] == 'o') {
      image = InsertRGB(doc.pdf, opaque, w, h);
    } else if (c.what[0] == 'a') {
      image = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, png.c_str(), 1);
    } else {
      Tarvoni::TPDFRawImage r{};
      r.StructSize = sizeof(r);
      r.BitsPerComponent = 8;
      r.NumComponents = 4;
      r.HasAlpha = true;
      r.Width = static_cast<std::int32_t>(w);
      r.Height = static_cast<std::int32_t>(h);
      r.Buffer = rgba.data();
      r.BufSize = static_cast<std::uint32_t>(rgba.size());
      r.Stride = static_cast<std::int32_t>(w * 4);
      image = Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 0, 0, &r);
    }
    ASSERT_GE(image, 0) << c.what << ": " << doc.Error();
    EXPECT_EQ(Tarvoni::GetDocUsesTransparency(doc.pdf, 0), c.expected) << c.what;
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(Qdf(doc.path).find("/SMask") != std::string::npos, c.expected == 1) << c.what;
  }
}

} // namespace

}  // namespace image_document_test
