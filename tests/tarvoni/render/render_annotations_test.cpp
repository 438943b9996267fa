// Annotations of imported pages in page pictures: the normal appearance
// (of the annotation's state) is drawn over the content through its
// /Matrix and /Rect, one the file gave none is built, and annotations
// flagged hidden or not for viewing are left out, as mutool draws them. An appearance that names a font only
// the page holds is drawn with the page's font.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imported_render.h"

namespace render_annotations_test {

using imported_render::Stream;

struct AnnotCase {
  const char* name;
  std::string annot;  // object 5
  std::vector<ReaderTest::TObject> objects;
  // A pixel (72 dpi, from the top left) and the colour it must have.
  int x, y;
  unsigned char rgb[3];
};

std::string Square(const std::string& extra) {
  return "<< /Type /Annot /Subtype /Square /Rect [40 40 160 160] /C [0 0 1] " + extra + " >>";
}

std::string Appearance(const std::string& content, const std::string& extra = "") {
  return Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 120] " + extra, content);
}

std::vector<AnnotCase> Cases() {
  const std::string blue = "0 0 1 rg 0 0 120 120 re f";
  return {
      {"normal_appearance", Square("/F 4 /AP << /N 6 0 R >>"), {{6, Appearance(blue)}}, 100, 100, {0, 0, 255}},
      {"hidden", Square("/F 6 /AP << /N 6 0 R >>"), {{6, Appearance(blue)}}, 100, 100, {230, 230, 230}},
      {"no_view", Square("/F 36 /AP << /N 6 0 R >>"), {{6, Appearance(blue)}}, 100, 100, {230, 230, 230}},
      // The state /On of the normal appearances, not /Off nor the down one.
      {"state", Square("/F 4 /AS /On /AP << /N << /On 6 0 R /Off 7 0 R >> /D 7 0 R >>"),
       {{6, Appearance("0 0.6 0 rg 0 0 120 120 re f")}, {7, Appearance("1 0 0 rg 0 0 120 120 re f")}}, 100, 100,
       {0, 153, 0}},
      // An appearance box of another size and a /Matrix that turns it: the
      // turned box is fitted into /Rect.
      {"matrix_fitted", Square("/F 4 /AP << /N 6 0 R >>"),
       {{6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 60 30] /Matrix [0 1 -1 0 0 0]",
                   "1 0.5 0 rg 0 0 60 15 re f 0 0 0 rg 0 15 60 15 re f")}},
       70, 100, {0, 0, 0}},
      // An appearance written without its font: the page's resources hold
      // it, and readers draw the text with it (the stem of the first H).
      {"font_of_the_page", Square("/F 4 /AP << /N 6 0 R >>"),
       {{6, Appearance("0 0 0 rg BT /F1 60 Tf 0 20 Td (HH) Tj ET")}}, 47, 120, {0, 0, 0}},
      // A square the file gave no appearance: the engine draws it from its
      // colours (its red interior), as readers do.
      {"no_appearance", Square("/F 4 /IC [1 0 0]"), {}, 100, 100, {255, 0, 0}},
  };
}

std::string AnnotFile(const AnnotCase& c) {
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] "
          "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
      {4, Stream("", "0.9 0.9 0.9 rg 10 10 180 180 re f")},
      {5, c.annot},
  };
  for (const ReaderTest::TObject& o : c.objects) objects.push_back(o);
  return ReaderTest::MakePdf(objects);
}

TEST(RenderAnnotations, AppearancesAndFlagsAgreeWithMutool) {
  for (const AnnotCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_annots_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, AnnotFile(c));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const std::string tag = std::string("render_annots_") + c.name;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    ASSERT_EQ(ours.width, 200) << c.name << ": " << log;
    const double psnr = render_compare::PSNR(ours, render_compare::MutoolPage(file, 1, 72));
    std::printf("%-18s PSNR %6.2f\n", c.name, psnr);
    EXPECT_GE(psnr, 35.0) << c.name << ": " << log;
    const unsigned char* px = &ours.data[(std::size_t(c.y) * ours.width + c.x) * 3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], c.rgb[i], 2) << c.name << " channel " << i;
  }
}

// A form of a text field whose appearance (a black box) is older than its
// value, and a push button without appearance (red background, caption).
std::string FormFile(bool needAppearances) {
  return ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 7 0 R] /DR << /Font << /Helv 8 0 R >> >> "
          "/DA (/Helv 0 Tf 0 g)" + std::string(needAppearances ? " /NeedAppearances true" : "") + " >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R 7 0 R] >>"},
      {4, Stream("", "0.9 0.9 0.9 rg 10 10 180 180 re f")},
      {5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (tx) /V (NEW) /DA (/Helv 20 Tf 0 0 1 rg) /F 4 "
          "/Rect [20 120 180 170] /P 3 0 R /AP << /N 6 0 R >> >>"},
      {6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 160 50]", "0 0 0 rg 0 0 160 50 re f")},
      {7, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (pb) /F 4 /Rect [20 20 100 80] /P 3 0 R "
          "/DA (/Helv 12 Tf 0 g) /MK << /BG [1 0 0] /CA (PUSH) >> >>"},
      {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
  });
}

// Fields are drawn as poppler draws them: a field without appearance gets
// one built (the push button), and a form that asks for new appearances
// gets its text field drawn anew with its value instead of the old box.
TEST(RenderAnnotations, FieldsGetTheAppearancesTheyLackOrTheFormAsksFor) {
  for (const bool need : {true, false}) {
    SCOPED_TRACE(need ? "NeedAppearances" : "appearances as given");
    const std::string file = engineobj_test::TmpPath(std::string("render_form_") + (need ? "need" : "given") + ".pdf");
    engineobj_test::WriteFile(file, FormFile(need));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, need ? "form_need" : "form_given", 72, &log);
    ASSERT_EQ(ours.width, 200) << log;
    const rendered_page::Raster theirs = render_compare::PopplerPage(file, 1, 72);
    ASSERT_EQ(theirs.width, 200);
    // Points from the bottom left: inside the text field away from its
    // text, and inside the button below its caption.
    for (const auto& point : {std::pair<int, int>{170, 125}, {60, 25}}) {
      const unsigned char* px = &ours.data[(std::size_t(199 - point.second) * 200 + point.first) * 3];
      const rendered_page::Rgb want = theirs.At(point.first, point.second);
      EXPECT_TRUE(rendered_page::Near({px[0], px[1], px[2]}, want, 8))
          << point.first << "," << point.second << ": " << rendered_page::Str({px[0], px[1], px[2]}) << " poppler "
          << rendered_page::Str(want);
    }
  }
}

}  // namespace render_annotations_test
