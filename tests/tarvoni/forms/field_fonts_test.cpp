// Fonts of single fields: the field's /DA names a font that /DR lists, the
// appearance draws with that font, and poppler shows the text in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "form_test_util.h"
#include "tarvoni/document/pdf_document.h"
#include "render_util.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/fonts/pdf_font_records.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "font_files.h"

namespace field_fonts_test {

using namespace form_test;
namespace T = Tarvoni;

// The words poppler finds on the first page, each checked to have ink
// inside its box; separated by spaces.
std::string WordsWithInk(const std::string& path, const std::string& stem) {
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, stem);
  EXPECT_FALSE(page.pixels.empty());
  const std::string boxes = test_tools::RunTool("pdftotext -q -bbox -enc UTF-8 '" + path + "' -");
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::string words;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words += m[5].str() + " ";
    int ink = 0;
    for (int y = static_cast<int>(std::stod(m[2])); y <= static_cast<int>(std::stod(m[4])) && y < page.height; ++y)
      for (int x = static_cast<int>(std::stod(m[1])); x <= static_cast<int>(std::stod(m[3])) && x < page.width; ++x)
        if (page.Dark(x, y)) ++ink;
    EXPECT_GT(ink, 8) << m[5].str();
  }
  return words;
}

class FieldFonts : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("field_fonts_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_GT(pdf.AddFontSearchPathA(test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  }
};

TEST_F(FieldFonts, FieldFontIsListedInDRNamedInDAAndDrawsTheAppearance) {
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  const std::int32_t b = pdf.CreateTextField("b", -1, false, 0, 50, 600, 250, 30);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "Wide Glyphs", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(b, "Same font", nullptr, T::taLeft), 0);
  const std::int32_t font = pdf.SetFieldFontA(a, "DejaVu Sans", 0, 14, true, 2);
  ASSERT_GE(font, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(font & T::kFormFontHandleBit, T::kFormFontHandleBit);
  // The handle gives the second field the same font object.
  ASSERT_EQ(pdf.SetFieldFontEx(b, font, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.SetFieldFontA(b, "DejaVu Sans", 0, 0, true, 2), font);
  Close();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(fonts.find("a|/DejaVuSans 14 Tf"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("b|/DejaVuSans 0 Tf"), std::string::npos) << fonts;
  EXPECT_EQ(Count(fonts, "DR:/DejaVuSans=/DejaVuSans"), 1u) << fonts;
  // No default appearance names Helvetica any longer: /DR leaves it out.
  EXPECT_EQ(fonts.find("DR:/Helv="), std::string::npos) << fonts;
  // poppler names the embedded font, and the values appear in it.
  const std::string listed = test_tools::RunTool("pdffonts '" + path + "'");
  EXPECT_NE(listed.find("DejaVuSans"), std::string::npos) << listed;
  const std::string text = test_tools::RunTool("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text.find("Wide Glyphs"), std::string::npos) << text;
  EXPECT_NE(text.find("Same font"), std::string::npos) << text;
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "a"), "FieldValue"), "Wide Glyphs");
}

// A font set on a widget that draws with its parent's default appearance
// goes into that record when the record keeps the size asked for: both
// widgets name it through the parent. At another size the widget gets a
// blank record of its own. The form's record is never changed for one
// field: a field without any record takes a copy of it with the font.
TEST(FieldFontRecords, AFontGoesIntoTheRecordTheFieldUses) {
  struct TCase {
    const char* name;
    const char* field;  // "kid" for the first widget of "shared"
    double size;
    const char* form;    // the form's /DA written
    const char* shared;  // the parent's
    const char* kid0;    // the first widget's
    const char* loner;
  };
  const char* formDA = "/Helv 10 Tf 0 0 1 rg";
  const char* parentDA = "/Helv 10 Tf 1 0 0 rg";
  const TCase cases[] = {
      {"same size", "kid", 10, formDA, "/Courier 10 Tf 1 0 0 rg", "None", "None"},
      {"other size", "kid", 12, formDA, parentDA, "/Courier 12 Tf 0 g", "None"},
      {"form record", "loner", 10, formDA, parentDA, "None", "/Courier 10 Tf 0 0 1 rg"},
      {"form record, other size", "loner", 12, formDA, parentDA, "None", "/Courier 12 Tf 0 g"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("field_fonts_record_") + c.name;
    const std::string source = SharedRecordForm(name + "_in.pdf", std::string("/DA (") + parentDA + ")",
                                                std::string("/DA (") + formDA + ")");
    const std::string path = engineobj_test::TmpPath(name + ".pdf");
    T::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_TRUE(ImportForm(pdf, source)) << pdf.GetErrorMessage();
    const std::int32_t parent = pdf.FindFieldA("shared");
    ASSERT_GE(parent, 0);
    const std::int32_t field = std::string(c.field) == "kid" ? pdf.Doc().Form->At(parent)->Kids.at(0)->Handle
                                                            : pdf.FindFieldA(c.field);
    ASSERT_GE(pdf.SetFieldFontA(field, "Courier", 0, c.size, false, 2), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    const std::string facts = SharedRecordFacts(path);
    EXPECT_EQ(FactLine(facts, "form|"), std::string("form|") + c.form) << facts;
    EXPECT_EQ(FactLine(facts, "shared|"), std::string("shared|") + c.shared) << facts;
    EXPECT_EQ(FactLine(facts, "kid0|").rfind(std::string("kid0|") + c.kid0 + "|", 0), 0u) << facts;
    EXPECT_EQ(FactLine(facts, "kid1|").rfind("kid1|None|", 0), 0u) << facts;
    EXPECT_EQ(FactLine(facts, "loner|"), std::string("loner|") + c.loner) << facts;
  }
}

// The font of a field is reported once, as a form font, beside the page
// fonts; its handle answers glyph tests like a page font's index does.
struct TReportedFont {
  const void* font;
  std::string base;
  bool form;
};

std::int32_t CollectFont(const void* data, const void* font, std::int32_t, const char* baseFont, const char*, bool,
                         bool isFormFont, std::uint32_t) {
  static_cast<std::vector<TReportedFont>*>(const_cast<void*>(data))->push_back({font, baseFont, isFormFont});
  return 0;
}

TEST_F(FieldFonts, FieldFontsAreEnumeratedAsFormFontsAndTestedForGlyphs) {
  ASSERT_EQ(pdf.WriteTextA(50, 750, "Page text"), 0);
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "Field text", nullptr, T::taLeft), 0);
  const std::int32_t font = pdf.SetFieldFontA(a, "DejaVu Sans", 0, 14, true, 2);
  ASSERT_GE(font, 0) << pdf.GetErrorMessage();

  std::vector<TReportedFont> fonts;
  const std::int32_t count = pdf.EnumDocFonts(&fonts, &CollectFont);
  ASSERT_EQ(count, static_cast<std::int32_t>(fonts.size()));
  std::string listed;
  for (const TReportedFont& f : fonts) listed += f.base + (f.form ? " (form) " : " ");
  // The form's font object once, as a form font; the page's Helvetica as
  // a document font.
  const void* formFont = pdf.FontManager().FormFontAt(font & ~T::kFormFontHandleBit);
  auto reported = [&](bool form, auto&& which) {
    return std::count_if(fonts.begin(), fonts.end(), [&](const TReportedFont& f) { return f.form == form && which(f); });
  };
  EXPECT_EQ(reported(true, [&](const TReportedFont& f) { return f.font == formFont; }), 1) << listed;
  EXPECT_EQ(reported(true, [](const TReportedFont&) { return true; }), 1) << listed;
  EXPECT_EQ(reported(false, [&](const TReportedFont& f) { return f.font == formFont; }), 0) << listed;
  EXPECT_EQ(reported(false, [](const TReportedFont& f) { return f.base == "Helvetica"; }), 1) << listed;

  const std::uint16_t latin[] = {'F', 'i', 'e', 'l', 'd'};
  const std::uint16_t withHan[] = {'a', 0x4E00, 'b'};  // DejaVu Sans has no Han characters
  EXPECT_EQ(pdf.TestGlyphsW(font, latin, 5), -1) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.TestGlyphsW(font, withHan, 3), 1) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.TestGlyphsA(font, "Field", 5), -1) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.TestGlyphsW(font + 1, latin, 5), T::EngineErr::kInvalidHandle);
  Close();
}

// A field set in a font of another code page than the 8-bit ones of form
// fonts shows its value drawn in that font, embedded; once the appearance is
// built, /DA names the font's Unicode counterpart that /DR lists: the host
// font bound to a Unicode CMap without its program, in which a viewer that
// sets the value again can type any character.
TEST_F(FieldFonts, UnicodeFieldFontIsNamedByItsUnicodeCounterpart) {
  const char* cmaps = "/usr/share/poppler/cMap";
  ASSERT_TRUE(engineobj_test::FileExists(std::string(cmaps) + "/Adobe-Japan1/UniJIS-UTF16-H")) << "poppler-data";
  ASSERT_GT(pdf.SetCMapDirA(cmaps, T::lcmRecursive), 0);
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  ASSERT_GE(pdf.SetFieldFontA(a, "DejaVu Sans", 0, 14, true, 39), 0) << pdf.GetErrorMessage();
  const std::u16string value = u"\u041F\u0440\u0438\u0432\u0435\u0442";  // "Privet"
  ASSERT_EQ(pdf.SetTextFieldValueW(a, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr, T::taLeft), 0);
  Close();
  const std::string fonts = FontsOfForm(path);
  const std::smatch named = [&] {
    std::smatch m;
    std::regex_search(fonts, m, std::regex("a\\|/(\\w+) 14 Tf"));
    return m;
  }();
  ASSERT_FALSE(named.empty()) << fonts;
  EXPECT_NE(fonts.find("DR:/" + named[1].str() + "=/DejaVuSans|/UniJIS-UTF16-H|False"), std::string::npos) << fonts;
  // The appearance draws with the embedded font, which /DR does not list
  // (no default appearance names it); poppler reads the value.
  EXPECT_EQ(fonts.find("=/DejaVuSans|/Identity-H|True"), std::string::npos) << fonts;
  const std::string used = test_tools::RunTool("pdffonts '" + path + "'");
  EXPECT_TRUE(std::regex_search(used, std::regex("DejaVuSans +CID TrueType +Identity-H +yes"))) << used;
  EXPECT_EQ(WordsWithInk(path, "unicode_field"), "\u041F\u0440\u0438\u0432\u0435\u0442 ");
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "a"), "FieldValue"), "\u041F\u0440\u0438\u0432\u0435\u0442");
}

// Page text and a field in one font: the page keeps its subset and the
// field takes a whole form font of the same name, so the page's font is not
// turned into a field font. Each is a font of its own list, under a handle
// of that list.
TEST_F(FieldFonts, SetFieldFontLeavesThePageFontASubset) {
  const std::int32_t page = pdf.SetFontA("DejaVu Sans", 0, 14, true, 2);
  ASSERT_GE(page, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.WriteTextA(50, 780, "Page text"), 0);
  const std::int32_t pageFonts = pdf.GetFontCount();
  const std::int32_t field = pdf.CreateTextField("f", -1, false, 0, 50, 700, 250, 30);
  const std::int32_t form = pdf.SetFieldFontA(field, "DejaVu Sans", 0, 14, true, 2);
  ASSERT_GE(form, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetFontCount(), pageFonts);
  EXPECT_NE(pdf.FontManager().FormFontAt(form & ~T::kFormFontHandleBit), pdf.FontManager().FontAt(page));
  // The document's font accessors take handles of the document's list only.
  T::TPDFFontInfo info{};
  info.StructSize = sizeof(info);
  EXPECT_EQ(pdf.GetFontInfoEx(page, &info), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetFontInfoEx(form, &info), T::EngineErr::kInvalidHandle);
  EXPECT_EQ(pdf.GetFontInfoEx(pageFonts, &info), T::EngineErr::kInvalidHandle);
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "Field text", nullptr, T::taLeft), 0);
  Close();
  // pdffonts: name, type, encoding, emb, sub, uni.
  const std::string listed = test_tools::RunTool("pdffonts '" + path + "' | awk 'NR>2 && /DejaVuSans/ {print $1, $(NF-3)}' | sort");
  EXPECT_NE(listed.find("+DejaVuSans yes"), std::string::npos) << listed;
  EXPECT_NE(listed.find("DejaVuSans no"), std::string::npos) << listed;
  const std::string text = test_tools::RunTool("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text.find("Page text"), std::string::npos) << text;
  EXPECT_NE(text.find("Field text"), std::string::npos) << text;
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(fonts.find("f|/DejaVuSans 14 Tf"), std::string::npos) << fonts;
}

// A field's font is searched among the form's fonts and the host's, not
// among the fonts of page text, and joins the form's font list under the
// handle SetFieldFont gives: the document's fonts stay as they were, in an
// 8-bit code page as in any other, and a second field asking for the font
// gets the same form font.
TEST_F(FieldFonts, SetFieldFontAddsNoFontToTheDocument) {
  for (const std::int32_t codePage : {2, 39}) {
    SCOPED_TRACE(codePage);
    const std::int32_t pageFonts = pdf.GetFontCount();
    const std::string name = "f" + std::to_string(codePage);
    const std::int32_t a = pdf.CreateTextField((name + "a").c_str(), -1, false, 0, 50, 700, 250, 30);
    const std::int32_t b = pdf.CreateTextField((name + "b").c_str(), -1, false, 0, 50, 600, 250, 30);
    const std::int32_t font = pdf.SetFieldFontA(a, "DejaVu Serif", 0, 12, true, codePage);
    ASSERT_GE(font, 0) << pdf.GetErrorMessage();
    EXPECT_EQ(pdf.GetFontCount(), pageFonts);
    const DRV_FONT::IFont* formFont = pdf.FontManager().FormFontAt(font & ~T::kFormFontHandleBit);
    ASSERT_NE(formFont, nullptr);
    EXPECT_TRUE(formFont->IsFieldFont());
    EXPECT_EQ(formFont->GetHandle(), font);
    EXPECT_EQ(pdf.SetFieldFontA(b, "DejaVu Serif", 0, 12, true, codePage), font);
    EXPECT_EQ(pdf.GetFontCount(), pageFonts);
    ASSERT_EQ(pdf.SetTextFieldValueA(a, "Field text", nullptr, T::taLeft), 0);
  }
  Close();
  EXPECT_NE(test_tools::RunTool("pdftotext -layout '" + path + "' -").find("Field text"), std::string::npos);
}

// Deleting the form hands its fonts to the document: they join the
// document's list after its own fonts (an annotation's default appearance
// may still name one), and the form's list starts again empty.
TEST_F(FieldFonts, DeletingTheFormMovesItsFontsToTheDocument) {
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  const std::int32_t font = pdf.SetFieldFontA(a, "DejaVu Serif", 0, 12, true, 2);
  ASSERT_GE(font, 0) << pdf.GetErrorMessage();
  const DRV_FONT::IFont* formFont = pdf.FontManager().FormFontAt(font & ~T::kFormFontHandleBit);
  const std::int32_t pageFonts = pdf.GetFontCount();
  const std::int32_t formFonts = pdf.FontManager().FormFontCount();
  pdf.DeleteAcroForm();
  EXPECT_EQ(pdf.GetFontCount(), pageFonts + formFonts);
  EXPECT_EQ(pdf.FontManager().FontAt(pageFonts + (font & ~T::kFormFontHandleBit)), formFont);
  EXPECT_EQ(formFont->GetHandle(), pageFonts + (font & ~T::kFormFontHandleBit));
  EXPECT_EQ(pdf.FontManager().FormFontCount(), 0);
  // The old handle names no form font any more; a new field loads its font
  // into the form's list again.
  const std::int32_t b = pdf.CreateTextField("b", -1, false, 0, 50, 600, 250, 30);
  ASSERT_EQ(b, 0);
  EXPECT_EQ(pdf.SetFieldFontEx(b, font, 12), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.SetFieldFontA(b, "DejaVu Serif", 0, 12, true, 2), T::kFormFontHandleBit);
  EXPECT_EQ(pdf.GetFontCount(), pageFonts + formFonts);
  ASSERT_EQ(pdf.SetTextFieldValueA(b, "After the form", nullptr, T::taLeft), 0);
  Close();
  EXPECT_NE(test_tools::RunTool("pdftotext -layout '" + path + "' -").find("After the form"), std::string::npos);
  EXPECT_NE(FontsOfForm(path).find("b|/DejaVuSerif 12 Tf"), std::string::npos);
}

// A form font given a replacement is written as that font in /DR: the
// replacement is a form font too, with every code of its encoding and no
// subset tag, and the document's font list stays as it was.
TEST_F(FieldFonts, AReplacedFormFontIsWrittenAsAWholeFormFont) {
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "Replace me", nullptr, T::taLeft), 0);
  const std::int32_t font = pdf.SetFieldFontA(a, "DejaVu Sans", 0, 14, true, 2);
  ASSERT_GE(font, 0) << pdf.GetErrorMessage();
  const std::int32_t pageFonts = pdf.GetFontCount();
  const std::int32_t formFonts = pdf.FontManager().FormFontCount();
  const void* formFont = pdf.FontManager().FormFontAt(font & ~T::kFormFontHandleBit);
  ASSERT_EQ(pdf.ReplaceFontA(formFont, "DejaVu Serif", 0, true), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetFontCount(), pageFonts);
  EXPECT_EQ(pdf.FontManager().FormFontCount(), formFonts + 1);
  Close();
  // pdffonts: name, type, encoding, emb, sub, uni.
  const std::string listed =
      test_tools::RunTool("pdffonts '" + path + "' | awk 'NR>2 && /DejaVu/ {print $1, $(NF-4), $(NF-3)}'");
  EXPECT_NE(listed.find("DejaVuSerif yes no"), std::string::npos) << listed;
  EXPECT_EQ(listed.find('+'), std::string::npos) << listed;
  EXPECT_NE(test_tools::RunTool("pdftotext -layout '" + path + "' -").find("Replace me"), std::string::npos);
}

TEST_F(FieldFonts, FieldFontStaysInDRWhenViewersBuildTheAppearances) {
  const std::int32_t a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 250, 30);
  ASSERT_GE(pdf.SetFieldFontA(a, "DejaVu Serif", 0, 12, true, 2), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetNeedAppearance(true), 0);
  Close();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(fonts.find("a|/DejaVuSerif 12 Tf"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DR:/DejaVuSerif=/DejaVuSerif"), std::string::npos) << fonts;
}

// A standard font that already wrote text keeps its encoding when a field
// takes it: the en dash written as WinAnsi's 0x96 showed as "OE" once the
// font was switched to the field encoding afterwards. A font a field takes
// first gets the field encoding, and text written later follows it.
TEST_F(FieldFonts, TextWrittenBeforeAFieldTakesTheFontKeepsItsGlyphs) {
  constexpr std::int32_t kBoldStyle = 700 << 20;  // weight 700
  const std::u16string line = u"Pages 3\u20134 \u201Cdone\u201D \u20AC";
  const std::u16string value = u"1\u20132";
  const std::string shown = "Pages 3\xE2\x80\x93" "4 \xE2\x80\x9C" "done\xE2\x80\x9D \xE2\x82\xAC";
  const struct {
    const char* what;
    bool fieldFirst;
    bool bySetFieldFont;  // else the field takes the current font when made
    std::int32_t codePage;
  } cases[] = {
      {"text, then a field made with the font", false, false, 39},
      {"text, then SetFieldFont", false, true, 39},
      {"text in code page 1252, then a field", false, false, 2},
      {"a field, then text", true, false, 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tarvoni::CPDF doc;
    const std::string file = engineobj_test::TmpPath(std::string("field_fonts_dash_") +
                                                     std::to_string(&c - cases) + ".pdf");
    ASSERT_EQ(doc.CreateNewPDFA(file.c_str()), 0);
    ASSERT_EQ(doc.Append(), 0);
    ASSERT_GE(doc.SetFontA("Helvetica", kBoldStyle, 14, false, c.codePage), 0);
    auto writeLine = [&] {
      ASSERT_EQ(doc.WriteTextW(50, 780, reinterpret_cast<const std::uint16_t*>(line.c_str())), 0)
          << doc.GetErrorMessage();
    };
    if (!c.fieldFirst) writeLine();
    const std::int32_t field = doc.CreateTextField("range", -1, false, 0, 50, 700, 200, 24);
    ASSERT_GE(field, 0) << doc.GetErrorMessage();
    if (c.bySetFieldFont) {
      ASSERT_GE(doc.SetFieldFontA(field, "Helvetica", kBoldStyle, 12, false, 2), 0)
          << doc.GetErrorMessage();
    }
    ASSERT_EQ(doc.SetTextFieldValueW(field, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr,
                                     T::taLeft),
              0)
        << doc.GetErrorMessage();
    if (c.fieldFirst) writeLine();
    ASSERT_EQ(doc.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(doc.CloseFile(), 0) << doc.GetErrorMessage();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(file, &report)) << report;
    const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + file + "' -");
    EXPECT_NE(text.find(shown), std::string::npos) << text;
    EXPECT_NE(text.find("1\xE2\x80\x93" "2"), std::string::npos) << text;
    EXPECT_EQ(First(*FindDumped(PdftkFields(file), "range"), "FieldValue"), "1\xE2\x80\x93" "2");
  }
}

// The host font search for characters a field font lacks writes CID
// fonts: without a catalogued CMap nothing is searched, and the field
// keeps its font (the value stays whole in the field).
TEST_F(FieldFonts, WithoutACataloguedCMapAFieldKeepsItsFont) {
  ASSERT_EQ(pdf.GetCMapCount(), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  const std::int32_t field = pdf.CreateTextField("t1", -1, false, 0, 50, 700, 200, 20);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  const std::u16string value = u"a\u03b1\u03b2\u03b3b";
  ASSERT_EQ(pdf.SetTextFieldValueW(field, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr, T::taLeft),
            0)
      << pdf.GetErrorMessage();
  Close();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(fonts.find("t1|/Helv "), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "t1"), "FieldValue"), "a\xCE\xB1\xCE\xB2\xCE\xB3" "b");
}

// A text field in Helvetica given Cyrillic and Greek text, with the CMaps
// catalogued: the characters Helvetica lacks are drawn with a host font
// that has them all (DejaVu Sans, embedded), so poppler reads the value
// back and draws ink inside the box of every word.
TEST_F(FieldFonts, CharactersTheFieldFontLacksTakeAFallbackFont) {
  ASSERT_GT(pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 14, false, 2), 0);
  const std::int32_t field = pdf.CreateTextField("greeting", -1, false, 0, 50, 700, 450, 30);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  const std::u16string value = u"Hello \u041f\u0440\u0438\u0432\u0435\u0442 \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";
  const std::string utf8 = "Hello \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
                           "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  ASSERT_EQ(pdf.SetTextFieldValueW(field, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr, T::taLeft),
            0)
      << pdf.GetErrorMessage();
  Close();
  const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' -");
  EXPECT_NE(text.find(utf8), std::string::npos) << text;
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "greeting"), "FieldValue"), utf8);
  // The field's font is an embedded font of the form, not Helvetica.
  const std::string fonts = FontsOfForm(path);
  EXPECT_EQ(fonts.find("greeting|/Helv "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("|True"), std::string::npos) << fonts;
  const std::string words = WordsWithInk(path, "field_fonts_fallback");
  EXPECT_NE(words.find("\xD0\x9F"), std::string::npos) << words;
  EXPECT_NE(words.find("\xCE\x9A"), std::string::npos) << words;
}

// The fallback font of a widget that draws with its parent's default
// appearance goes into that record: the widget keeps the size and colour
// it showed and gets no record of its own.
TEST_F(FieldFonts, AFallbackFontKeepsTheSizeAndColourOfTheRecordItJoins) {
  ASSERT_GT(pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 14, false, 2), 0);
  ASSERT_EQ(pdf.SetFieldTextColor(0x0000FFu), 0);  // red
  ASSERT_GE(pdf.CreateTextField("greeting", -1, false, 0, 50, 700, 450, 30), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("greeting", -1, false, 0, 50, 600, 450, 30), 0) << pdf.GetErrorMessage();
  const std::int32_t parent = pdf.FindFieldA("greeting");
  ASSERT_GE(parent, 0);
  const std::u16string value = u"Hello \u041f\u0440\u0438\u0432\u0435\u0442";
  ASSERT_EQ(pdf.SetTextFieldValueW(parent, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr, T::taLeft),
            0)
      << pdf.GetErrorMessage();
  Close();
  const std::string facts = SharedRecordFacts(path);
  // The first widget draws with the parent's record, the second with its own.
  const std::string shared = FactLine(facts, "greeting|");
  EXPECT_TRUE(std::regex_match(shared, std::regex("greeting\\|/DejaVu\\w+ 14 Tf 1 0 0 rg"))) << facts;
  EXPECT_EQ(FactLine(facts, "kid0|").rfind("kid0|None|", 0), 0u) << facts;
  EXPECT_TRUE(std::regex_search(FactLine(facts, "kid1|"), std::regex("^kid1\\|/DejaVu\\w+ 14 Tf 1 0 0 rg\\|"))) << facts;
  const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' -");
  EXPECT_NE(text.find("Hello \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << text;
}

// A value Helvetica cannot draw takes a font the document already has when
// that font has every character of it, before any installed font.
TEST_F(FieldFonts, ADocumentFontThatCoversTheValueComesFirst) {
  ASSERT_GT(pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive), 0);
  ASSERT_GE(pdf.SetFontA("DejaVu Serif", 0, 12, true, 39), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 14, false, 2), 0);
  const std::int32_t field = pdf.CreateTextField("greeting", -1, false, 0, 50, 700, 450, 30);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  const std::u16string value = u"Hello \u041f\u0440\u0438\u0432\u0435\u0442";
  ASSERT_EQ(pdf.SetTextFieldValueW(field, reinterpret_cast<const std::uint16_t*>(value.c_str()), nullptr, T::taLeft),
            0)
      << pdf.GetErrorMessage();
  Close();
  const std::string fonts = FontsOfForm(path);
  EXPECT_NE(fonts.find("+DejaVuSerif|"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("+DejaVuSans|"), std::string::npos) << fonts;
  const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' -");
  EXPECT_NE(text.find("Hello \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << text;
}

// The rows of a list box and the value of a combo box in Helvetica with
// characters it lacks: one fallback font draws every row, poppler reads
// each row back and draws it, and pdftk keeps the values.
TEST_F(FieldFonts, ListRowsAndComboValuesTakeTheFallbackFontToo) {
  ASSERT_GT(pdf.SetCMapDirA("/usr/share/poppler/cMap", Tarvoni::lcmRecursive), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
  const std::int32_t list = pdf.CreateListBox("city", false, -1, 50, 600, 200, 80);
  const std::int32_t combo = pdf.CreateComboBox("word", false, -1, 300, 650, 200, 24);
  ASSERT_GE(list, 0) << pdf.GetErrorMessage();
  ASSERT_GE(combo, 0) << pdf.GetErrorMessage();
  const std::u16string rows[] = {u"Paris", u"\u041c\u043e\u0441\u043a\u0432\u0430", u"\u0391\u03b8\u03ae\u03bd\u03b1"};
  const char* const utf8[] = {"Paris", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                              "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"};
  for (const std::u16string& row : rows) {
    const auto* units = reinterpret_cast<const std::uint16_t*>(row.c_str());
    ASSERT_EQ(pdf.AddValToChoiceFieldW(list, nullptr, units, false), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.AddValToChoiceFieldW(combo, nullptr, units, false), 0) << pdf.GetErrorMessage();
  }
  ASSERT_EQ(pdf.SetFieldExpValueEx(list, 2, true, false), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetFieldExpValueEx(combo, 1, true, false), 0) << pdf.GetErrorMessage();
  Close();
  const std::string text = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' -");
  for (const char* row : utf8) EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
  const std::string fonts = FontsOfForm(path);
  EXPECT_EQ(fonts.find("city|/Helv "), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("word|/Helv "), std::string::npos) << fonts;
  const std::vector<TDumpedField> dumped = PdftkFields(path);
  EXPECT_EQ(First(*FindDumped(dumped, "city"), "FieldValue"), utf8[2]);
  EXPECT_EQ(First(*FindDumped(dumped, "word"), "FieldValue"), utf8[1]);
  const std::string words = WordsWithInk(path, "field_fonts_list_fallback");
  for (const char* row : utf8) EXPECT_NE(words.find(row), std::string::npos) << row << "\n" << words;
}

TEST_F(FieldFonts, RefusesWhatFieldFontsCannotTake) {
  const std::int32_t text = pdf.CreateTextField("t", -1, false, 0, 50, 700, 200, 20);
  const std::int32_t box = pdf.CreateCheckBox("c", "Yes", false, -1, 50, 650, 15, 15);
  const struct {
    std::int32_t field;
    const char* name;
    std::int32_t codePage;
    std::int32_t expected;
  } cases[] = {
      {text, "DejaVu Sans", 63, T::FieldErr::kCodePage},
      {box, "DejaVu Sans", 2, T::FieldErr::kWrongFieldType},
      {99, "DejaVu Sans", 2, T::FieldErr::kInvalidFieldHandle},
      {text, "", 2, T::FieldErr::kNullString},
      {text, "No Such Font Family", 2, DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 452)},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf.SetFieldFontA(c.field, c.name, 0, 10, false, c.codePage), c.expected) << c.name;
  EXPECT_EQ(std::string(pdf.GetErrorMessage()), "Font \"%s\" not found!");
  // Handles without the form-font bit, or past the form's fonts.
  EXPECT_EQ(pdf.SetFieldFontEx(text, 0, 10), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.SetFieldFontEx(text, T::kFormFontHandleBit | 3, 10), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.SetFieldFontEx(-1, T::kFormFontHandleBit, 10), T::FieldErr::kInvalidFieldHandle);
  Close();
}

} // namespace field_fonts_test
