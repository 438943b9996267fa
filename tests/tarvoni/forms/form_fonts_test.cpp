// Form fonts: a field made while a standard, TrueType or CID font is current
// draws with that font's form counterpart, which /DR lists under the name
// its /DA gives; poppler shows and extracts the values, pdftk reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "form_test_util.h"
#include "render_util.h"
#include "test_requirements.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/reader/reader_test_support.h"
#include "font_files.h"

namespace form_fonts_test {

using namespace form_test;
namespace T = Tarvoni;

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The /DR line of the font a field's /DA names.
std::string FieldFontLine(const std::string& fonts, const std::string& field) {
  const std::size_t at = fonts.find(field + "|/");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + field.size() + 1;
  const std::string resource = fonts.substr(start, fonts.find(' ', start) - start);
  const std::size_t line = fonts.find("DR:" + resource + "=");
  if (line == std::string::npos) return std::string();
  return fonts.substr(line, fonts.find('\n', line) - line);
}

class FormFonts : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("form_fonts_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
  }
  // Dark pixels inside a widget rectangle (bottom-up page coordinates).
  int DarkInside(double x0, double y0, double w, double h, int pageNum = 1) {
    const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, pageNum, "form_fonts_render");
    int n = 0;
    for (int y = static_cast<int>(y0) + 3; y < static_cast<int>(y0 + h) - 3 && page.height > 0; ++y)
      for (int x = static_cast<int>(x0) + 3; x < static_cast<int>(x0 + w) - 3; ++x)
        if (page.Dark(x, page.height - 1 - y)) ++n;
    return n;
  }
};

TEST_F(FormFonts, StandardAndTrueTypeFontsBecomeFormFontsOfTheirOwn) {
  ASSERT_GT(pdf.AddFontSearchPathA(test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  pdf.SetGStateFlags(T::EngineFlags::gfAnsiStringIsUTF8, false);
  // A Unicode font encodes every character it has already: it is the form
  // font itself (with its subset tag).
  struct TCase {
    const char* field;
    const char* font;
    bool embed;
    std::int32_t codePage;
    const char* value;
    const char* drLine;  // what the /DR entry of the field's font starts with
  };
  const TCase cases[] = {
      {"times", "Times", false, 2, "Serif value", "=/Times-Roman|"},
      {"dejavu", "DejaVu Sans", true, 2, "Sans value", "=/DejaVuSans|/WinAnsiEncoding|True"},
      {"unicode", "DejaVu Serif", true, 39, "Unicode \xC3\xBC value", "+DejaVuSerif|/Identity-H|True"},
  };
  double y = 700;
  for (const TCase& c : cases) {
    ASSERT_GE(pdf.SetFontA(c.font, 0, 12, c.embed, c.codePage), 0) << c.font << ": " << pdf.GetErrorMessage();
    // Page text in the same font: the page keeps its subset beside the form font.
    ASSERT_EQ(pdf.WriteTextA(300, y, "Page"), 0) << pdf.GetErrorMessage();
    const std::int32_t f = pdf.CreateTextField(c.field, -1, false, 0, 50, y, 220, 24);
    ASSERT_GE(f, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetTextFieldValueA(f, c.value, nullptr, T::taLeft), 0);
    y -= 60;
  }
  Close();
  const std::string fonts = FontsOfForm(path);
  for (const TCase& c : cases) {
    const std::string line = FieldFontLine(fonts, c.field);
    EXPECT_NE(line.find(c.drLine), std::string::npos) << c.field << "\n" << fonts;
  }
  // The 8-bit TrueType form font is whole (no subset tag); the page text
  // keeps its own subset.
  const std::string listed = test_tools::RunTool("pdffonts '" + path + "'");
  EXPECT_NE(listed.find("+DejaVuSans "), std::string::npos) << listed;
  EXPECT_NE(listed.find("\nDejaVuSans "), std::string::npos) << listed;
  const std::string text = test_tools::RunTool("pdftotext -enc UTF-8 -layout '" + path + "' -");
  const std::vector<TDumpedField> dumped = PdftkFields(path);
  for (const TCase& c : cases) {
    EXPECT_NE(text.find(c.value), std::string::npos) << c.value << "\n" << text;
    const TDumpedField* field = FindDumped(dumped, c.field);
    ASSERT_NE(field, nullptr) << c.field;
    EXPECT_EQ(First(*field, "FieldValue"), c.value);
  }
  for (double top : {700.0, 640.0, 580.0}) EXPECT_GT(DarkInside(50, top, 220, 24), 30) << top;
}

// The resource names /DR lists, sorted and space separated; "-" without /DR.
std::string ListedFormFonts(const std::string& path) {
  return PythonFacts(
      "import sys, pikepdf\n"
      "dr = pikepdf.open(sys.argv[1]).Root.AcroForm.get('/DR')\n"
      "print(' '.join(sorted(str(k) for k in dr.Font.keys())) if dr is not None else '-')\n",
      path);
}

// An input form whose /DR lists Times (/TiRo), Courier (/Cour) and
// ZapfDingbats (/ZaDb): its one field is set in Times, and a free-text
// annotation names Helvetica (/Helv), which /DR does not list.
std::string MakeFormWithUnusedFonts() {
  const std::string input = engineobj_test::TmpPath("form_fonts_unused_input.pdf");
  engineobj_test::WriteFile(
      input,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] "
              "/DR << /Font << /TiRo 10 0 R /Cour 11 0 R /ZaDb 12 0 R >> >> >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>"},
          {4, "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 50] /Contents (Note) /DA (/Helv 10 Tf 0 g) >>"},
          {5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (serif) /V (Value) /Rect [10 100 150 120] "
              "/DA (/TiRo 12 Tf 0 g) >>"},
          {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
          {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
          {12, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
      }));
  return input;
}

// /DR lists the fonts that the default appearances written name, and no
// other: Helvetica for fields set in it, ZapfDingbats for check marks, a
// field's own font, and of an input form only the fonts its fields and
// annotations still name.
TEST(FormResourceFonts, TheFormListsOnlyTheFontsItsDefaultAppearancesName) {
  struct TCase {
    const char* name;
    std::function<bool(T::CPDF&)> fill;
    const char* listed;
  };
  const auto text = [](T::CPDF& pdf, const char* name, double y) {
    return pdf.SetFontA("Helvetica", 0, 10, false, 2) >= 0 &&
           pdf.CreateTextField(name, -1, false, 0, 50, y, 200, 20) >= 0;
  };
  const auto box = [](T::CPDF& pdf, double y) { return pdf.CreateCheckBox("box", "Yes", true, -1, 50, y, 20, 20) >= 0; };
  const std::string input = MakeFormWithUnusedFonts();
  const TCase cases[] = {
      {"text fields", [&](T::CPDF& pdf) { return text(pdf, "a", 700) && text(pdf, "b", 650); }, "/Helv"},
      {"check box", [&](T::CPDF& pdf) { return box(pdf, 700); }, "/ZaDb"},
      {"text field and check box", [&](T::CPDF& pdf) { return text(pdf, "a", 700) && box(pdf, 650); },
       "/Helv /ZaDb"},
      {"field in Times",
       [](T::CPDF& pdf) {
         return pdf.SetFontA("Times", 0, 12, false, 2) >= 0 &&
                pdf.CreateTextField("times", -1, false, 0, 50, 700, 200, 20) >= 0;
       },
       "/TimesRoman"},
      {"input form",
       [&](T::CPDF& pdf) {
         pdf.SetImportFlags(0x8FFFFFFEu);
         return pdf.EndPage() == 0 && pdf.OpenImportFileA(input.c_str(), 0, "") >= 0 &&
                pdf.ImportPDFFile(1, 1.0, 1.0) > 0;
       },
       "/Helv /TiRo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = engineobj_test::TmpPath(std::string("form_fonts_listed_") + c.name + ".pdf");
    T::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_TRUE(c.fill(pdf)) << pdf.GetErrorMessage();
    if (pdf.OpenPage()) {
      ASSERT_EQ(pdf.EndPage(), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    pdf.CloseImportFile();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    EXPECT_EQ(ListedFormFonts(path), std::string(c.listed) + "\n");
  }
}

// The form's Helvetica, like every standard text font loaded for a field,
// refers to the document's one encoding of the standard fonts (the
// PDFDocEncoding differences from code 24 on); ZapfDingbats, named by a
// check box, keeps its own.
TEST_F(FormFonts, FormHelveticaSharesTheStandardFontEncoding) {
  ASSERT_GE(pdf.SetFontA("Times", 0, 12, false, 2), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("times", -1, false, 0, 50, 700, 200, 20), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0) << pdf.GetErrorMessage();
  const std::int32_t f = pdf.CreateTextField("helv", -1, false, 0, 50, 650, 200, 20);
  ASSERT_GE(f, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetTextFieldValueA(f, "Plain value", nullptr, T::taLeft), 0);
  // A check box: its mark names ZapfDingbats.
  ASSERT_GE(pdf.CreateCheckBox("mark", "Yes", true, -1, 50, 600, 20, 20), 0) << pdf.GetErrorMessage();
  Close();
  const std::string facts = PythonFacts(
      "import sys, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "for k, f in sorted(p.Root.AcroForm.DR.Font.items()):\n"
      "    e = f.get('/Encoding')\n"
      "    if isinstance(e, pikepdf.Dictionary):\n"
      "        print(k, 'object' if e.is_indirect else 'direct', e.objgen[0],\n"
      "              ' '.join(str(x) for x in list(e.Differences)[:3]))\n"
      "    else:\n"
      "        print(k, e)\n",
      path);
  const std::size_t helv = facts.find("/Helv object ");
  const std::size_t times = facts.find("/TimesRoman object ");
  ASSERT_NE(helv, std::string::npos) << facts;
  ASSERT_NE(times, std::string::npos) << facts;
  // What follows "object ": the encoding's object number and its first differences.
  const auto rest = [&](std::size_t at) {
    const std::size_t from = facts.find("object ", at) + 7;
    return facts.substr(from, facts.find('\n', at) - from);
  };
  EXPECT_EQ(rest(helv), rest(times)) << "one shared encoding object\n" << facts;
  EXPECT_NE(rest(helv).find(" 24 /breve /caron"), std::string::npos) << facts;
  EXPECT_NE(facts.find("/ZaDb None"), std::string::npos) << facts;
  const std::string text = test_tools::RunTool("pdftotext -enc UTF-8 -layout '" + path + "' -");
  EXPECT_NE(text.find("Plain value"), std::string::npos) << text;
}

TEST_F(FormFonts, CIDFontBecomesAFormFontBoundToItsUnicodeCMapWithoutItsProgram) {
  const char* cmaps = "/usr/share/poppler/cMap";
  const char* wqy = test_fonts::FontFolder("WenQuanYi Zen Hei");
  ASSERT_INSTALLED(Exists(cmaps) && Exists(wqy), "poppler-data or fonts-wqy-zenhei");
  ASSERT_GT(pdf.SetCMapDirA(cmaps, T::lcmRecursive), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(wqy, false), 0);
  const std::int32_t cmap = pdf.LoadCMap("UniGB-UTF16-H", false);
  ASSERT_GE(cmap, 0) << pdf.GetErrorMessage();
  // The page writes with an embedded subset of the same font.
  ASSERT_GE(pdf.SetCIDFontA(cmap, "WenQuanYi Zen Hei", 0, 12, true), 0) << pdf.GetErrorMessage();
  pdf.SetGStateFlags(T::EngineFlags::gfAnsiStringIsUTF8, false);
  ASSERT_EQ(pdf.WriteTextA(300, 700, "\xE9\xA1\xB5\xE9\x9D\xA2"), 0) << pdf.GetErrorMessage();
  const std::int32_t f = pdf.CreateTextField("cjk", -1, false, 0, 50, 700, 220, 24);
  ASSERT_GE(f, 0) << pdf.GetErrorMessage();
  const std::string value = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95";  // "Chinese test"
  ASSERT_EQ(pdf.SetTextFieldValueA(f, value.c_str(), nullptr, T::taLeft), 0) << pdf.GetErrorMessage();
  Close();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(FieldFontLine(fonts, "cjk").find("|/UniGB-UTF16-H|False"), std::string::npos) << fonts;
  const std::string listed = test_tools::RunTool("pdffonts '" + path + "'");
  EXPECT_NE(listed.find("UniGB-UTF16-H"), std::string::npos) << listed;
  const std::string text = test_tools::RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  EXPECT_NE(text.find(value), std::string::npos) << text;
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "cjk"), "FieldValue"), value);
  EXPECT_GT(DarkInside(50, 700, 220, 24), 30);
}

// An input form: a field whose font is a CID font of the GB1 collection
// (WenQuanYi through UniGB-UTF16-H, not embedded) and one in Courier.
std::string MakeInputForm() {
  T::CPDF first;
  const std::string input = engineobj_test::TmpPath("form_fonts_input.pdf");
  if (first.CreateNewPDFA(input.c_str()) != 0 || first.Append() != 0) return std::string();
  if (first.SetCMapDirA("/usr/share/poppler/cMap", T::lcmRecursive) <= 0) return std::string();
  if (first.AddFontSearchPathA(test_fonts::FontFolder("WenQuanYi Zen Hei"), false) <= 0) return std::string();
  const std::int32_t cmap = first.LoadCMap("UniGB-UTF16-H", false);
  if (first.SetCIDFontA(cmap, "WenQuanYi Zen Hei", 0, 12, false) < 0) return std::string();
  if (first.CreateTextField("cjk", -1, false, 0, 50, 700, 220, 24) < 0) return std::string();
  if (first.SetFontA("Courier", 0, 12, false, 2) < 0) return std::string();
  if (first.CreateTextField("mono", -1, false, 0, 50, 640, 220, 24) < 0) return std::string();
  if (first.EndPageEx("EndPage", true) != 0 || first.CloseFile() != 0) return std::string();
  return input;
}

// A form of an input file keeps the fonts its default appearances name:
// each becomes a form font under the same name, so that values set anew
// are drawn in it (a CID font through its collection's Unicode CMap), and a
// name /DR does not list gets the standard font it stands for.
TEST_F(FormFonts, FontsOfAnInputFormServeNewValues) {
  const char* cmaps = "/usr/share/poppler/cMap";
  const char* wqy = test_fonts::FontFolder("WenQuanYi Zen Hei");
  ASSERT_INSTALLED(Exists(cmaps) && Exists(wqy), "poppler-data or fonts-wqy-zenhei");
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";
  const std::string input = MakeInputForm();
  ASSERT_FALSE(input.empty());
  ASSERT_GT(pdf.SetCMapDirA(cmaps, T::lcmRecursive), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(wqy, false), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(pdf.OpenImportFileA(input.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  // The input's page follows the empty first page.
  ASSERT_GT(pdf.ImportPDFFile(2, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.SetGStateFlags(T::EngineFlags::gfAnsiStringIsUTF8, false);
  const std::int32_t a = pdf.FindFieldA("cjk"), b = pdf.FindFieldA("mono");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, cjk.c_str(), nullptr, T::taLeft), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetTextFieldValueA(b, "Monospaced", nullptr, T::taLeft), 0) << pdf.GetErrorMessage();
  Close();
  pdf.CloseImportFile();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(FieldFontLine(fonts, "cjk").find("|/UniGB-UTF16-H|"), std::string::npos) << fonts;
  EXPECT_NE(FieldFontLine(fonts, "mono").find("=/Courier|"), std::string::npos) << fonts;
  const std::string text = test_tools::RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  EXPECT_NE(text.find(cjk), std::string::npos) << text;
  EXPECT_NE(text.find("Monospaced"), std::string::npos) << text;
  EXPECT_GT(DarkInside(50, 700, 220, 24, 2), 15);
  EXPECT_GT(DarkInside(50, 640, 220, 24, 2), 8);
}

// Without CMap folders the CID font of an input form is stood for by the
// font of its name, or Helvetica: Latin values are still drawn.
TEST_F(FormFonts, WithoutCMapsAnInputCIDFontFallsBackToAFontByName) {
  ASSERT_INSTALLED(Exists("/usr/share/poppler/cMap") && Exists(test_fonts::FontFolder("WenQuanYi Zen Hei")),
                   "poppler-data or fonts-wqy-zenhei");
  const std::string input = MakeInputForm();
  ASSERT_FALSE(input.empty());
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(pdf.OpenImportFileA(input.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_GT(pdf.ImportPDFFile(2, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  const std::int32_t a = pdf.FindFieldA("cjk");
  ASSERT_GE(a, 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "Latin text", nullptr, T::taLeft), 0) << pdf.GetErrorMessage();
  Close();
  pdf.CloseImportFile();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(FieldFontLine(fonts, "cjk").find("=/Helvetica|"), std::string::npos) << fonts;
  const std::string text = test_tools::RunTool("pdftotext -raw '" + path + "' -");
  EXPECT_NE(text.find("Latin text"), std::string::npos) << text;
  EXPECT_GT(DarkInside(50, 700, 220, 24, 2), 15);
}

// The fonts of a form are the form's, not the document's: a field font
// leaves GetFontCount as it was, in the document that made the form and in
// one that imports it, where the font of /DR stands for itself and draws
// the value set anew.
std::int32_t CountFormFonts(const void* data, const void*, std::int32_t, const char*, const char*, bool,
                            bool isFormFont, std::uint32_t) {
  if (isFormFont) ++*static_cast<std::int32_t*>(const_cast<void*>(data));
  return 0;
}

TEST_F(FormFonts, FieldFontsOfAFormWrittenAndReadAreNoDocumentFonts) {
  const char* liberation = test_fonts::FontFolder("Liberation Serif");
  const std::string input = engineobj_test::TmpPath("form_fonts_liberation_input.pdf");
  {
    T::CPDF first;
    ASSERT_EQ(first.CreateNewPDFA(input.c_str()), 0);
    ASSERT_EQ(first.Append(), 0);
    ASSERT_GT(first.AddFontSearchPathA(liberation, false), 0);
    EXPECT_EQ(first.GetFontCount(), 0);
    const std::int32_t field = first.CreateTextField("serif", -1, false, 0, 50, 700, 250, 30);
    ASSERT_GE(field, 0) << first.GetErrorMessage();
    ASSERT_GE(first.SetFieldFontA(field, "Liberation Serif", 0, 10, false, 0), 0) << first.GetErrorMessage();
    EXPECT_EQ(first.GetFontCount(), 0);
    ASSERT_EQ(first.SetTextFieldValueA(field, "Serif value", nullptr, T::taLeft), 0);
    ASSERT_EQ(first.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(first.CloseFile(), 0) << first.GetErrorMessage();
  }
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(input, &report)) << report;
  EXPECT_NE(test_tools::RunTool("pdftotext -raw '" + input + "' -").find("Serif value"), std::string::npos);

  ASSERT_GT(pdf.AddFontSearchPathA(liberation, false), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(pdf.OpenImportFileA(input.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_GT(pdf.ImportPDFFile(2, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetFontCount(), 0);
  const std::int32_t field = pdf.FindFieldA("serif");
  ASSERT_GE(field, 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "Value set anew", nullptr, T::taLeft), 0) << pdf.GetErrorMessage();
  std::int32_t formFonts = 0;
  pdf.EnumDocFonts(&formFonts, &CountFormFonts);
  EXPECT_GE(formFonts, 1);
  EXPECT_EQ(pdf.GetFontCount(), 0);
  Close();
  pdf.CloseImportFile();
  EXPECT_NE(FieldFontLine(FontsOfForm(path), "serif").find("LiberationSerif"), std::string::npos)
      << FontsOfForm(path);
  EXPECT_NE(test_tools::RunTool("pdftotext -raw '" + path + "' -").find("Value set anew"), std::string::npos);
  EXPECT_GT(DarkInside(50, 700, 250, 30, 2), 15);
}

} // namespace form_fonts_test
