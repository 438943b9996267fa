// Optimize with ofConvertAllColors converts shadings and the colours of
// uncoloured patterns too: shadings painted by sh and through shading
// patterns, of imported pages and the engine's own, in device, spot and
// function-based forms and meshes, are written in the colour manager's
// output family (CMYK here) with their functions sampled in it (the
// colours at a mesh's vertices converted); an uncoloured pattern
// is drawn in a pattern space over CMYK with its colour converted. The
// pages render in pdftoppm as before within what the printing condition
// moves each colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/page_compare.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace optimize_shadings_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using engineobj_test::TmpPath;

const std::string kSRGB = "/usr/share/color/icc/sRGB.icc";
const std::string kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr std::int32_t csCMYK = 1;

// Bottom band: an RGB axial shading from red to blue (sh). Middle band: a
// radial shading of a spot colour over RGB through a shading pattern.
// Third band: a function-based gray shading (x across the band), sh again.
// Fourth band: an uncoloured tiling pattern over RGB in a dark red. Above
// it a triangle of a free-form mesh with RGB colours at its corners.
const std::string kContent =
    "q 10 10 180 50 re W n /Sh0 sh Q\n"
    "/Pattern cs /P0 scn 10 70 180 50 re f\n"
    "q 10 130 180 50 re W n 180 0 0 50 10 130 cm /Sh1 sh Q\n"
    "/CSp cs 0.7 0.1 0.2 /P1 scn 10 190 180 50 re f\n"
    "/Sh2 sh\n";
// Flag, x, y (doubled by the decode array) and the colour of each corner:
// (10 250) red, (190 250) green, (100 300) blue.
const std::string kMesh("\x00\x05\x7D\xC8\x28\x28\x00\x5F\x7D\x28\xA0\x3C\x00\x32\x96\x3C\x3C\xB4", 18);
const std::string kCell = "0 0 10 10 re f";
// Gray from 0.2 to 0.9 along x, whatever y.
const std::string kGrayRamp = "{ pop 0.7 mul 0.2 add }";

std::string Source() {
  const std::string path = TmpPath("opt_shadings_src.pdf");
  engineobj_test::WriteFile(
      path,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 310] /Contents 4 0 R "
              "/Resources << /Shading << /Sh0 5 0 R /Sh1 8 0 R /Sh2 11 0 R >> /Pattern << /P0 6 0 R /P1 9 0 R >> "
              "/ColorSpace << /CSp [/Pattern /DeviceRGB] >> >> >>"},
          {4, "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream"},
          {5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 190 0] "
              "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
          {6, "<< /Type /Pattern /PatternType 2 /Shading 7 0 R >>"},
          {7, "<< /ShadingType 3 /ColorSpace [/Separation /Berry /DeviceRGB << /FunctionType 2 /Domain [0 1] "
              "/C0 [1 1 1] /C1 [0.6 0.1 0.4] /N 1 >>] /Coords [100 95 0 100 95 60] /Extend [true true] "
              "/Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>"},
          {8, "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Function 10 0 R >>"},
          {9, "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
              "/Resources << >> /Length " + std::to_string(kCell.size()) + " >>\nstream\n" + kCell + "\nendstream"},
          {10, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] /Length " + std::to_string(kGrayRamp.size()) +
                   " >>\nstream\n" + kGrayRamp + "\nendstream"},
          {11, "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
               "/Decode [0 510 0 510 0 1 0 1 0 1] /Length " + std::to_string(kMesh.size()) + " >>\nstream\n" + kMesh +
                   "\nendstream"},
      }));
  return path;
}

// The imported page, and a second page with an axial shading the engine
// made (a muted green to brown, RGB, inside the printing gamut); optimised
// with the flags (none when < 0).
std::string Build(const std::string& name, std::int32_t flags) {
  const std::string out = TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  Tarvoni::TPDFColorProfiles profiles{};
  profiles.DefInRGBA = kSRGB.c_str();
  profiles.DeviceProfileA = kCMYK.c_str();
  EXPECT_EQ(pdf.InitColorManagement(&profiles, csCMYK, 0), 0) << pdf.GetErrorMessage();
  EXPECT_GE(pdf.OpenImportFileA(Source().c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  EXPECT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.SetPageCoords(1), 0);
  const std::int32_t own = pdf.CreateAxialShading(50, 0, 250, 0, 1, 0x40A060, 0x2060C0, true, true);
  EXPECT_GE(own, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SaveGraphicState(), 0);
  EXPECT_EQ(pdf.Rectangle(50, 50, 200, 100, 0), 0);
  EXPECT_EQ(pdf.ClipPath(0, 0), 0);
  EXPECT_EQ(pdf.ApplyShading(own), 0);
  EXPECT_EQ(pdf.RestoreGraphicState(), 0);
  EXPECT_EQ(pdf.EndPage(), 0);
  if (flags >= 0) {
    EXPECT_EQ(pdf.Optimize(flags, nullptr), 0) << pdf.GetErrorMessage();
  }
  EXPECT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  return out;
}

// The /ColorSpace of every shading of the file, one a line.
std::string ShadingSpaces(const std::string& path) {
  return RunTool("/usr/bin/python3 -c \"\nimport pikepdf\npdf = pikepdf.open('" + path +
                 "')\nfor o in pdf.objects:\n  d = o.stream_dict if isinstance(o, pikepdf.Stream) else o\n"
                 "  if isinstance(d, pikepdf.Dictionary) and '/ShadingType' in d:\n"
                 "    f = d.get('/Function')\n"
                 "    print(int(d.ShadingType), str(d.ColorSpace) if isinstance(d.ColorSpace, pikepdf.Name) else "
                 "'array', len(f) if isinstance(f, pikepdf.Array) else (0 if f is None else 1))\n\" | sort");
}

// The bases of the pattern spaces the file's pages and forms name, one a line.
std::string PatternSpaceBases(const std::string& path) {
  return RunTool("/usr/bin/python3 -c \"\nimport pikepdf\npdf = pikepdf.open('" + path +
                 "')\nfor o in pdf.objects:\n  d = o.stream_dict if isinstance(o, pikepdf.Stream) else o\n"
                 "  if not isinstance(d, pikepdf.Dictionary) or '/Resources' not in d: continue\n"
                 "  spaces = d.Resources.get('/ColorSpace', pikepdf.Dictionary())\n"
                 "  for key in spaces.keys():\n    cs = spaces[key]\n"
                 "    if isinstance(cs, pikepdf.Array) and len(cs) > 1 and cs[0] == '/Pattern': print(cs[1])\n\" "
                 "| sort -u");
}

} // namespace

TEST(OptimizeShadings, ShadingsAreConvertedToTheManagedOutputFamily) {
  ASSERT_INSTALLED(FileExists(kSRGB) && FileExists(kCMYK), "icc-profiles-free");
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2;
  const std::string plain = Build("opt_shadings_plain.pdf", -1);
  EXPECT_EQ(ShadingSpaces(plain), "1 /DeviceGray 1\n2 /DeviceRGB 1\n2 /DeviceRGB 1\n3 array 1\n4 /DeviceRGB 0\n");
  EXPECT_EQ(PatternSpaceBases(plain), "/DeviceRGB\n");
  const std::string out = Build("opt_shadings_cmyk.pdf", ofInMemory | ofConvertAllColors);
  EXPECT_EQ(ShadingSpaces(out),
            "1 /DeviceCMYK 1\n2 /DeviceCMYK 1\n2 /DeviceCMYK 1\n3 /DeviceCMYK 1\n4 /DeviceCMYK 0\n");
  // The pattern colour: four components in a pattern space over CMYK.
  const std::string content = engineobj_test::FirstFormContent(out);
  EXPECT_TRUE(std::regex_search(content, std::regex("\n[-.0-9]+ [-.0-9]+ [-.0-9]+ [-.0-9]+ /[A-Za-z0-9]+ scn\n")))
      << content;
  EXPECT_EQ(PatternSpaceBases(out), "/DeviceCMYK\n");

  const auto before = page_compare::RenderAllPoppler(plain, TmpPath("opt_shadings_plain"), 72);
  const auto after = page_compare::RenderAllPoppler(out, TmpPath("opt_shadings_cmyk"), 72);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  // Points in page space (y up).
  const struct {
    int Page, X, Y;
    int Tolerance;
    const char* Why;
  } kPoints[] = {
      {0, 15, 35, 45, "axial shading at its red end: the printing condition's red"},
      {0, 100, 35, 45, "axial shading half way"},
      {0, 185, 35, 100, "axial shading at its blue end, far outside the printing gamut"},
      {0, 100, 95, 30, "spot radial shading at its centre"},
      {0, 150, 95, 30, "spot radial shading towards its rim"},
      {0, 15, 155, 30, "function-based gray, dark side: the printing condition's rich black"},
      {0, 185, 155, 12, "function-based gray, light side"},
      {0, 100, 215, 40, "uncoloured pattern in dark red"},
      {0, 100, 266, 40, "mesh triangle at its centre"},
      {0, 30, 253, 40, "mesh triangle near its red corner"},
      {0, 170, 253, 40, "mesh triangle near its green corner"},
      {1, 60, 100, 30, "the engine's shading at its green end"},
      {1, 240, 100, 30, "the engine's shading at its brown end"},
  };
  for (const auto& p : kPoints) {
    const rendered_page::Rgb want = before[static_cast<std::size_t>(p.Page)].At(p.X, p.Y);
    const rendered_page::Rgb got = after[static_cast<std::size_t>(p.Page)].At(p.X, p.Y);
    EXPECT_TRUE(rendered_page::Near(got, want, p.Tolerance))
        << p.Why << rendered_page::Str(got) << " was " << rendered_page::Str(want);
  }
  // Not blank: the colours still run across each band.
  const rendered_page::Rgb left = after[0].At(15, 35), right = after[0].At(185, 35);
  EXPECT_GT(left.r - right.r, 100) << rendered_page::Str(left) << rendered_page::Str(right);
  const rendered_page::Rgb dark = after[0].At(15, 155), light = after[0].At(185, 155);
  EXPECT_GT(light.r - dark.r, 120) << rendered_page::Str(dark) << rendered_page::Str(light);
  EXPECT_GE(page_compare::Psnr(before[0], after[0]), 20.0);
  EXPECT_GE(page_compare::Psnr(before[1], after[1]), 20.0);
}

} // namespace optimize_shadings_test
