// Flattening an imported form: every widget is drawn into its page as a
// viewer draws it (text fields keep their text, buttons show only their
// current state), checked with pdftotext and pixels sampled in poppler
// against the file as it came.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "font_files.h"
#include "form_test_util.h"
#include "render_util.h"
#include "rendered_page.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "test_requirements.h"

namespace form_flatten_test {

using namespace form_test;

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// A widget rectangle in bottom-up page points (72 dpi: one pixel each).
struct TRect {
  const char* Name;
  double x1, y1, x2, y2;
};

// Mean absolute difference of two renders inside a rectangle.
double MeanDifference(const engineobj_test::GrayPage& a, const engineobj_test::GrayPage& b, const TRect& r) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(r.y1); y < static_cast<int>(r.y2); ++y) {
    for (int x = static_cast<int>(r.x1); x < static_cast<int>(r.x2); ++x) {
      const int row = a.height - 1 - y;
      if (x < 0 || row < 0 || x >= a.width || row >= a.height) continue;
      const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x);
      sum += std::abs(static_cast<int>(a.pixels[at]) - static_cast<int>(b.pixels[at]));
      ++n;
    }
  }
  return n ? sum / n : 255.0;
}

class FormFlatten : public FormDocument {
 protected:
  // Imports every page of a corpus file into a new document.
  void Import(const std::string& rel) {
    Begin(std::string("form_flatten_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.DeletePage(1), 0);
    ASSERT_GE(pdf.OpenImportFileA(Corpus(rel).c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
  }
  // Flattening keeps what is printed: fields the file shows on screen only
  // are made printable first.
  void PrintAllFields() {
    constexpr std::int32_t ffPrint = 0x20;
    for (std::int32_t i = 0; i < pdf.GetFieldCount(); ++i) ASSERT_EQ(pdf.SetFieldFlags(i, ffPrint, false), 0);
  }
};

// Occurrences of a text in another.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The file has two text fields without the print flag (one turned by its
// appearance matrix), each named again by a label on the page, and a radio
// group whose value switches one button on (though each widget's /AS names
// its own on state). With the text fields made printable, the form is
// flattened on its own and by the conversion to PDF/A-2b, and draws as the
// same file imported and written with its fields.
TEST_F(FormFlatten, ImportedFieldsKeepTheirTextAndOnlyTheirCurrentState) {
  const std::string rel = "pdf/valid/qpdf-annotations-rotated-90.pdf";
  const std::string source = Corpus(rel);
  NEED_CORPUS(engineobj_test::FileExists(source));
  const std::string plain = engineobj_test::TmpPath("form_flatten_plain.pdf");
  {
    Tarvoni::CPDF copy;
    ASSERT_EQ(copy.CreateNewPDFA(plain.c_str()), 0);
    ASSERT_GE(copy.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(copy.ImportPDFFile(1, 1.0, 1.0), 0);
    copy.CloseImportFile();
    ASSERT_EQ(copy.CloseFile(), 0);
  }
  const engineobj_test::GrayPage before = engineobj_test::RenderGray(plain, 1, "form_flatten_plain");
  ASSERT_GT(before.width, 0);
  const TRect widgets[] = {
      {"Text Box 1", 470.774, 421.2, 484.922, 540},     {"Text Box 2", 330.774, 225.852, 470.374, 240},
      {"radio 1", 648.501, 447.199, 660.549, 459.251}, {"radio 2", 627.301, 447.199, 639.349, 459.251},
      {"radio 3", 606.501, 448.549, 618.549, 460.601},
  };
  for (const bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "FlattenForm");
    Import(rel);
    PrintAllFields();
    if (conversion) {
      const std::int32_t coDefault = 0x10FFFF, coFlattenLayers = 0x200000, ctPDFA_2b = 2;
      const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault | coFlattenLayers, nullptr, nullptr, nullptr);
      ASSERT_GE(result, 0) << pdf.GetErrorMessage();
      if (result > 0) {
        EXPECT_GE(pdf.AddOutputIntentA("/usr/share/color/icc/sRGB.icc"), 0);
      }
    } else {
      ASSERT_EQ(pdf.FlattenForm(), 0) << pdf.GetErrorMessage();
    }
    EXPECT_EQ(pdf.GetFieldCount(), 0);
    Close();
    EXPECT_TRUE(PdftkFields(path).empty());
    const std::string text = test_tools::RunTool("pdftotext '" + path + "' -");
    EXPECT_EQ(Count(text, "Formy field"), 2) << text;
    EXPECT_EQ(Count(text, "Rot-ccw field"), 2) << text;
    const engineobj_test::GrayPage after = engineobj_test::RenderGray(path, 1, "form_flatten_flat");
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    for (const TRect& widget : widgets) EXPECT_LT(MeanDifference(before, after, widget), 12.0) << widget.Name;
  }
}

// Dark pixels in the middle half of a rectangle, where a button's mark is
// and its frame is not.
int MarkPixels(const engineobj_test::GrayPage& page, const TRect& r) {
  const double w = (r.x2 - r.x1) / 4, h = (r.y2 - r.y1) / 4;
  int n = 0;
  for (int y = static_cast<int>(r.y1 + h); y < static_cast<int>(r.y2 - h); ++y)
    for (int x = static_cast<int>(r.x1 + w); x < static_cast<int>(r.x2 - w); ++x)
      if (x >= 0 && y >= 0 && x < page.width && y < page.height && page.Dark(x, page.height - 1 - y)) ++n;
  return n;
}

// A form that asks viewers to build appearances: the engine builds the
// buttons' appearances anew, and flattening draws the state of each.
TEST_F(FormFlatten, ButtonsShowOnlyTheirCheckedState) {
  const std::string rel = "pdf/valid/qpdf-field-types.pdf";
  NEED_CORPUS(engineobj_test::FileExists(Corpus(rel)));
  struct TButton {
    TRect Rect;
    bool Checked;
  };
  const TButton buttons[] = {
      {{"r1 first", 152.7, 648.5, 164.8, 660.5}, true},   {{"r1 second", 152.7, 627.3, 164.8, 639.3}, false},
      {{"r1 third", 151.4, 606.5, 163.5, 618.5}, false},  {{"checkbox1", 118.6, 554.3, 130.7, 566.3}, false},
      {{"checkbox2", 118.6, 527.8, 130.7, 539.8}, true},  {{"checkbox3", 118.6, 500.5, 130.7, 512.5}, false},
      {{"r2 first", 118.6, 388.1, 130.7, 400.1}, false},  {{"r2 second", 119.3, 362.2, 131.4, 374.2}, true},
      {{"r2 third", 119.3, 333.6, 131.4, 345.6}, false},
  };
  Import(rel);
  ASSERT_EQ(pdf.FlattenForm(), 0) << pdf.GetErrorMessage();
  Close();
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "form_flatten_buttons");
  ASSERT_GT(page.width, 0);
  for (const TButton& button : buttons) {
    if (button.Checked)
      EXPECT_GE(MarkPixels(page, button.Rect), 2) << button.Rect.Name;
    else
      EXPECT_EQ(MarkPixels(page, button.Rect), 0) << button.Rect.Name;
  }
}

// A form that asks viewers to build appearances again, whose text field
// holds a value Helvetica cannot show ("salad \u03c0\u02ac"): with the CMaps
// catalogued, the engine draws it with a host font that has those
// characters (DejaVu Sans) and names that font in /DA; the field's own /DR,
// where poppler would look the font up, goes, so that poppler rebuilding
// the appearance from /DA finds the font in the form's /DR and keeps the
// whole value.
TEST_F(FormFlatten, RebuiltAppearancesKeepValuesTheFieldFontLacks) {
  const std::string rel = "pdf/valid/qpdf-field-types.pdf";
  NEED_CORPUS(engineobj_test::FileExists(Corpus(rel)));
  ASSERT_GT(pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  Import(rel);
  Close();
  const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' -");
  EXPECT_NE(text.find("salad \xCF\x80\xCA\xAC"), std::string::npos) << text;
  const std::string script =
      "import sys, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "dr = p.Root.AcroForm.DR.Font\n"
      "print(bool(p.Root.AcroForm.get('/NeedAppearances')))\n"
      "for a in p.pages[0].Annots:\n"
      "    if a.get('/T') == 'text2':\n"
      "        name = str(a.DA).split()[0]\n"
      "        print('/DR' in a, dr[name].Subtype, '/FontFile2' in dr[name].DescendantFonts[0].FontDescriptor)\n";
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1"),
            "True\nFalse /Type0 True\n");
}

// Page 1 at four pixels a point, as poppler draws it.
rendered_page::Raster RenderFine(const std::string& pdf, const std::string& stem) {
  const std::string base = engineobj_test::TmpPath(stem);
  test_tools::RunTool("pdftoppm -r 288 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'");
  return rendered_page::ReadPPM(base + ".ppm");
}

// The share of points with ink on the stretch from 20% to 30% of the way
// from the upper left corner of a rectangle to its lower right one: a cross
// crosses it; a check mark and the dot inside a ring do not.
double DiagonalInk(const rendered_page::Raster& page, const TRect& r) {
  int inked = 0, points = 0;
  for (double t = 0.20; t <= 0.3001; t += 0.01, ++points) {
    const double x = (r.x1 + t * (r.x2 - r.x1)) * 4, y = (r.y2 - t * (r.y2 - r.y1)) * 4;
    bool ink = false;
    for (int dy = -1; dy <= 1 && !ink; ++dy)
      for (int dx = -1; dx <= 1 && !ink; ++dx) {
        const rendered_page::Rgb c = page.At(x + dx, y + dy);
        ink = c.r >= 0 && c.r + c.g + c.b < 3 * 96;
      }
    if (ink) ++inked;
  }
  return static_cast<double>(inked) / points;
}

// Acrobat marks its buttons with the ZapfDingbats character of /MK /CA: a
// cross in the check boxes, a dot in the radio buttons. When the form asks
// for new appearances the engine builds them, and the flattened page still
// shows the file's marks where the file's own appearances put ink.
TEST_F(FormFlatten, RebuiltButtonsDrawTheMarksTheFileChose) {
  const std::string rel = "pdf/valid/qpdf-form-filled-by-acrobat.pdf";
  const std::string source = Corpus(rel);
  NEED_CORPUS(engineobj_test::FileExists(source));
  Import(rel);
  for (const char* name : {"Check Box 1", "Check Box 2", "Check Box 3"}) {
    const std::int32_t field = pdf.FindFieldA(name);
    ASSERT_GE(field, 0) << name;
    EXPECT_EQ(pdf.GetCheckBoxCharEx(field), '8') << name;
  }
  ASSERT_EQ(pdf.SetNeedAppearance(true), 0);
  ASSERT_EQ(pdf.FlattenForm(), 0) << pdf.GetErrorMessage();
  Close();
  const rendered_page::Raster before = RenderFine(source, "form_flatten_marks_source");
  const rendered_page::Raster after = RenderFine(path, "form_flatten_marks_flat");
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(before.width, after.width);
  struct TButton {
    TRect Rect;
    bool Cross;
  };
  const TButton checked[] = {{{"r1-a", 149.3, 648.5, 161.6, 660.4}, false},
                             {{"Check Box 2", 118.6, 527.7, 130.9, 539.6}, true}};
  for (const TButton& button : checked) {
    const double want = DiagonalInk(before, button.Rect);
    EXPECT_EQ(want > 0.5, button.Cross) << button.Rect.Name << ": " << want;
    EXPECT_NEAR(DiagonalInk(after, button.Rect), want, 0.5) << button.Rect.Name;
  }
}

// Check boxes without an appearance (a checked and an unchecked one) get
// the one the engine builds, as mutool draws them: the checked box shows
// its mark when the engine renders the page and once the form is
// flattened (the boxes, shown on screen only, made printable first), the
// unchecked box stays empty.
TEST_F(FormFlatten, CheckBoxesWithoutAppearanceAreDrawnInRenderingAndFlattening) {
  const std::string rel = "pdf/forms/pdfjs-checkbox_no_appearance.pdf";
  NEED_CORPUS(engineobj_test::FileExists(Corpus(rel)));
  Import(rel);
  // The boxes: checked at 30..70 x 140..180, unchecked at 90..130.
  auto ink = [](const rendered_page::Raster& r, double x1) {
    int n = 0;
    for (int y = 145; y < 175; ++y)
      for (int x = static_cast<int>(x1) + 5; x < static_cast<int>(x1) + 35; ++x) {
        const rendered_page::Rgb c = r.At(x + 0.5, y + 0.5);
        if (c.r >= 0 && c.r + c.g + c.b < 300) ++n;
      }
    return n;
  };
  const std::string png = engineobj_test::TmpPath("form_flatten_checkbox_render.png");
  ASSERT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  test_tools::RunTool("pngtopnm '" + png + "' > '" + png + ".ppm'");
  const rendered_page::Raster rendered = rendered_page::ReadPPM(png + ".ppm");
  ASSERT_GT(rendered.width, 0);
  EXPECT_GT(ink(rendered, 30), 40) << "the engine's rendering shows no mark";
  EXPECT_EQ(ink(rendered, 90), 0);
  PrintAllFields();
  ASSERT_EQ(pdf.FlattenForm(), 0) << pdf.GetErrorMessage();
  Close();
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_GT(ink(raster, 30), 40) << tool << ": the flattened page shows no mark";
    EXPECT_EQ(ink(raster, 90), 0) << tool;
  }
}

}  // namespace form_flatten_test
