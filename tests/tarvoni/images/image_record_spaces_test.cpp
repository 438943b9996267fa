// Image records in every colour space: a created image and the same image
// imported from the written file report the component count and colour
// space object of their space, and converted to RGB they equal what
// `pdfimages -png` extracts from the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace image_record_spaces_test {

using namespace inserttest;

namespace {

constexpr std::int32_t kW = 4, kH = 2;

// Samples of n components, 4 x 2 pixels, each component running its own way.
std::vector<std::uint8_t> Samples(std::int32_t n) {
  std::vector<std::uint8_t> v;
  for (std::int32_t p = 0; p < kW * kH; ++p)
    for (std::int32_t c = 0; c < n; ++c) v.push_back(static_cast<std::uint8_t>((p * 36 + c * 85 + (c & 1) * p * 40) & 0xFF));
  return v;
}

Tarvoni::TPDFRawImage Raw(const std::vector<std::uint8_t>& data, std::int32_t components, std::int32_t cs,
                          std::int32_t handle, std::int32_t w = kW, std::int32_t h = kH) {
  Tarvoni::TPDFRawImage r{};
  r.StructSize = sizeof(r);
  r.Buffer = data.data();
  r.BufSize = static_cast<std::uint32_t>(data.size());
  r.BitsPerComponent = 8;
  r.NumComponents = components;
  r.CS = cs;
  r.CSHandle = handle;
  r.Width = w;
  r.Height = h;
  r.Stride = w * components;
  return r;
}

// The rows of a record without padding.
std::vector<std::uint8_t> Rows(const Tarvoni::TPDFImage& r) {
  std::vector<std::uint8_t> out;
  const std::int32_t bytes = (r.BitsPerPixel * r.Width + 7) / 8;
  for (std::int32_t y = 0; y < r.Height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(r.Buffer) + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.ScanLineLength);
    out.insert(out.end(), row, row + bytes);
  }
  return out;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

std::string Bytes(const std::vector<std::uint8_t>& data) {
  std::string out;
  for (std::uint8_t c : data) out += std::to_string(c) + " ";
  return out;
}

struct Case {
  const char* what;
  std::int32_t cs;          // es* kind of the raw record
  std::int32_t handle;      // colour space handle, -1 for device spaces
  std::int32_t components;
  int tolerance;            // largest difference per sample from poppler's RGB
  const char* reason;
};

}  // namespace

TEST(ImageRecordSpaces, CreatedAndImportedImagesReadBackInEverySpace) {
  PageDocument doc("record_spaces.pdf");
  ASSERT_TRUE(doc.Begin(40 * 11, 20));
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
  Tarvoni::SetCompressionFilter(doc.pdf, 0);  // Flate: the samples as given
  Tarvoni::IPDF* pdf = doc.pdf;
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  // Close to sRGB, so that both readers come near the samples as RGB.
  const float gamma[3] = {2.2f, 2.2f, 2.2f};
  const float matrix[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  const std::uint8_t palette[] = {255, 0, 0, 0, 128, 255, 20, 200, 40, 250, 250, 0,
                                  0, 0, 0, 90, 90, 90, 200, 10, 150, 255, 255, 255};
  const char* inks[] = {"Leaf", "Sky"};
  // Tint transforms into RGB, so that poppler and the engine convert alike.
  const std::int32_t leafSky = Tarvoni::CreateDeviceNColorSpace(pdf, inks, 2, "{ 1 index 1 exch sub }",
                                                               Tarvoni::esDeviceRGB, -1);
  const Case cases[] = {
      {"DeviceRGB", Tarvoni::esDeviceRGB, -1, 3, 0, "samples as they are"},
      {"DeviceGray", Tarvoni::esDeviceGray, -1, 1, 0, "samples as they are"},
      {"CalGray", Tarvoni::esCalGray, Tarvoni::CreateCIEColorSpace(pdf, Tarvoni::esCalGray, white, nullptr, gamma, nullptr),
       1, 20, "without a colour manager the engine takes the samples as gray; poppler applies the gamma"},
      {"CalRGB", Tarvoni::esCalRGB, Tarvoni::CreateCIEColorSpace(pdf, Tarvoni::esCalRGB, white, nullptr, gamma, matrix), 3,
       10, "without a colour manager the engine takes the samples as RGB; poppler applies gamma and matrix"},
      {"Lab", Tarvoni::esLab, Tarvoni::CreateCIEColorSpace(pdf, Tarvoni::esLab, white, nullptr, nullptr, nullptr), 3, 11,
       "the engine's Lab conversion encodes RGB with a square root rather than the sRGB curve"},
      {"ICC-based", Tarvoni::esICCBased, Tarvoni::CreateICCBasedColorSpaceA(pdf, "/usr/share/color/icc/sRGB.icc"), 3, 1,
       "sRGB, read as it is by both"},
      {"Indexed", Tarvoni::esIndexed, Tarvoni::CreateIndexedColorSpace(pdf, Tarvoni::esDeviceRGB, -1, palette, 8), 1, 0,
       "palette entries"},
      {"Separation", Tarvoni::esSeparation, Tarvoni::CreateSeparationCS(pdf, "Berry", Tarvoni::esDeviceRGB, -1, 0x00B01060u),
       1, 1, "tint transform"},
      {"DeviceN", Tarvoni::esDeviceN, leafSky, 2, 1, "tint transform"},
  };
  std::vector<std::int32_t> images;
  std::vector<std::vector<std::uint8_t>> samples;
  double x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.cs <= Tarvoni::esDeviceGray || c.handle >= 0) << doc.Error();
    // Indexes stay within the palette.
    samples.push_back(Samples(c.components));
    if (c.cs == Tarvoni::esIndexed)
      for (std::uint8_t& s : samples.back()) s &= 7;
    Tarvoni::TPDFRawImage r = Raw(samples.back(), c.components, c.cs, c.handle);
    images.push_back(Tarvoni::InsertRawImageEx(pdf, x, 0, 40, 20, &r));
    ASSERT_GE(images.back(), 0) << doc.Error();
    x += 40;
  }

  // The records of the created images, before the file is written.
  std::vector<std::vector<std::uint8_t>> created;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    Tarvoni::TPDFImage r{};
    ASSERT_EQ(Tarvoni::GetImageObj(pdf, static_cast<std::uint32_t>(images[i]), Tarvoni::pfImageInfoOnly, &r), 1);
    EXPECT_EQ(r.NumComponents, c.components);
    EXPECT_EQ(r.ColorSpaceObj != nullptr, c.handle >= 0 && c.cs != Tarvoni::esIndexed);
    r = Tarvoni::TPDFImage{};
    ASSERT_EQ(Tarvoni::GetImageObj(pdf, static_cast<std::uint32_t>(images[i]), Tarvoni::pfConvImagesToRGB | Tarvoni::pfDecomprAllImages, &r), 1);
    EXPECT_EQ(r.ColorSpace, Tarvoni::esDeviceRGB);
    // The samples are RGB now; the count stays the colour space's.
    EXPECT_EQ(r.NumComponents, c.components);
    EXPECT_EQ(r.BitsPerPixel, 24);
    EXPECT_EQ(r.ScanLineLength, 3 * kW);
    created.push_back(Rows(r));
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string check;
  ASSERT_TRUE(QpdfCheck(doc.path, &check)) << check;

  // The same images taken over from the written file.
  PageDocument again("record_spaces_imported.pdf");
  ASSERT_EQ(Tarvoni::CreateNewPDFA(again.pdf, again.path.c_str()), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(again.pdf, doc.path.c_str(), 0, nullptr), 0) << again.Error();
  ASSERT_GT(Tarvoni::ImportPDFFile(again.pdf, 1, 1.0, 1.0), 0) << again.Error();
  ASSERT_EQ(Tarvoni::GetImageObjCount(again.pdf), static_cast<std::int32_t>(images.size()));

  const std::string stem = Tmp("record_spaces");
  Shell("pdfimages -png '" + doc.path + "' '" + stem + "'");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    char name[16];
    std::snprintf(name, sizeof(name), "-%03zu.png", i);
    const std::vector<std::uint8_t> extracted = Crop(Reference(stem + name), kW, kH);
    ASSERT_EQ(extracted.size(), std::size_t(3 * kW * kH));
    EXPECT_LE(MaxDifference(created[i], extracted), c.tolerance)
        << c.reason << "\ncreated:   " << Bytes(created[i]) << "\npdfimages: " << Bytes(extracted);

    Tarvoni::TPDFImage r{};
    ASSERT_EQ(Tarvoni::GetImageObj(again.pdf, static_cast<std::uint32_t>(i), Tarvoni::pfImageInfoOnly, &r), 1);
    EXPECT_EQ(r.NumComponents, c.components);
    // Still encoded, the samples are those of the image's own space (the
    // base's kind for an index into a device space).
    EXPECT_NE(r.Filter, 0);
    EXPECT_EQ(r.ColorSpace, c.cs == Tarvoni::esIndexed ? Tarvoni::esDeviceRGB : c.cs);
    EXPECT_EQ(r.ColorSpaceObj != nullptr, c.handle >= 0 && c.cs != Tarvoni::esIndexed);
    r = Tarvoni::TPDFImage{};
    ASSERT_EQ(Tarvoni::GetImageObj(again.pdf, static_cast<std::uint32_t>(i), Tarvoni::pfConvImagesToRGB | Tarvoni::pfDecomprAllImages, &r), 1);
    EXPECT_EQ(r.ColorSpace, Tarvoni::esDeviceRGB);
    EXPECT_EQ(r.NumComponents, c.components);
    EXPECT_LE(MaxDifference(Rows(r), extracted), c.tolerance)
        << c.reason << "\nimported:  " << Bytes(Rows(r)) << "\npdfimages: " << Bytes(extracted);
  }
  Tarvoni::CloseImportFile(again.pdf);
}

// A full-cyan pixel of a DeviceN space over CMYK converts through the tint
// transform and the CMYK space's ink colours: cyan, not the colour its
// samples would make as RGB bytes.
TEST(ImageRecordSpaces, DeviceNSamplesConvertThroughTheSpace) {
  PageDocument doc("record_devicen_cyan.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  const char* inks[] = {"Cyan", "Magenta"};
  const std::int32_t space = Tarvoni::CreateDeviceNColorSpace(doc.pdf, inks, 2, "{ 0 0 }", Tarvoni::esDeviceCMYK, -1);
  ASSERT_GE(space, 0) << doc.Error();
  const std::vector<std::uint8_t> rows = {255, 0, 0, 255, 0, 0, 255, 255};
  Tarvoni::TPDFRawImage raw = Raw(rows, 2, Tarvoni::esDeviceN, space, 4, 1);
  const std::int32_t image = Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 100, 100, &raw);
  ASSERT_GE(image, 0) << doc.Error();
  struct {
    std::uint32_t flags;
    std::int32_t colorSpace, bits;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {Tarvoni::pfConvImagesToRGB, Tarvoni::esDeviceRGB, 24, {0, 173, 239, 236, 0, 140, 255, 255, 255, 46, 49, 146}},
      {Tarvoni::pfConvImagesToCMYK, Tarvoni::esDeviceCMYK, 32, {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0}},
      // Without a forced model the space's own: CMYK.
      {0, Tarvoni::esDeviceCMYK, 32, {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Tarvoni::TPDFImage r{};
    ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(image), static_cast<std::int32_t>(c.flags), &r), 1);
    EXPECT_EQ(r.ColorSpace, c.colorSpace);
    EXPECT_EQ(r.BitsPerPixel, c.bits);
    EXPECT_EQ(r.NumComponents, 2);  // the space's inks, whatever the samples became
    EXPECT_NE(r.ColorSpaceObj, nullptr);
    EXPECT_EQ(Rows(r), c.pixels) << Bytes(Rows(r));
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
}

// A file of one page that draws a 4 x 2 DeviceGray image of 4 bits a
// sample, stored without a filter.
std::string WriteGray4File(const std::string& path, const std::vector<std::uint8_t>& samples) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 20] /Resources << /XObject << /Im0 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 4 /Length " +
          std::to_string(samples.size()) + " >>\nstream\n" + std::string(samples.begin(), samples.end()) +
          "\nendstream",
      "<< /Length 23 >>\nstream\nq 40 0 0 20 0 0 cm /Im0 Do Q\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  return path;
}

// Gray samples converted to CMYK or RGB give whole pixels of the model the
// record names (a level g is black ink 255 - g), in created and imported
// images and at 8 and 4 bits a sample alike.
TEST(ImageRecordSpaces, GraySamplesConvertToWholePixelsOfTheRequestedModel) {
  const std::vector<std::uint8_t> gray8 = {0, 40, 128, 255, 10, 20, 30, 200};
  const std::vector<std::uint8_t> gray4 = {0x01, 0x8F, 0x3C, 0xA5};  // levels 0 1 8 15 / 3 12 10 5
  std::vector<std::uint8_t> levels4;
  for (std::uint8_t b : gray4)
    for (int v : {b >> 4, b & 15}) levels4.push_back(static_cast<std::uint8_t>(v * 17));
  auto expected = [](const std::vector<std::uint8_t>& g, bool cmyk) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t v : g) {
      if (cmyk) out.insert(out.end(), {0, 0, 0, static_cast<std::uint8_t>(255 - v)});
      else out.insert(out.end(), {v, v, v});
    }
    return out;
  };
  auto check = [&](const char* what, Tarvoni::IPDF* pdf, std::int32_t handle, const std::vector<std::uint8_t>& g) {
    for (bool cmyk : {true, false}) {
      SCOPED_TRACE(std::string(what) + (cmyk ? " to CMYK" : " to RGB"));
      Tarvoni::TPDFImage r{};
      const std::uint32_t flags =
          Tarvoni::pfDecomprAllImages | (cmyk ? Tarvoni::pfConvImagesToCMYK : Tarvoni::pfConvImagesToRGB);
      ASSERT_EQ(Tarvoni::GetImageObj(pdf, static_cast<std::uint32_t>(handle), static_cast<std::int32_t>(flags), &r), 1);
      EXPECT_EQ(r.ColorSpace, cmyk ? Tarvoni::esDeviceCMYK : Tarvoni::esDeviceRGB);
      EXPECT_EQ(r.BitsPerPixel, cmyk ? 32 : 24);
      EXPECT_EQ(r.ScanLineLength, (cmyk ? 4 : 3) * kW);
      EXPECT_EQ(r.NumComponents, 1);
      EXPECT_EQ(Rows(r), expected(g, cmyk)) << Bytes(Rows(r));
    }
  };

  PageDocument doc("record_gray_models.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  Tarvoni::SetCompressionFilter(doc.pdf, 0);
  Tarvoni::TPDFRawImage raw8 = Raw(gray8, 1, Tarvoni::esDeviceGray, -1);
  const std::int32_t created = Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 40, 20, &raw8);
  ASSERT_GE(created, 0) << doc.Error();
  check("created, 8 bits", doc.pdf, created, gray8);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string qpdf;
  ASSERT_TRUE(QpdfCheck(doc.path, &qpdf)) << qpdf;

  const std::string gray4File = WriteGray4File(Tmp("record_gray4_source.pdf"), gray4);
  ASSERT_FALSE(gray4File.empty());
  const struct {
    const char* what;
    std::string source;
    std::vector<std::uint8_t> levels;
  } imports[] = {{"imported, 8 bits", doc.path, gray8}, {"imported, 4 bits", gray4File, levels4}};
  for (const auto& in : imports) {
    PageDocument again("record_gray_models_imported.pdf");
    ASSERT_EQ(Tarvoni::CreateNewPDFA(again.pdf, again.path.c_str()), 1);
    ASSERT_EQ(Tarvoni::OpenImportFileA(again.pdf, in.source.c_str(), 0, nullptr), 0) << again.Error();
    ASSERT_GT(Tarvoni::ImportPDFFile(again.pdf, 1, 1.0, 1.0), 0) << again.Error();
    ASSERT_EQ(Tarvoni::GetImageObjCount(again.pdf), 1);
    check(in.what, again.pdf, 0, in.levels);
    Tarvoni::CloseImportFile(again.pdf);
  }
}

}  // namespace image_record_spaces_test
