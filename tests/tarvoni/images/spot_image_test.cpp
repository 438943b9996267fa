// Raw images stored in Separation and DeviceN spaces: gray and 1-bit pixels
// become tints (black is full ink), n-component pixels are colorant tints
// as given. Each image is rendered beside a reference patch painted in the
// alternate device colour the tints stand for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace spot_image_test {

using namespace inserttest;

namespace {

constexpr std::int32_t fmFill = 3;
constexpr std::int32_t kTolerance = 4;

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// A binary PPM (header comments skipped); one pixel per point at 72 dpi.
struct Page {
  int width = 0, height = 0;
  std::string data;
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return {(unsigned char)data[i], (unsigned char)data[i + 1], (unsigned char)data[i + 2]};
  }
};

Page ReadPPM(const std::string& path) {
  Page p;
  const std::vector<std::uint8_t> raw = imgtest::ReadFile(path);
  const std::string bytes(raw.begin(), raw.end());
  std::size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < bytes.size() && std::isspace((unsigned char)bytes[pos])) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace((unsigned char)bytes[pos])) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (token() != "P6") return p;
  p.width = std::atoi(token().c_str());
  p.height = std::atoi(token().c_str());
  token();
  p.data = bytes.substr(pos + 1);
  if (p.data.size() < std::size_t(p.width) * std::size_t(p.height) * 3) return Page();
  return p;
}

Page Poppler(const std::string& pdf) {
  Shell("pdftoppm -r 72 -singlefile '" + pdf + "' '" + pdf + ".poppler'");
  return ReadPPM(pdf + ".poppler.ppm");
}
Page Mupdf(const std::string& pdf) {
  Shell("mutool draw -q -r 72 -o '" + pdf + ".mupdf.ppm' '" + pdf + "' 1");
  return ReadPPM(pdf + ".mupdf.ppm");
}

void ExpectNear(const Rgb& a, const Rgb& b, const std::string& what) {
  EXPECT_NEAR(a.r, b.r, kTolerance) << what;
  EXPECT_NEAR(a.g, b.g, kTolerance) << what;
  EXPECT_NEAR(a.b, b.b, kTolerance) << what;
}

Tarvoni::TPDFRawImage Raw(const std::vector<std::uint8_t>& data, std::int32_t w, std::int32_t h, std::int32_t bpc,
                          std::int32_t components, std::int32_t cs, std::int32_t handle) {
  Tarvoni::TPDFRawImage r{};
  r.StructSize = sizeof(r);
  r.Buffer = data.data();
  r.BufSize = static_cast<std::uint32_t>(data.size());
  r.BitsPerComponent = bpc;
  r.NumComponents = components;
  r.CS = cs;
  r.CSHandle = handle;
  r.Width = w;
  r.Height = h;
  r.Stride = (w * components * bpc + 7) / 8;
  return r;
}

// Samples of 2 and 4 bits are tints of a Separation or DeviceN space like
// any other: each image draws as its 8-bit copy beside it. Page 400 x 200:
// the packed images on the left, their copies on the right, four pixels of
// 50 x 100 points each.
TEST(SpotImage, TwoAndFourBitSamplesDrawLikeTheirEightBitCopies) {
  PageDocument doc("spot_image_packed_samples.pdf");
  ASSERT_TRUE(doc.Begin(400, 200));
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
  const std::int32_t plum = Tarvoni::CreateSeparationCS(doc.pdf, "Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
  const char* names[] = {"Cyan", "Plum"};
  const std::int32_t pair = Tarvoni::CreateDeviceNColorSpace(doc.pdf, names, 2, "{ 0 0 }", Tarvoni::esDeviceCMYK, 0);
  ASSERT_GE(plum, 0) << doc.Error();
  ASSERT_GE(pair, 0) << doc.Error();
  struct Case {
    const char* what;
    std::int32_t kind, space, bpc, components;
    std::vector<std::uint8_t> packed, bytes;
  } cases[] = {
      // Tints 0, 5, 10, 15 of 15, as 4-bit and as 8-bit samples.
      {"Separation", Tarvoni::esSeparation, plum, 4, 1, {0x05, 0xAF}, {0, 85, 170, 255}},
      // Pixels (0, 3) (1, 2) (2, 1) (3, 0) of 3.
      {"DeviceN", Tarvoni::esDeviceN, pair, 2, 2, {0x36, 0x9C}, {0, 255, 85, 170, 170, 85, 255, 0}},
  };
  double y = 0;
  for (const Case& c : cases) {
    Tarvoni::TPDFRawImage packed = Raw(c.packed, 4, 1, c.bpc, c.components, c.kind, c.space);
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 0, y, 200, 100, &packed), 0) << c.what << ": " << doc.Error();
    Tarvoni::TPDFRawImage bytes = Raw(c.bytes, 4, 1, 8, c.components, c.kind, c.space);
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 200, y, 200, 100, &bytes), 0) << c.what << ": " << doc.Error();
    y += 100;
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  ASSERT_EQ(Shell("qpdf --check '" + doc.path + "' >/dev/null 2>&1; echo $?"), "0\n");
  EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $6, $7, $8 }'"),
            "sep 1 4\nsep 1 8\ndevn 2 2\ndevn 2 8\n");
  const Page page = Poppler(doc.path);
  ASSERT_GT(page.width, 0);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 4; ++x) {
      const std::string what = std::string(cases[row].what) + " pixel " + std::to_string(x);
      const Rgb packed = page.At(25 + 50 * x, 50 + 100 * row), copy = page.At(225 + 50 * x, 50 + 100 * row);
      ASSERT_GE(packed.r, 0) << what;
      ExpectNear(packed, copy, what);
    }
}

// Page 300 x 100, top-down: three 100 x 100 cells. Cell 0 holds the image;
// the reference patches of the left and right image halves go into cell 1
// (top half and bottom half).
TEST(SpotImage, SeparationAndDeviceNImagesPaintTheirAlternateColours) {
  struct Case {
    const char* what;
    std::int32_t kind;        // image colour space kind
    std::int32_t bpc, components;
    std::vector<std::uint8_t> left, right;  // one pixel of each half
    std::uint32_t refLeft, refRight;        // CMYK packed reference colours
  };
  const Case cases[] = {
      {"Separation 8-bit gray", Tarvoni::esSeparation, 8, 1, {0}, {255}, 0x00FF0000u, 0},
      {"Separation 1-bit", Tarvoni::esSeparation, 1, 1, {0}, {1}, 0x00FF0000u, 0},
      {"DeviceN two colorants", Tarvoni::esDeviceN, 8, 2, {255, 0}, {0, 128}, 0xFF000000u, 0x00800000u},
  };
  for (const Case& c : cases) {
    PageDocument doc(std::string("spot_image_") + std::to_string(c.kind) + "_" + std::to_string(c.bpc) + ".pdf");
    ASSERT_TRUE(doc.Begin(300, 100));
    // With transparency on, a 1-bit image would become a stencil mask.
    ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
    std::int32_t space = -1;
    if (c.kind == Tarvoni::esSeparation) {
      space = Tarvoni::CreateSeparationCS(doc.pdf, "Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);  // magenta
    } else {
      const char* names[] = {"Cyan", "Plum"};
      space = Tarvoni::CreateDeviceNColorSpace(doc.pdf, names, 2, "{ 0 0 }", Tarvoni::esDeviceCMYK, 0);
    }
    ASSERT_GE(space, 0) << doc.Error();
    // Rows of 100 pixels: the left half one pixel value, the right the other.
    const std::int32_t w = 100, h = 100;
    std::vector<std::uint8_t> rows;
    if (c.bpc == 1) {
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < (w + 7) / 8; ++x) {
          std::uint8_t byte = 0;
          for (int bit = 0; bit < 8; ++bit)
            if ((x * 8 + bit < 50 ? c.left[0] : c.right[0]) != 0) byte |= std::uint8_t(0x80 >> bit);
          rows.push_back(byte);
        }
    } else {
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          for (std::uint8_t v : (x < 50 ? c.left : c.right)) rows.push_back(v);
    }
    const std::vector<std::uint8_t> original = rows;
    Tarvoni::TPDFRawImage r = Raw(rows, w, h, c.bpc, c.components, c.kind, space);
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 100, 100, &r), 0) << c.what << ": " << doc.Error();
    EXPECT_EQ(rows, original) << "the caller's rows are left as they were";
    ASSERT_EQ(Tarvoni::SetFillColorSpace(doc.pdf, Tarvoni::esDeviceCMYK), 1);
    ASSERT_EQ(Tarvoni::SetFillColor(doc.pdf, c.refLeft), 1);
    ASSERT_EQ(Tarvoni::Rectangle(doc.pdf, 100, 0, 100, 50, fmFill), 1);
    ASSERT_EQ(Tarvoni::SetFillColor(doc.pdf, c.refRight), 1);
    ASSERT_EQ(Tarvoni::Rectangle(doc.pdf, 100, 50, 100, 50, fmFill), 1);
    ASSERT_TRUE(doc.Close()) << doc.Error();
    ASSERT_EQ(Shell("qpdf --check '" + doc.path + "' >/dev/null 2>&1; echo $?"), "0\n") << c.what;
    for (const Page& page : {Poppler(doc.path), Mupdf(doc.path)}) {
      ASSERT_GT(page.width, 0) << c.what;
      ExpectNear(page.At(25, 50), page.At(150, 25), std::string(c.what) + " left half");
      ExpectNear(page.At(75, 50), page.At(150, 75), std::string(c.what) + " right half");
    }
  }
}

TEST(SpotImage, ComponentCountMustMatchTheSpace) {
  PageDocument doc("spot_image_mismatch.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  const char* names[] = {"A", "B", "C"};
  const std::int32_t space = Tarvoni::CreateDeviceNColorSpace(doc.pdf, names, 3, "{ 0 }", Tarvoni::esDeviceCMYK, 0);
  ASSERT_GE(space, 0);
  const std::vector<std::uint8_t> rows(2 * 10 * 10, 0);
  Tarvoni::TPDFRawImage r = Raw(rows, 10, 10, 8, 2, Tarvoni::esDeviceN, space);
  EXPECT_LT(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 10, 10, &r), 0);
  // A kind that is no device kind takes the space the handle names, which
  // must exist.
  r = Raw(rows, 10, 10, 8, 2, Tarvoni::esSeparation, 999);
  EXPECT_LT(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 10, 10, &r), 0);
  ASSERT_TRUE(doc.Close());
}

// One-colorant spaces take pixels of any layout as 8-bit tints, and both
// spot families downscale to the document's resolution like device images:
// 400 x 200 pixels placed at 100 x 50 points at 72 dpi become 100 x 50.
// Separation tints invert gray (black is full ink), DeviceN tints are the
// gray values as they are.
TEST(SpotImage, OneColorantImagesTakeAnyLayoutAndAreDownscaled) {
  const struct {
    const char* what;
    bool deviceN;
    const char* mode;  // of the PNG file
    std::int32_t w, h;
    const char* list;  // width, height, colour and components from pdfimages
  } cases[] = {
      {"Separation gray", false, "L", 400, 200, "100 50 sep 1\n"},
      {"DeviceN gray", true, "L", 400, 200, "100 50 devn 1\n"},
      {"DeviceN RGB", true, "RGB", 400, 200, "100 50 devn 1\n"},
      {"DeviceN small RGB", true, "RGB", 4, 2, "4 2 devn 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "spot_image_any_layout_" + std::to_string(&c - cases);
    const std::string png = Tmp(name + ".png");
    // A horizontal ramp from black to white.
    Shell("/usr/bin/python3 -c \"from PIL import Image; w, h = " + std::to_string(c.w) + ", " + std::to_string(c.h) +
          "; im = Image.new('L', (w, h)); im.putdata([x * 255 // (w - 1) for y in range(h) for x in range(w)]); "
          "im.convert('" + c.mode + "').save('" + png + "')\"");
    ASSERT_TRUE(FileExists(png)) << "python3-pil is needed";
    PageDocument doc(name + ".pdf");
    ASSERT_TRUE(doc.Begin(200, 100));
    ASSERT_EQ(Tarvoni::SetSaveNewImageFormat(doc.pdf, true), 1);
    ASSERT_EQ(Tarvoni::SetResolution(doc.pdf, 72), 1);
    const char* names[] = {"Plum"};
    const std::int32_t space =
        c.deviceN ? Tarvoni::CreateDeviceNColorSpace(doc.pdf, names, 1, "{ 0 exch 0 0 }", Tarvoni::esDeviceCMYK, -1)
                  : Tarvoni::CreateSeparationCS(doc.pdf, "Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u);
    ASSERT_GE(space, 0) << doc.Error();
    ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, space), 1) << doc.Error();
    ASSERT_GE(Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 50, png.c_str()), 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $4, $5, $6, $7 }'"), c.list);
    const std::string drawn = Shell("mutool draw -o /dev/null '" + doc.path + "'");
    EXPECT_EQ(drawn.find("truncated"), std::string::npos) << drawn;
    const Page page = Poppler(doc.path);
    ASSERT_GT(page.width, 0);
    // Magenta ink takes the green away: full ink at one end, none at the other.
    EXPECT_LT(page.At(c.deviceN ? 99 : 0, 25).g, 30);
    EXPECT_GT(page.At(c.deviceN ? 0 : 99, 25).g, 235);
  }
}

// Raw images take colour spaces of every family by handle, and the same
// samples in two spaces are two images, each in its own space.
TEST(SpotImage, RawImagesInEveryColourSpaceFamily) {
  PageDocument doc("raw_image_families.pdf");
  ASSERT_TRUE(doc.Begin(600, 100));
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  const std::uint8_t palette[6] = {255, 0, 0, 0, 0, 255};
  struct Case {
    const char* what;
    std::int32_t kind;
    std::int32_t handle;
    std::int32_t components;
    const char* pdfimagesColour;  // the colour column of `pdfimages -list`
  };
  const Case cases[] = {
      {"Lab", Tarvoni::esLab, Tarvoni::CreateCIEColorSpace(doc.pdf, Tarvoni::esLab, white, nullptr, nullptr, nullptr), 3, "lab"},
      {"CalRGB", Tarvoni::esCalRGB, Tarvoni::CreateCIEColorSpace(doc.pdf, Tarvoni::esCalRGB, white, nullptr, nullptr, nullptr), 3,
       "rgb"},
      {"ICC-based", Tarvoni::esICCBased, Tarvoni::CreateICCBasedColorSpaceA(doc.pdf, "/usr/share/color/icc/sRGB.icc"), 3, "icc"},
      {"Indexed", Tarvoni::esIndexed, Tarvoni::CreateIndexedColorSpace(doc.pdf, Tarvoni::esDeviceRGB, -1, palette, 2), 1, "index"},
      {"Separation A", Tarvoni::esSeparation, Tarvoni::CreateSeparationCS(doc.pdf, "Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u), 1,
       "sep"},
      {"Separation B", Tarvoni::esSeparation, Tarvoni::CreateSeparationCS(doc.pdf, "Gold", Tarvoni::esDeviceCMYK, -1, 0x0000FF00u), 1,
       "sep"},
  };
  std::vector<std::int32_t> images;
  double x = 0;
  for (const Case& c : cases) {
    ASSERT_GE(c.handle, 0) << c.what << ": " << doc.Error();
    // The one-component images share their samples (all index 0, or no
    // ink); so do the three-component ones.
    std::vector<std::uint8_t> rows(std::size_t(8 * 8 * c.components), 0);
    Tarvoni::TPDFRawImage r = Raw(rows, 8, 8, 8, c.components, c.kind, c.handle);
    const std::int32_t image = Tarvoni::InsertRawImageEx(doc.pdf, x, 0, 100, 100, &r);
    ASSERT_GE(image, 0) << c.what << ": " << doc.Error();
    images.push_back(image);
    x += 100;
  }
  for (std::size_t i = 0; i < images.size(); ++i)
    for (std::size_t j = i + 1; j < images.size(); ++j)
      EXPECT_NE(images[i], images[j]) << cases[i].what << " and " << cases[j].what << " are one image";
  ASSERT_TRUE(doc.Close()) << doc.Error();
  ASSERT_EQ(Shell("qpdf --check '" + doc.path + "' >/dev/null 2>&1; echo $?"), "0\n");
  // pdfimages lists each image with its colour space family, in page order.
  const std::string list = Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $6 }'");
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.pdfimagesColour) + "\n";
  EXPECT_EQ(list, expected);
  // The indexed image draws its first palette colour, red.
  const Page page = Poppler(doc.path);
  ASSERT_GT(page.width, 0);
  ExpectNear(page.At(350, 50), Rgb{255, 0, 0}, "Indexed image");
}


// 1-bit rows in a CalGray space are samples of that space, not of
// DeviceGray: the dictionary names the caller's space, and MinIsWhite rows
// still draw black where their bits say so.
TEST(SpotImage, OneBitRowsKeepTheirCalibratedGraySpace) {
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  for (const bool minIsWhite : {false, true}) {
    SCOPED_TRACE(minIsWhite);
    PageDocument doc(std::string("raw_calgray_1bit_") + (minIsWhite ? "miw" : "mib") + ".pdf");
    ASSERT_TRUE(doc.Begin(200, 100));
    ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
    const std::int32_t space = Tarvoni::CreateCIEColorSpace(doc.pdf, Tarvoni::esCalGray, white, nullptr, nullptr, nullptr);
    ASSERT_GE(space, 0) << doc.Error();
    // Two pixels: black on the left, white on the right.
    const std::vector<std::uint8_t> rows{static_cast<std::uint8_t>(minIsWhite ? 0x80 : 0x40)};
    Tarvoni::TPDFRawImage r = Raw(rows, 2, 1, 1, 1, Tarvoni::esCalGray, space);
    r.MinIsWhite = minIsWhite;
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 200, 100, &r), 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    ASSERT_EQ(Shell("qpdf --check '" + doc.path + "' >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import pikepdf, sys\n"
                    "with pikepdf.open(sys.argv[1]) as p:\n"
                    " for _, im in p.pages[0].Resources.XObject.items():\n"
                    "  print(im.ColorSpace[0], im.BitsPerComponent)\" '" + doc.path + "'"),
              "/CalGray 1\n");
    const Page page = Poppler(doc.path);
    ASSERT_GT(page.width, 0);
    EXPECT_LT(page.At(50, 50).g, 40);
    EXPECT_GT(page.At(150, 50).g, 200);
  }
}

// Indexed raw images of 1, 2, 4 and 8 bits per index draw the palette
// entries their indexes name, the first pixel of a byte in its high bits.
// Page 400 x 100: one 4 x 1 image per depth, 100 x 100 points each.
TEST(SpotImage, IndexedImagesOfEveryIndexDepth) {
  PageDocument doc("raw_indexed_depths.pdf");
  ASSERT_TRUE(doc.Begin(400, 100));
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
  const std::uint8_t palette[12] = {255, 0, 0, 0, 160, 0, 0, 0, 255, 255, 255, 0};
  const std::int32_t space = Tarvoni::CreateIndexedColorSpace(doc.pdf, Tarvoni::esDeviceRGB, -1, palette, 4);
  ASSERT_GE(space, 0) << doc.Error();
  const Rgb colours[4] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {255, 255, 0}};
  struct Case {
    std::int32_t bpc;
    std::vector<std::uint8_t> row;  // indexes 3 2 1 0 (1 bit: 1 0 1 0)
    int index[4];
  };
  const Case cases[] = {
      {1, {0xA0}, {1, 0, 1, 0}},
      {2, {0xE4}, {3, 2, 1, 0}},
      {4, {0x32, 0x10}, {3, 2, 1, 0}},
      {8, {3, 2, 1, 0}, {3, 2, 1, 0}},
  };
  double x = 0;
  for (const Case& c : cases) {
    Tarvoni::TPDFRawImage r = Raw(c.row, 4, 1, c.bpc, 1, Tarvoni::esIndexed, space);
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, x, 0, 100, 100, &r), 0) << c.bpc << ": " << doc.Error();
    x += 100;
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  ASSERT_EQ(Shell("qpdf --check '" + doc.path + "' >/dev/null 2>&1; echo $?"), "0\n");
  const Page page = Poppler(doc.path);
  ASSERT_GT(page.width, 0);
  for (int i = 0; i < 4; ++i)
    for (int p = 0; p < 4; ++p)
      ExpectNear(page.At(i * 100 + p * 25 + 12, 50), colours[cases[i].index[p]],
                 std::to_string(cases[i].bpc) + " bits, pixel " + std::to_string(p));
}

// A palette given in the caller's rows (RGB palette flag) stays the
// caller's when the image is stored in an indexed space of the document.
TEST(SpotImage, RawRowsWithTheirOwnPaletteInAnIndexedSpace) {
  PageDocument doc("raw_indexed_own_palette.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  const std::uint8_t palette[6] = {255, 0, 0, 0, 0, 255};
  const std::int32_t space = Tarvoni::CreateIndexedColorSpace(doc.pdf, Tarvoni::esDeviceRGB, -1, palette, 2);
  ASSERT_GE(space, 0) << doc.Error();
  ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, space), 1) << doc.Error();
  // Two palette entries (R G B), then one 4-byte row of 8-bit indexes.
  std::vector<std::uint8_t> data = {0, 0, 0, 255, 255, 255, 1, 1, 1, 1};
  const std::uint16_t flags = static_cast<std::uint16_t>(2 | Tarvoni::rifRGBData | Tarvoni::rifByteAligned);
  ASSERT_GE(Tarvoni::InsertRawImage(doc.pdf, data.data(), 8, flags, 4, 1, 0, 0, 100, 100), 0) << doc.Error();
  EXPECT_EQ(data[0], 0);  // the caller's buffer is untouched and still its own
  ASSERT_TRUE(doc.Close()) << doc.Error();
  const Page page = Poppler(doc.path);
  ASSERT_GT(page.width, 0);
  ExpectNear(page.At(50, 50), Rgb{0, 0, 255}, "index 1 of the document's space");
}

} // namespace

}  // namespace spot_image_test
