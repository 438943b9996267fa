// Fill and stroke colours of imported pages in colour spaces named in their
// resources (Indexed, Separation), set with sc/scn: the engine's picture
// must agree with mutool's and show the colour the space gives, not the
// operand read as a gray level.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imported_render.h"
#include "tarvoni/colour/drv_color_management.h"

namespace render_imported_colors_test {

struct ColorCase {
  const char* name;
  std::string content;
  std::string resources;
  // A pixel (72 dpi, from the top left) and the colour it must have.
  int x, y;
  unsigned char rgb[3];
};

// Four entries: red, green, blue, yellow.
const std::string kRgbPalette = "/CS0 [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>]";

std::vector<ColorCase> Cases() {
  return {
      {"indexed_fill", "/CS0 cs 2 sc 20 20 160 160 re f", "/ColorSpace << " + kRgbPalette + " >>", 100, 100,
       {0, 0, 255}},
      {"indexed_scn_stroke", "/CS0 CS 3 SCN 12 w 40 100 m 160 100 l S", "/ColorSpace << " + kRgbPalette + " >>", 100,
       100, {255, 255, 0}},
      // The colour space is restored with the graphics state.
      {"indexed_restored", "/CS0 cs 1 sc q 0 sc 20 110 160 70 re f Q 20 20 160 70 re f",
       "/ColorSpace << " + kRgbPalette + " >>", 100, 150, {0, 255, 0}},
      // A table of CMYK entries given as a literal string; index 1 is cyan.
      {"indexed_cmyk", "/CS1 cs 1 sc 20 20 160 160 re f",
       "/ColorSpace << /CS1 [/Indexed /DeviceCMYK 1 (\\000\\000\\000\\377\\377\\000\\000\\000)] >>", 100, 100,
       {0, 255, 255}},
      // An index beyond the table's last entry takes the last entry.
      {"indexed_beyond", "/CS0 cs 9 sc 20 20 160 160 re f", "/ColorSpace << " + kRgbPalette + " >>", 100, 100,
       {255, 255, 0}},
      // A separation through its tint transform: tint 0.5 is (0.5 0.75 1).
      {"separation_tint", "/CS2 cs 0.5 scn 20 20 160 160 re f",
       "/ColorSpace << /CS2 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
       "/C1 [0 0.5 1] /N 1 >>] >>",
       100, 100, {128, 191, 255}},
  };
}

// Device colour bytes (CMYK in a profile, or RGB in sRGB) into sRGB
// through lcms2 with the relative colorimetric intent; with a proof
// profile as the colour manager proofs: CMYK colours read in the proof's
// profile, every colour shown as the proof's device would.
std::vector<int> Lcms(const std::string& cmykProfile, const std::vector<std::uint8_t>& in, bool rgbIn,
                      const std::string& proof) {
  const std::string from = rgbIn ? "/usr/share/color/icc/sRGB.icc" : proof.empty() ? cmykProfile : proof;
  cmsHPROFILE source = cmsOpenProfileFromFile(from.c_str(), "r");
  cmsHPROFILE srgb = cmsOpenProfileFromFile("/usr/share/color/icc/sRGB.icc", "r");
  cmsHPROFILE proofing = proof.empty() ? nullptr : cmsOpenProfileFromFile(proof.c_str(), "r");
  std::uint8_t out[3] = {0, 0, 0};
  if (source && srgb && (proof.empty() || proofing)) {
    const cmsUInt32Number format = rgbIn ? TYPE_RGB_8 : TYPE_CMYK_8;
    cmsHTRANSFORM t = proofing ? cmsCreateProofingTransform(source, format, srgb, TYPE_RGB_8, proofing,
                                                            INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                                                            cmsFLAGS_SOFTPROOFING)
                               : cmsCreateTransform(source, format, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (t) {
      cmsDoTransform(t, in.data(), out, 1);
      cmsDeleteTransform(t);
    }
  }
  for (cmsHPROFILE p : {source, srgb, proofing})
    if (p) cmsCloseProfile(p);
  return {out[0], out[1], out[2]};
}

// With colour management the page's device colours (a CMYK fill, the
// samples of a CMYK image, an RGB fill) are converted through the
// profiles, and through the document's output intent once it has one,
// as lcms2 converts them.
TEST(RenderImportedColors, ColourManagementConvertsThroughTheProfiles) {
  const std::string icc = "/usr/share/color/icc/";
  const std::string cmyk = icc + "ghostscript/default_cmyk.icc", press = icc + "ghostscript/ps_cmyk.icc";
  const std::string file = engineobj_test::TmpPath("render_colors_managed.pdf");
  const std::string magenta = imported_render::Bytes({0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0});
  engineobj_test::WriteFile(
      file, imported_render::OnePageFile("1 0 0 0 k 20 120 60 60 re f 0.2 0.4 0.6 rg 20 20 60 60 re f "
                                         "q 60 0 0 60 120 120 cm /Im1 Do Q",
                                         "/XObject << /Im1 5 0 R >>",
                                         {{5, imported_render::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                                      "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
                                                                      magenta)}}));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  struct {
    const char* name;
    bool managed, intent;
  } cases[] = {{"formulas", false, false}, {"profiles", true, false}, {"output_intent", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    if (c.managed) {
      Tarvoni::TPDFColorProfiles profiles{};
      profiles.StructSize = sizeof profiles;
      profiles.DefInCMYKA = cmyk.c_str();
      profiles.DeviceProfileA = "/usr/share/color/icc/sRGB.icc";
      ASSERT_EQ(Tarvoni::InitColorManagement(pdf, &profiles, 0, 0), 1) << Tarvoni::GetErrorMessage(pdf);
    }
    if (c.intent) {
      ASSERT_GE(pdf->AddOutputIntentA(press.c_str()), 0) << Tarvoni::GetErrorMessage(pdf);
    }
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
    Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    const std::string png = engineobj_test::TmpPath(std::string("render_colors_managed_") + c.name + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    ASSERT_EQ(ours.width, 200);
    const std::string proof = c.intent ? press : "";
    const struct {
      int x, y;  // from the top left
      std::vector<int> want;
    } points[] = {
        {50, 50, c.managed ? Lcms(cmyk, {255, 0, 0, 0}, false, proof) : std::vector<int>{0, 255, 255}},
        {150, 50, c.managed ? Lcms(cmyk, {0, 255, 0, 0}, false, proof) : std::vector<int>{255, 0, 255}},
        {50, 150, c.managed ? Lcms(cmyk, {51, 102, 153}, true, proof) : std::vector<int>{51, 102, 153}},
    };
    for (const auto& p : points) {
      const unsigned char* px = &ours.data[(std::size_t(p.y) * 200 + p.x) * 3];
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], p.want[std::size_t(i)], 2) << p.x << "," << p.y << " channel " << i;
    }
  }
}

TEST(RenderImportedColors, ColoursOfNamedSpacesAgreeWithMutool) {
  for (const ColorCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_colors_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, {}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const std::string tag = std::string("render_colors_") + c.name;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    ASSERT_EQ(ours.width, 200) << c.name << ": " << log;
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
    const double psnr = render_compare::PSNR(ours, theirs);
    std::printf("%-20s PSNR %6.2f\n", c.name, psnr);
    EXPECT_GE(psnr, 35.0) << c.name << ": " << log;
    const unsigned char* px = &ours.data[(std::size_t(c.y) * ours.width + c.x) * 3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], c.rgb[i], 2) << c.name << " channel " << i;
  }
}

}  // namespace render_imported_colors_test
