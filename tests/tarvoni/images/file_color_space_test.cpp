// Images inserted from files while the document keeps images in their own
// colour spaces: the file's ICC profile becomes an ICC-based space, Lab
// TIFF data a Lab space, and the spot channels of a CMYK TIFF a DeviceN
// space whose tint transform mixes them into CMYK. Checked with pdfimages,
// qpdf and poppler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/codecs/psd_test_util.h"
#include "image/codecs/tiff_test_util.h"
#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace file_color_space_test {

using namespace inserttest;

namespace {

constexpr std::uint32_t kKeepFileSpaces = Tarvoni::gfUseImageColorSpace;
constexpr std::uint32_t kIgnoreProfiles = Tarvoni::gfIgnoreICCProfiles;

// The colour column and the component count of each image, from
// `pdfimages -list`, one line per image.
std::string ImageSpaces(const std::string& pdf) {
  return Shell("pdfimages -list '" + pdf + "' | awk 'NR > 2 { print $6, $7 }'");
}

// A 4 x 4 JPEG in one colour carrying the sRGB profile.
std::string JpegWithProfile() {
  const std::string path = Tmp("file_color_space_srgb.jpg");
  Shell("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (4, 4), (200, 30, 30)).save('" + path +
        "', quality=95, icc_profile=open('/usr/share/color/icc/sRGB.icc', 'rb').read())\"");
  return path;
}

TEST(FileColorSpace, TheFilesProfileBecomesAnICCBasedSpace) {
  const std::string jpeg = JpegWithProfile();
  ASSERT_TRUE(FileExists(jpeg)) << "python3-pil and the sRGB profile are needed";
  const struct {
    const char* what;
    std::uint32_t flags;
    const char* expected;
  } cases[] = {
      {"device space by default", 0, "rgb 3\n"},
      {"the file's profile", kKeepFileSpaces, "icc 3\n"},
      {"profiles ignored", kKeepFileSpaces | kIgnoreProfiles, "rgb 3\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageDocument doc("file_color_space_icc_" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(doc.Begin(100, 100));
    Tarvoni::SetGStateFlags(doc.pdf, c.flags, false);
    ASSERT_GE(Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 100, jpeg.c_str()), 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(ImageSpaces(doc.path), c.expected);
    const RGBImage page = Render(doc.path);
    ASSERT_GT(page.width, 50u);
    const std::uint8_t* p = &page.pixels[(50 * page.width + 50) * 3];
    EXPECT_NEAR(p[0], 200, 6);
    EXPECT_NEAR(p[1], 30, 6);
    EXPECT_NEAR(p[2], 30, 6);
  }
}

// A CMYK TIFF of two pixels with the spot channels Gold and Silver: the
// first pixel is cyan ink only, the second one spot's ink only.
TEST(FileColorSpace, SpotChannelsOfACMYKTiffBecomeADeviceNImage) {
  const std::uint16_t extra[2] = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED};
  const tifftest::Bytes resources = tifftest::PhotoshopResources({"Gold", "Silver"}, {0xE0, 0xB0, 0x20, 0xB0, 0xB0, 0xB0});
  const tifftest::Bytes file = tifftest::MakeTiff(Tmp("file_color_space_spots.tif"), 2, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 6);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 2, extra);
    TIFFSetField(t, TIFFTAG_PHOTOSHOP, static_cast<std::uint32_t>(resources.size()), resources.data());
  }, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0});
  ASSERT_FALSE(file.empty());
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "spot channels kept" : "process channels only");
    PageDocument doc(std::string("file_color_space_spots_") + (keep ? "kept" : "dropped") + ".pdf");
    ASSERT_TRUE(doc.Begin(200, 100));
    Tarvoni::SetGStateFlags(doc.pdf, keep ? kKeepFileSpaces : 0, false);
    ASSERT_GE(Tarvoni::InsertImageFromBuffer(doc.pdf, 0, 0, 200, 100, file.data(),
                                             static_cast<std::uint32_t>(file.size()), 1), 0)
        << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(ImageSpaces(doc.path), keep ? "devn 6\n" : "rgb 3\n");
    if (!keep) continue;
    const std::string qdf = doc.path + ".qdf";
    Shell("qpdf --qdf --object-streams=disable '" + doc.path + "' '" + qdf + "'");
    EXPECT_NE(Shell("grep -a -c '/Gold' '" + qdf + "'"), "0\n");
    EXPECT_NE(Shell("grep -a -c '/Silver' '" + qdf + "'"), "0\n");
    // The second pixel holds ink of one spot channel only (the decoder
    // gives the extra samples in the order of the channel names' records:
    // Silver here): it paints that channel's display colour.
    const RGBImage page = Render(doc.path);
    ASSERT_GT(page.width, 150u);
    const std::uint8_t* spot = &page.pixels[(50 * page.width + 150) * 3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(spot[i], 0xB0, 24) << i;
  }
}

// A CMYK Photoshop document of two pixels with the spot channels Gold and
// Silver: kept as a DeviceN image of six colorants when the document keeps
// file spaces; the second pixel holds Silver's ink only and paints its
// display colour. Without the setting the four inks alone are stored, as
// ink (Photoshop keeps 255 minus the ink).
TEST(FileColorSpace, SpotChannelsOfACMYKPhotoshopDocumentBecomeADeviceNImage) {
  const psdtest::Bytes resources =
      tifftest::PhotoshopResources({"Gold", "Silver"}, {0xE0, 0xB0, 0x20, 0xB0, 0xB0, 0xB0});
  // Planes of 255 minus the ink: C, M, Y, K, Gold, Silver.
  const psdtest::Bytes file =
      psdtest::MakePsd(6, 2, 1, 8, 4, {}, 0, {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0}, resources);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "spot channels kept" : "process channels only");
    PageDocument doc(std::string("file_color_space_psd_spots_") + (keep ? "kept" : "dropped") + ".pdf");
    ASSERT_TRUE(doc.Begin(200, 100));
    Tarvoni::SetGStateFlags(doc.pdf, keep ? kKeepFileSpaces : 0, false);
    // Lossless: JPEG would blend the two pixels' colours.
    ASSERT_EQ(Tarvoni::SetCompressionFilter(doc.pdf, 0), 1);
    ASSERT_GE(Tarvoni::InsertImageFromBuffer(doc.pdf, 0, 0, 200, 100, file.data(),
                                             static_cast<std::uint32_t>(file.size()), 1), 0)
        << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(ImageSpaces(doc.path), keep ? "devn 6\n" : "rgb 3\n");
    const RGBImage page = Render(doc.path);
    ASSERT_GT(page.width, 150u);
    // Cyan ink only (either way), then Silver's display colour, which
    // without the spot channels is no ink at all.
    const std::uint8_t* cyan = &page.pixels[(50 * page.width + 50) * 3];
    EXPECT_LT(cyan[0], 80);
    EXPECT_GT(cyan[2], 170);
    const std::uint8_t* spot = &page.pixels[(50 * page.width + 150) * 3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(spot[i], keep ? 0xB0 : 0xFF, 24) << i;
    if (!keep) continue;
    const std::string qdf = doc.path + ".qdf";
    Shell("qpdf --qdf --object-streams=disable '" + doc.path + "' '" + qdf + "'");
    EXPECT_NE(Shell("grep -a -c '/Gold' '" + qdf + "'"), "0\n");
    EXPECT_NE(Shell("grep -a -c '/Silver' '" + qdf + "'"), "0\n");
  }
}

TEST(FileColorSpace, TheSpotFunctionMixesEveryColorantIntoCMYK) {
  // Two process colorants would do as well; the text of four plus one spot.
  const std::string f = Tarvoni::CPDFImage::BuildSpotFunction(
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0.25, 1, 0}});
  EXPECT_EQ(f,
            "{4 index 0 0 0 0 add add add add "
            "0 5 index 0 0 5 index 0.25 mul add add add add "
            "0 0 6 index 0 6 index add add add add "
            "0 0 0 7 index 0 add add add add "
            "9 4 roll pop pop pop pop pop}");
  // The text runs as PostScript: Ghostscript evaluates it for a tint set.
  const std::string ps = "5 10 20 40 80 " + f.substr(1, f.size() - 2) + " = = = = quit";
  const std::string values = Shell("gs -q -dNODISPLAY -dNOSAFER -c '" + ps + "'");
  EXPECT_EQ(values, "40\n100\n30.0\n5\n");
}

// An RGB JPEG goes into an ICC-based space of three components as it
// does into DeviceRGB: without being decoded, with byte pass-through the
// file's own bytes.
TEST(FileColorSpace, RGBJpegPassesIntoAnRGBProfile) {
  const std::string jpeg = JpegWithProfile();
  ASSERT_TRUE(FileExists(jpeg)) << "python3-pil and the sRGB profile are needed";
  PageDocument doc("file_color_space_jpeg_icc.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  Tarvoni::SetGStateFlags(doc.pdf, 64 /* gfBytePassThrough */, false);
  const std::int32_t icc = Tarvoni::CreateICCBasedColorSpaceA(doc.pdf, "/usr/share/color/icc/sRGB.icc");
  ASSERT_GE(icc, 0) << doc.Error();
  ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, icc), 1) << doc.Error();
  ASSERT_GE(Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 100, jpeg.c_str()), 0) << doc.Error();
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  EXPECT_EQ(ImageSpaces(doc.path), "icc 3\n");
  const std::string stem = Tmp("file_color_space_jpeg_icc_extract");
  Shell("pdfimages -all '" + doc.path + "' '" + stem + "'");
  EXPECT_EQ(imgtest::ReadFile(stem + "-000.jpg"), imgtest::ReadFile(jpeg));
}

// A calibrated or ICC-based space takes the pixel layout of its component
// count, an indexed space one index of up to 8 bits per pixel; other layouts
// are refused rather than converted into a space the caller did not choose
// for them.
TEST(FileColorSpace, LayoutsThatDoNotFitTheSpaceAreRefused) {
  const std::string rgb = Tmp("file_color_space_rgb.png"), gray = Tmp("file_color_space_gray.png");
  Shell("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (4, 4), (200, 30, 30)).save('" + rgb +
        "'); Image.new('L', (4, 4), 90).save('" + gray + "')\"");
  ASSERT_TRUE(FileExists(rgb) && FileExists(gray)) << "python3-pil is needed";
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  enum Space { kCalGray, kCalRGB, kProfile, kIndexed };
  const std::uint8_t palette[6] = {255, 0, 0, 0, 0, 255};
  const struct {
    Space space;
    const std::string& file;
    bool accepted;
  } cases[] = {
      {kCalGray, gray, true}, {kCalGray, rgb, false}, {kCalRGB, rgb, true},
      {kCalRGB, gray, false}, {kProfile, rgb, true},  {kProfile, gray, false},
      {kIndexed, rgb, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    PageDocument doc("file_color_space_layout_" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(doc.Begin(100, 100));
    const std::int32_t space =
        c.space == kIndexed   ? Tarvoni::CreateIndexedColorSpace(doc.pdf, Tarvoni::esDeviceRGB, -1, palette, 2)
        : c.space == kProfile ? Tarvoni::CreateICCBasedColorSpaceA(doc.pdf, "/usr/share/color/icc/sRGB.icc")
                              : Tarvoni::CreateCIEColorSpace(doc.pdf, c.space == kCalGray ? Tarvoni::esCalGray : Tarvoni::esCalRGB,
                                                           white, nullptr, nullptr, nullptr);
    ASSERT_GE(space, 0) << doc.Error();
    ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, space), 1) << doc.Error();
    const std::int32_t image = Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 100, c.file.c_str());
    if (c.accepted) {
      EXPECT_GE(image, 0) << doc.Error();
    } else {
      EXPECT_LT(image, 0);
      EXPECT_NE(doc.Error().find("Invalid base or alternate color space!"), std::string::npos) << doc.Error();
    }
    ASSERT_TRUE(doc.Close()) << doc.Error();
  }
}

// Lab TIFF data: kept as Lab when the document keeps file spaces, stored in
// a Lab space the caller chose, converted to RGB for a device space; a file
// that is no TIFF cannot say its samples are Lab values.
TEST(FileColorSpace, LabTiffData) {
  const std::string tif = Tmp("file_color_space_lab.tif");
  Shell("/usr/bin/python3 -c \"from PIL import Image; Image.new('LAB', (4, 4), (128, 150, 120)).save('" + tif + "')\"");
  ASSERT_TRUE(FileExists(tif)) << "python3-pil is needed";
  const std::string jpeg = JpegWithProfile();
  const float white[3] = {0.9642f, 1.0f, 0.8249f};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    PageDocument doc("file_color_space_lab_" + std::to_string(n) + ".pdf");
    ASSERT_TRUE(doc.Begin(100, 100));
    if (n == 1) Tarvoni::SetGStateFlags(doc.pdf, kKeepFileSpaces, false);
    if (n >= 2) {
      const std::int32_t lab = Tarvoni::CreateCIEColorSpace(doc.pdf, Tarvoni::esLab, white, nullptr, nullptr, nullptr);
      ASSERT_GE(lab, 0) << doc.Error();
      ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, lab), 1) << doc.Error();
    }
    const std::int32_t image = Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 100, (n == 3 ? jpeg : tif).c_str());
    if (n == 3) {
      EXPECT_LT(image, 0);
      EXPECT_NE(doc.Error().find("color space"), std::string::npos) << doc.Error();
      continue;
    }
    ASSERT_GE(image, 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    EXPECT_EQ(ImageSpaces(doc.path), n == 0 ? "rgb 3\n" : "lab 3\n");
    const RGBImage page = Render(doc.path);
    ASSERT_GT(page.width, 50u);
    const std::uint8_t* p = &page.pixels[(50 * page.width + 50) * 3];
    // A mid tone of some colour, neither paper nor ink.
    EXPECT_LT(int(p[0]) + p[1] + p[2], 3 * 240) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    EXPECT_GT(int(p[0]) + p[1] + p[2], 3 * 20);
  }
}

// A downscaled image in a calibrated or ICC-based space keeps samples of
// that space at its size, also when the document's default depth would
// reduce device RGB to a palette: the rendered colour is the file's.
TEST(FileColorSpace, DownscaledImagesKeepTheSamplesOfTheirSpace) {
  const std::string rgb = Tmp("file_color_space_big_rgb.png");
  Shell("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (400, 200), (200, 30, 30)).save('" + rgb + "')\"");
  ASSERT_TRUE(FileExists(rgb)) << "python3-pil is needed";
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  for (const bool profile : {false, true}) {
    SCOPED_TRACE(profile);
    PageDocument doc(profile ? "file_color_space_downscale_icc.pdf" : "file_color_space_downscale_cal.pdf");
    ASSERT_TRUE(doc.Begin(200, 100));
    Tarvoni::SetCompressionFilter(doc.pdf, 0 /* Flate */);
    ASSERT_EQ(Tarvoni::SetSaveNewImageFormat(doc.pdf, true), 1);
    ASSERT_EQ(Tarvoni::SetResolution(doc.pdf, 72), 1);
    ASSERT_EQ(Tarvoni::SetDefBitsPerPixel(doc.pdf, 8), 1);
    const std::int32_t space =
        profile ? Tarvoni::CreateICCBasedColorSpaceA(doc.pdf, "/usr/share/color/icc/sRGB.icc")
                : Tarvoni::CreateCIEColorSpace(doc.pdf, Tarvoni::esCalRGB, white, nullptr, nullptr, nullptr);
    ASSERT_GE(space, 0) << doc.Error();
    ASSERT_EQ(Tarvoni::SetExtColorSpace(doc.pdf, space), 1) << doc.Error();
    // 100 x 50 points at 72 dpi: 100 x 50 pixels.
    ASSERT_GE(Tarvoni::InsertImage(doc.pdf, 0, 0, 100, 50, rgb.c_str()), 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $4, $5, $7, $8 }'"), "100 50 3 8\n");
    const std::string drawn = Shell("mutool draw -o /dev/null '" + doc.path + "'");
    EXPECT_EQ(drawn.find("truncated"), std::string::npos) << drawn;
    const RGBImage page = Render(doc.path);
    ASSERT_GT(page.width, 60u);
    const std::uint8_t* p = &page.pixels[(25 * page.width + 50) * 3];
    // A strong red (a calibrated space without a matrix shifts it a little).
    EXPECT_GT(p[0], 150) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    EXPECT_GT(p[0], p[1] + 60);
    EXPECT_GT(p[0], p[2] + 60);
  }
}

}  // namespace

}  // namespace file_color_space_test
