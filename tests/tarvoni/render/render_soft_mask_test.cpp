// Soft masks of graphics states and the group layers of forms, measured
// pixel by pixel on small pages: the backdrop colour of a luminosity mask,
// the rectangle its transfer function applies to, the path a mask state
// discards, a transfer function that cannot be used, the graphics state the
// mask's group starts from, and forms made from imported pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imported_render.h"

namespace render_soft_mask_test {

using imported_render::Stream;

// The gray level of a pixel of a rendered page (the red channel; the pages
// here are gray), or -1 outside the picture.
int GrayAt(const render_compare::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height || p.data.empty()) return -1;
  return p.data[(static_cast<std::size_t>(y) * p.width + x) * p.channels];
}

// A mask group form of the given box painting white over the rectangle.
std::string MaskGroup(const std::string& bbox, const std::string& white) {
  return Stream("/Type /XObject /Subtype /Form /BBox [" + bbox + "] /Group << /S /Transparency /CS /DeviceGray >>",
                white.empty() ? std::string(" ") : "1 g " + white + " re f");
}

const char* const kInvert = "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>";

struct MaskCase {
  const char* name;
  std::string content;
  std::string mask;       // the soft-mask dictionary of /M, its group is object 5
  std::string group;      // object 5
  struct Sample {
    int x, y, gray;
  };
  std::vector<Sample> samples;  // page pixels (200 x 200, top row 0)
  const char* logged = nullptr;  // a message the error log must hold
  std::vector<ReaderTest::TObject> others = {};  // objects 6 on
};

std::vector<MaskCase> Cases() {
  const std::string fill = "/M gs 0 g 0 0 200 200 re f";
  return {
      // A backdrop of two components is a gray one: 1 is white, the mask
      // lets the black fill through everywhere.
      {"backdrop_two_components", fill, "/S /Luminosity /G 5 0 R /BC [1 0]", MaskGroup("400 400 450 450", ""),
       {{50, 50, 0}, {150, 150, 0}}},
      // Five components are no device colour either: gray, the first one.
      {"backdrop_five_components", fill, "/S /Luminosity /G 5 0 R /BC [1 0 0 0 0]",
       MaskGroup("400 400 450 450", ""), {{50, 50, 0}}},
      // The state with the mask ends the path built before it.
      {"mask_discards_path", "0 g 0 0 200 200 re /M gs f", "/S /Luminosity /G 5 0 R",
       MaskGroup("0 0 200 200", "0 0 200 200"), {{100, 100, 255}, {10, 190, 255}}},
      // The transfer function applies within the group's box; outside it the
      // mask is the backdrop (black here), or 0 for an alpha mask.
      {"transfer_within_box_luminosity", fill, std::string("/S /Luminosity /G 5 0 R /TR ") + kInvert,
       MaskGroup("0 0 100 200", "0 0 50 200"), {{25, 100, 255}, {75, 100, 0}, {150, 100, 255}}},
      {"transfer_within_box_alpha", fill, std::string("/S /Alpha /G 5 0 R /TR ") + kInvert,
       MaskGroup("0 0 100 200", "0 0 50 200"), {{25, 100, 255}, {75, 100, 0}, {150, 100, 255}}},
      // A group out of sight makes the mask the backdrop everywhere, without
      // the transfer function.
      {"transfer_group_out_of_sight", fill, std::string("/S /Luminosity /G 5 0 R /TR ") + kInvert,
       MaskGroup("400 400 450 450", "400 400 50 50"), {{50, 50, 255}, {150, 150, 255}}},
      // The mask's gray is that of the gray colour model, whatever the
      // output: RGB (0.2, 0.6, 1) is 134, CMYK (0.2, 0.4, 0.6, 0.1) 137.
      {"luminosity_gray_of_rgb", fill, "/S /Luminosity /G 5 0 R",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
              "0.2 0.6 1 rg 0 0 200 200 re f"),
       {{100, 100, 121}}},
      {"luminosity_gray_of_cmyk", fill, "/S /Luminosity /G 5 0 R",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
              "0.2 0.4 0.6 0.1 k 0 0 200 200 re f"),
       {{100, 100, 118}}},
      {"backdrop_gray_of_rgb", fill, "/S /Luminosity /G 5 0 R /BC [0.2 0.6 1]", MaskGroup("400 400 450 450", ""),
       {{100, 100, 121}}},
      {"backdrop_gray_of_cmyk", fill, "/S /Luminosity /G 5 0 R /BC [0.2 0.4 0.6 0.1]",
       MaskGroup("400 400 450 450", ""), {{100, 100, 118}}},
      // A sampled transfer function of two outputs cannot serve for one:
      // no mask is applied (the fill paints everywhere) and the log says why.
      {"transfer_unusable", fill, "/S /Luminosity /G 5 0 R /TR 6 0 R", MaskGroup("0 0 200 200", "0 0 100 200"),
       {{50, 100, 0}, {150, 100, 0}}, "Error reading PDF function!",
       {{6, Stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8",
                   std::string("\x00\xFF\x00\xFF", 4))}}},
  };
}

std::vector<ReaderTest::TObject> Objects(const MaskCase& c) {
  std::vector<ReaderTest::TObject> objects = {{5, c.group}};
  objects.insert(objects.end(), c.others.begin(), c.others.end());
  return objects;
}

TEST(RenderSoftMask, MaskBytesFollowBackdropTransferAndGroupBox) {
  for (const MaskCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_soft_mask_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, "/ExtGState << /M << /SMask << " +
                                                                                  c.mask + " >> >> >>",
                                                                 Objects(c)));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    std::string log;
    const render_compare::Picture page =
        imported_render::RenderImported(file, std::string("render_soft_mask_") + c.name, 72, &log);
    ASSERT_EQ(page.width, 200) << c.name;
    for (const auto& s : c.samples)
      EXPECT_EQ(GrayAt(page, s.x, s.y), s.gray) << c.name << " at " << s.x << "," << s.y;
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
  }
}

// The mask's group starts from the graphics state in force where the mask
// is set: a fill without a colour of its own fills in the colour set
// before (also through the colour space set before), a stroke is as wide
// as the line width set before; alpha and blend mode start anew, so the
// group paints opaque. Its left half or a band around the middle lets the
// black fill through.
TEST(RenderSoftMask, TheMaskGroupStartsFromTheStateInForce) {
  const std::string fill = " 0 g 0 0 200 200 re f";
  const struct {
    const char* name;
    std::string content;  // the page's content up to the black fill
    std::string group;    // the group's content
    std::vector<MaskCase::Sample> samples;
  } cases[] = {
      {"fill_colour", "1 g /M gs", "0 0 100 200 re f", {{50, 100, 0}, {150, 100, 255}}},
      {"fill_space", "/DeviceCMYK cs /M gs", "0 0 0 0 sc 0 0 100 200 re f", {{50, 100, 0}, {150, 100, 255}}},
      {"line_width", "30 w /M gs", "1 G 0 100 m 200 100 l S", {{100, 88, 0}, {100, 112, 0}, {100, 130, 255}}},
      // Half alpha and Multiply where the mask is set (the fill after it
      // is opaque again): the white painted over gray still makes white.
      {"alpha_and_blend_mode", "/H gs /M gs /N gs", "0.5 g 0 0 100 200 re f 1 g 0 0 100 200 re f",
       {{50, 100, 0}, {150, 100, 255}}},
  };
  for (const auto& c : cases) {
    const std::string tag = std::string("render_soft_mask_inherits_") + c.name;
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    const std::string group =
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
               c.group);
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile(c.content + fill,
                                           "/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> "
                                           "/H << /BM /Multiply /ca 0.5 /CA 0.5 >> /N << /BM /Normal /ca 1 /CA 1 >> >>",
                                           {{5, group}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const render_compare::Picture page = imported_render::RenderImported(file, tag, 72);
    ASSERT_EQ(page.width, 200) << c.name;
    for (const auto& s : c.samples)
      EXPECT_EQ(GrayAt(page, s.x, s.y), s.gray) << c.name << " at " << s.x << "," << s.y;
  }
}

// Masks on an output of more than 2^26 pixels (200 points at 2950 dpi:
// 8194 x 8194) mask as on a small one: a soft-mask group white on its left
// half, and a stencil whose left half is set, filled with a black pattern,
// let black through on the left only.
TEST(RenderSoftMask, MasksOnLargeOutputsApply) {
  const struct {
    const char* name;
    std::string content, resources;
    std::vector<ReaderTest::TObject> objects;
  } cases[] = {
      {"soft_mask", "/M gs 0 g 0 0 200 200 re f", "/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> >>",
       {{5, MaskGroup("0 0 200 200", "0 0 100 200")}}},
      {"stencil_pattern", "/Pattern cs /P scn 200 0 0 200 0 0 cm /I Do",
       "/XObject << /I 5 0 R >> /Pattern << /P 6 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1",
                   std::string(8, '\x0F'))},
        {6, Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
                   "/Resources << >>",
                   "0 g 0 0 4 4 re f")}}},
  };
  for (const auto& c : cases) {
    const std::string tag = std::string("render_large_output_") + c.name;
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const render_compare::Picture page = imported_render::RenderImported(file, tag, 2950);
    ASSERT_EQ(page.width, 8194) << c.name;
    EXPECT_EQ(GrayAt(page, 2000, 4000), 0) << c.name;
    EXPECT_EQ(GrayAt(page, 6000, 4000), 255) << c.name;
  }
}

// Group forms: one whose area reaches less than half a pixel past the far
// edge of the output reaches no pixel and is skipped; groups nested deeply
// keep a layer each, so that the alpha of an outer one applies to the
// inner group's result as a whole.
TEST(RenderSoftMask, GroupFormsAtTheFarEdgeAndNestedDeeply) {
  const std::string group = "/Type /XObject /Subtype /Form /Group << /S /Transparency >> /BBox ";
  const std::string cover = "0 g -100 -100 400 400 re f";
  // Seventeen groups, each drawing the next; the sixteenth at alpha 0.5,
  // the innermost two overlapping opaque rectangles.
  std::vector<ReaderTest::TObject> nested;
  for (int k = 0; k < 17; ++k) {
    const std::string next = "/XObject << /F " + std::to_string(6 + k) + " 0 R >>";
    if (k == 16)
      nested.push_back({5 + k, Stream(group + "[0 0 200 200]", "0 g 0 0 120 200 re f 80 0 120 200 re f")});
    else if (k == 15)
      nested.push_back({5 + k, Stream(group + "[0 0 200 200] /Resources << " + next +
                                          " /ExtGState << /H << /ca 0.5 >> >> >>",
                                      "/H gs /F Do")});
    else
      nested.push_back({5 + k, Stream(group + "[0 0 200 200] /Resources << " + next + " >>", "/F Do")});
  }
  const struct {
    const char* name;
    std::vector<ReaderTest::TObject> objects;
    std::vector<MaskCase::Sample> samples;
  } cases[] = {
      {"right_edge", {{5, Stream(group + "[199.6 0 201 200]", cover)}}, {{199, 100, 255}, {198, 100, 255}}},
      {"bottom_edge", {{5, Stream(group + "[0 -1 200 0.4]", cover)}}, {{100, 199, 255}, {100, 198, 255}}},
      {"nested_seventeen", nested, {{40, 100, 127}, {100, 100, 127}, {160, 100, 127}}},
  };
  for (const auto& c : cases) {
    const std::string file = engineobj_test::TmpPath(std::string("render_group_form_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile("/F Do", "/XObject << /F 5 0 R >>", c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const render_compare::Picture page =
        imported_render::RenderImported(file, std::string("render_group_form_") + c.name, 72);
    ASSERT_EQ(page.width, 200) << c.name;
    for (const auto& s : c.samples)
      EXPECT_EQ(GrayAt(page, s.x, s.y), s.gray) << c.name << " at " << s.x << "," << s.y;
  }
}

// A page with a knockout group whose two half-transparent groups overlap,
// taken over as a form with ImportPage and placed on a new page: such a form
// opens no group layer, so the two groups overlap as if on the page itself.
TEST(RenderSoftMask, FormOfAnImportedPageOpensNoGroupLayer) {
  const std::string groupA = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                    "0 g 0 0 120 200 re f");
  const std::string groupB = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                    "0 g 80 0 120 200 re f");
  const std::string file = engineobj_test::TmpPath("render_soft_mask_knockout_page.pdf");
  engineobj_test::WriteFile(
      file, ReaderTest::MakePdf({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /H << /ca 0.5 >> >> "
                    "/XObject << /A 5 0 R /B 6 0 R >> >> >>"},
                {4, Stream("", "/H gs /A Do /B Do")},
                {5, groupA},
                {6, groupB},
            }));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  const std::int32_t form = Tarvoni::ImportPage(pdf, 1);
  ASSERT_GE(form, 0) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_GE(Tarvoni::PlaceTemplate(pdf, form, 0, 0, 0, 0), 0) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  const std::string png = engineobj_test::TmpPath("render_soft_mask_knockout_page.png");
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  const render_compare::Picture page = render_compare::ReadPNG(png);
  ASSERT_GE(page.height, 200);
  // The form lies at the page's lower left corner. Each group alone at
  // half strength, and both where they overlap.
  const int y = page.height - 100;
  EXPECT_NEAR(GrayAt(page, 40, y), 127, 1);
  EXPECT_NEAR(GrayAt(page, 160, y), 127, 1);
  EXPECT_NEAR(GrayAt(page, 100, y), 64, 1);
}

}  // namespace render_soft_mask_test
