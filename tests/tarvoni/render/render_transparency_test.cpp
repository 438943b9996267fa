// Graphics-state transparency of imported pages: blend modes, luminosity
// soft masks (with backdrop and transfer function) and alpha soft masks
// (and the other entries of graphics states such as a dash),
// rendered by the engine and by mutool (Ghostscript where mutool leaves the
// transfer function of a mask out): the pictures must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imported_render.h"

namespace render_transparency_test {

using imported_render::Stream;

struct TransparencyCase {
  const char* name;
  bool ghostscript;
  std::string content;
  std::string resources;
  std::vector<ReaderTest::TObject> objects;
};

rendered_page::Raster GhostscriptPage(const std::string& pdf, int dpi, const std::string& tag) {
  const std::string out = engineobj_test::TmpPath(tag + ".gs.ppm");
  test_tools::RunTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r" + std::to_string(dpi) + " -o '" + out +
                      "' '" + pdf + "'");
  // Ghostscript puts a comment line into the header, which the reader does
  // not take: the file is written again without it.
  std::string bytes;
  if (std::FILE* in = std::fopen(out.c_str(), "rb")) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) bytes.append(chunk, n);
    std::fclose(in);
  }
  const std::size_t comment = bytes.find("\n#");
  if (comment != std::string::npos && comment < 8) bytes.erase(comment + 1, bytes.find('\n', comment + 1) - comment);
  if (std::FILE* o = std::fopen(out.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), o);
    std::fclose(o);
  }
  return rendered_page::ReadPPM(out);
}

std::string Group(const std::string& content) {
  return Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceRGB >> "
                "/Resources << /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [20 0 180 0] "
                "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>",
                content);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A transparency group form over the page with extra group entries.
std::string GroupForm(const std::string& entries, const std::string& content, const std::string& resources = "") {
  return Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency " + entries +
                    " >> /Resources << " + resources + " >>",
                content);
}

std::vector<TransparencyCase> Cases() {
  const std::string backdrop = "1 0 0 rg 20 20 100 160 re f 0 0 1 rg 80 20 100 160 re f ";
  // Mid-tones: a blend of such a backdrop with itself is not the backdrop.
  const std::string tones = "0.8 0.5 0.3 rg 20 20 100 160 re f 0.3 0.5 0.8 rg 80 20 100 160 re f ";
  return {
      {"blend_multiply", false, backdrop + "/GS0 gs 0 1 0 rg 40 60 120 80 re f", "/ExtGState << /GS0 << /BM /Multiply >> >>",
       {}},
      // An alpha just below 0 is 0: nothing of the green shows.
      {"alpha_below_zero", false, backdrop + "/GS0 gs 0 1 0 rg 40 60 120 80 re f",
       "/ExtGState << /GS0 << /ca -0.5 >> >>", {}},
      // The dash of a graphics state dashes the stroke.
      {"state_dash", false, backdrop + "/GS0 gs 0 1 0 RG 12 w 20 100 m 180 100 l S",
       "/ExtGState << /GS0 << /D [[20 10] 0] >> >>", {}},
      {"blend_screen", false, backdrop + "/GS0 gs 0 1 0 rg 40 60 120 80 re f", "/ExtGState << /GS0 << /BM [/Screen /Normal] >> >>",
       {}},
      {"mask_luminosity", false, backdrop + "/GS0 gs 0 0.6 0 rg 10 10 180 180 re f",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >>", {{5, Group("/Sh0 sh")}}},
      {"mask_backdrop", false, backdrop + "/GS0 gs 0 0.6 0 rg 10 10 180 180 re f",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /BC [0.5] /G 5 0 R >> >> >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
                   "1 g 60 60 80 80 re f 0 g 90 90 20 20 re f")}}},
      {"mask_alpha_transfer", true, backdrop + "/GS0 gs 0 0.6 0 rg 10 10 180 180 re f",
       "/ExtGState << /GS0 << /SMask << /S /Alpha /G 5 0 R /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>"
                   " /Resources << /ExtGState << /H << /ca 0.5 >> >> >>",
                   "0 g 30 30 60 60 re f /H gs 110 110 60 60 re f")}}},
      // A mask whose form is no transparency group leaves the painting unmasked.
      {"mask_without_group", true, backdrop + "/GS0 gs 0 0.6 0 rg 10 10 180 180 re f",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "1 g 0 0 100 200 re f")}}},
      {"mask_restored", false, "q " + backdrop + "/GS0 gs 0 0.6 0 rg 10 10 180 80 re f Q 0 0 0 rg 10 110 180 20 re f",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >>", {{5, Group("/Sh0 sh")}}},
      // Groups painted as a whole: half alpha over both overlapping squares
      // (the overlap is not darker), an isolated group whose multiply
      // blends only with its own content, and a knockout group whose
      // nested groups replace one another instead of adding up.
      {"group_alpha", false, backdrop + "/H gs /Fm0 Do", "/ExtGState << /H << /ca 0.5 >> >> /XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("", "0 0.6 0 rg 40 40 80 80 re f 0 0.3 0.8 rg 80 80 80 80 re f")}}},
      {"group_isolated", false, backdrop + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("/I true", "0 0.8 0.2 rg 40 40 80 80 re f /M gs 0.9 0.9 0 rg 80 80 80 80 re f",
                      "/ExtGState << /M << /BM /Multiply >> >>")}}},
      {"group_knockout", false, backdrop + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("/K true", "/H gs /A Do /B Do",
                      "/ExtGState << /H << /ca 0.6 >> >> /XObject << /A 6 0 R /B 7 0 R >>")},
        {6, GroupForm("", "0 0.6 0 rg 40 40 80 80 re f")},
        {7, GroupForm("", "0 0 0 rg 80 80 80 80 re f")}}},
      // Non-isolated groups merged with a blend mode: the backdrop shows
      // through where the group paints nothing, the mode applies to the
      // group's own colours, and modes inside the group blend with the
      // backdrop.
      {"group_nonisolated_multiply", false, tones + "/M gs /Fm0 Do",
       "/ExtGState << /M << /BM /Multiply >> >> /XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("", "0 0.8 0.2 rg 40 40 80 80 re f 0.9 0.9 0 rg 80 80 80 80 re f")}}},
      {"group_nonisolated_screen_alpha", false, tones + "/S gs /Fm0 Do",
       "/ExtGState << /S << /BM /Screen /ca 0.7 >> >> /XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("", "0 0.5 0.2 rg 30 30 100 100 re f 0.2 0.2 0.9 rg 100 60 60 90 re f")}}},
      {"group_nonisolated_inner_blend", false, tones + "/H gs /Fm0 Do",
       "/ExtGState << /H << /ca 0.6 >> >> /XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("", "0 0.8 0.2 rg 40 40 80 80 re f /D gs 0.9 0.9 0 rg 60 60 100 100 re f",
                      "/ExtGState << /D << /BM /Difference >> >>")}}},
      {"group_nonisolated_anti_aliased", false, tones + "/M gs /Fm0 Do",
       "/ExtGState << /M << /BM /Darken >> >> /XObject << /Fm0 5 0 R >>",
       {{5, GroupForm("", "0 0.7 0.7 rg 100 100 m 170 60 l 140 180 l f 0.8 0 0.8 RG 3 w 30 30 m 170 150 l S")}}},
      // Fill and stroke of one path under a blend mode: one object, so the
      // stroke does not blend with the fill beneath it (with and without
      // alpha).
      {"fill_stroke_multiply", false, backdrop + "/M gs 1 0.8 0 rg 0 0.3 1 RG 12 w 40 40 120 120 re B",
       "/ExtGState << /M << /BM /Multiply >> >>", {}},
      {"fill_stroke_screen_alpha", false, tones + "/S gs 0.9 0.2 0.1 rg 0.1 0.5 0.3 RG 10 w 40 40 120 120 re B",
       "/ExtGState << /S << /BM /Screen /ca 0.6 /CA 0.8 >> >>", {}},
      // An image with its own /SMask ignores the soft mask of the state.
      {"image_smask_over_state_mask", false, backdrop + "/GS0 gs q 160 0 0 160 20 20 cm /Im0 Do Q",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >> /XObject << /Im0 6 0 R >>",
       {{5, Group("/Sh0 sh")},
        {6, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/SMask 7 0 R /Filter /ASCIIHexDecode",
                   "00FF00 00FF00 FFFF00 00FFFF>")},
        {7, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Filter /ASCIIHexDecode",
                   "FF80FFFF>")}}},
      // Colours premultiplied with the mask's white /Matte: red, green,
      // blue and black at alphas 0.5, 0.25, 0.75 and 1 show unmixed.
      {"image_matte", false, backdrop + "q 160 0 0 160 20 20 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/SMask 6 0 R /Filter /ASCIIHexDecode",
                   "FF8080 BFFFBF 4040FF 000000>")},
        {6, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Matte [1 1 1] /Filter /ASCIIHexDecode",
                   "8040BFFF>")}}},
      // The same drawn smaller than its samples: red at alpha 0.48 on a
      // blue matte.
      {"image_matte_reduced", false, backdrop + "q 40 0 0 60 30 30 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/SMask 6 0 R /Filter /ASCIIHexDecode",
                   Repeat("7A0085", 64 * 64) + ">")},
        {6, Stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Matte [0 0 1] /Filter /ASCIIHexDecode",
                   Repeat("7A", 64 * 64) + ">")}}},
  };
}

TEST(RenderTransparency, EachBlendModeAndSoftMaskAgreesWithMutool) {
  for (const TransparencyCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_transparency_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    for (int dpi : {72, 150}) {
      const std::string tag = std::string("render_transparency_") + c.name + "_" + std::to_string(dpi);
      std::string log;
      const render_compare::Picture ours = imported_render::RenderImported(file, tag, dpi, &log);
      const double psnr = render_compare::PSNR(
          ours, c.ghostscript ? GhostscriptPage(file, dpi, tag) : render_compare::MutoolPage(file, 1, dpi));
      std::printf("%-22s %3d dpi PSNR %6.2f\n", c.name, dpi, psnr);
      EXPECT_GE(psnr, 25.0) << c.name << " at " << dpi << " dpi: " << log;
    }
  }
}

// Non-isolated groups with their own alpha and blend mode over an opaque
// backdrop, alone and one inside another, rendered into an opaque pixel
// format and into the formats with alpha: where a group paints nothing the
// backdrop stays as it is, and a group inside another mixes with what the
// outer one shows.
TEST(RenderTransparency, NonIsolatedGroupsAgreeWithMutoolInEveryFamily) {
  const struct {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<ReaderTest::TObject> objects;
  } cases[] = {
      {"alone", "0.4 g 20 20 160 160 re f /A5 gs /Fm0 Do",
       "/ExtGState << /A5 << /ca 0.5 /BM /Multiply >> >> /XObject << /Fm0 5 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                   "0.7 g 40 40 80 80 re f 0.9 g 100 100 60 60 re f")}}},
      {"nested", "0.2 0.6 0.9 rg 20 20 160 160 re f /A5 gs /Fm0 Do",
       "/ExtGState << /A5 << /ca 0.6 >> >> /XObject << /Fm0 5 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >> "
                   "/Resources << /ExtGState << /A7 << /ca 0.5 /BM /Multiply >> >> /XObject << /Fm1 6 0 R >> >>",
                   "0.9 0.3 0.1 rg 10 10 90 90 re f /A7 gs /Fm1 Do")},
        {6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                   "0.1 0.9 0.1 rg 60 60 120 120 re f")}}},
  };
  constexpr std::int32_t kCompositeWhite = 0x1000;
  for (const auto& c : cases) {
    const std::string file = engineobj_test::TmpPath(std::string("render_transparency_non_isolated_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
    // The gray picture as the three equal channels the PNG reader gives.
    const rendered_page::Raster theirsGray = rendered_page::DrawPicture(
        "mutool draw -q -r 72 -c gray -o '{out}.pgm' '" + file + "' 1 && pgmtoppm white '{out}.pgm' > '{out}.ppm'",
        file);
    for (const int pixFmt : {2, 4, 8}) {  // RGB, RGBA, gray with alpha
      Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
      ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
      ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
      Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
      const std::string png = engineobj_test::TmpPath(std::string("render_transparency_non_isolated_") + c.name +
                                                      "_" + std::to_string(pixFmt) + ".png");
      EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, kCompositeWhite, pixFmt, 0, 2), 1)
          << Tarvoni::GetErrorMessage(pdf);
      Tarvoni::DeletePDF(pdf);
      const double psnr = render_compare::PSNR(render_compare::ReadPNG(png), pixFmt == 8 ? theirsGray : theirs);
      std::printf("non-isolated group %-6s pixel format %d: PSNR %6.2f\n", c.name, pixFmt, psnr);
      EXPECT_GE(psnr, 45.0) << c.name << ", pixel format " << pixFmt;
    }
  }
}

}  // namespace render_transparency_test
