// ReplaceFont and ReplaceFontEx: a font of the document gets a replacement
// found by name or loaded from a font file; a standard font is then written
// as its replacement with the same text, and bad requests are refused with
// their own codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "page_compare.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"
#include "font_files.h"

namespace replace_font_test {

using namespace Tarvoni;

namespace {

constexpr std::int32_t cp1252 = 2;
constexpr std::int32_t kFontNotFound = static_cast<std::int32_t>(0xFDFFFF8Cu);
constexpr std::int32_t kNullPointer = static_cast<std::int32_t>(0xF7FFFF18u);
constexpr std::int32_t kInvalidHandle = static_cast<std::int32_t>(0xF7FFFF74u);
constexpr std::int32_t kCannotOpenFile = static_cast<std::int32_t>(0xBFFFFF96u);
const char* const kLiberationSans =
    test_fonts::FontFile("Liberation Sans:style=Regular");

struct Listed {
  const void* font;
  std::string base;
};

std::int32_t Collect(const void* data, const void* font, std::int32_t, const char* base,
                     const char*, bool, bool, std::uint32_t) {
  static_cast<std::vector<Listed>*>(const_cast<void*>(data))->push_back({font, base ? base : ""});
  return 0;
}

// The document's font of a /BaseFont name; null when it has none.
const void* FontNamed(IPDF* pdf, const std::string& base) {
  std::vector<Listed> fonts;
  EnumDocFonts(pdf, &fonts, &Collect);
  for (const Listed& f : fonts)
    if (f.base == base) return f.font;
  return nullptr;
}

// A page with one line of Helvetica text, the file still open.
IPDF* HelveticaPage(const std::string& out) {
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(SetFontA(pdf, "Helvetica", 0, 24, false, cp1252), 0);
  EXPECT_EQ(WriteTextA(pdf, 50, 700, "Hello World"), 1);
  EXPECT_EQ(EndPage(pdf), 1);
  return pdf;
}

std::string Fonts(const std::string& path) {
  return test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)");
}
// pdffonts rows without the object numbers, which the import renumbers.
std::string FontRows(const std::string& path) {
  return test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null | awk 'NR>2 {NF-=2; print}')");
}
std::string Text(const std::string& path) {
  return test_tools::RunTool("(pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null)");
}

}  // namespace

std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}
const std::uint16_t* Units(const std::u16string& s) {
  return reinterpret_cast<const std::uint16_t*>(s.c_str());
}

// A standard font replaced by a font file, through the 8-bit and the UTF-16
// entry, is written as that font, embedded, and its text reads the same.
TEST(ReplaceFont, StandardFontIsWrittenAsTheFontFile) {
  ASSERT_TRUE(engineobj_test::FileExists(kLiberationSans));
  const std::string reference = engineobj_test::TmpPath("replace_font_reference.pdf");
  {
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, reference.c_str()), 1);
    ASSERT_GT(AddFontSearchPathA(pdf, test_fonts::FontFolder("Liberation Sans:style=Regular"), false), 0);
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_GE(SetFontA(pdf, "Liberation Sans", 0, 24, true, cp1252), 0);
    EXPECT_EQ(WriteTextA(pdf, 50, 700, "Hello World"), 1);
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
  }
  for (bool wide : {false, true}) {
    const std::string out =
        engineobj_test::TmpPath(wide ? "replace_font_file_w.pdf" : "replace_font_file.pdf");
    IPDF* pdf = HelveticaPage(out);
    const void* font = FontNamed(pdf, "Helvetica");
    ASSERT_NE(font, nullptr);
    const std::u16string path = Wide(kLiberationSans);
    EXPECT_EQ(wide ? ReplaceFontExW(pdf, font, Units(path), true)
                   : ReplaceFontExA(pdf, font, kLiberationSans, true),
              0);
    EXPECT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string fonts = Fonts(out);
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Helvetica"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
    EXPECT_NE(Text(out).find("Hello World"), std::string::npos);
    // Drawn as the same text set with the font file directly (the fonts
    // share their widths), so every glyph reached the embedded subset.
    const std::vector<rendered_page::Raster> replaced = page_compare::RenderAll(out, out + "-draw");
    const std::vector<rendered_page::Raster> direct =
        page_compare::RenderAll(reference, reference + "-draw");
    ASSERT_EQ(replaced.size(), 1u);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_GT(page_compare::Psnr(replaced[0], direct[0]), 40.0);
  }
}

// Found by name (here the UTF-16 entry): another standard font takes the
// first one's place.
TEST(ReplaceFont, ByNameTakesTheFoundFont) {
  const std::string out = engineobj_test::TmpPath("replace_font_name.pdf");
  IPDF* pdf = HelveticaPage(out);
  const void* font = FontNamed(pdf, "Helvetica");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(ReplaceFontW(pdf, font, Units(Wide("Courier")), 0, true), 0);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  EXPECT_NE(Fonts(out).find("Courier"), std::string::npos);
  EXPECT_NE(Text(out).find("Hello World"), std::string::npos);
}

// Requests that cannot be served change nothing and say why.
TEST(ReplaceFont, RefusesWhatItCannotServe) {
  const std::string out = engineobj_test::TmpPath("replace_font_refused.pdf");
  IPDF* pdf = HelveticaPage(out);
  const void* font = FontNamed(pdf, "Helvetica");
  ASSERT_NE(font, nullptr);
  int foreign = 0;
  EXPECT_EQ(ReplaceFontA(pdf, font, "No Such Family Anywhere", 0, true), kFontNotFound);
  EXPECT_EQ(ReplaceFontA(pdf, nullptr, "Courier", 0, true), kNullPointer);
  EXPECT_EQ(ReplaceFontExA(pdf, nullptr, kLiberationSans, true), kNullPointer);
  EXPECT_EQ(ReplaceFontA(pdf, &foreign, "Courier", 0, true), kInvalidHandle);
  EXPECT_EQ(ReplaceFontExA(pdf, font, "/nonexistent/font.ttf", true), kCannotOpenFile);
  EXPECT_EQ(ReplaceFontW(pdf, font, Units(Wide("No Such Family Anywhere")), 0, true),
            kFontNotFound);
  EXPECT_EQ(ReplaceFontExW(pdf, font, Units(Wide("/nonexistent/font.ttf")), true), kCannotOpenFile);
  EXPECT_EQ(ReplaceFontExW(pdf, &foreign, Units(Wide(kLiberationSans)), true), kInvalidHandle);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  EXPECT_NE(Fonts(out).find("Helvetica"), std::string::npos);
  EXPECT_NE(Text(out).find("Hello World"), std::string::npos);
}

// Fonts of imported pages take a replacement; their pages read as before
// and keep their font dictionaries.
TEST(ReplaceFont, ImportedPagesKeepTheirText) {
  const char* files[] = {"pdfium-hello_world.pdf", "pdfjs-TrueType_without_cmap.pdf"};
  for (const char* name : files) {
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name;
    NEED_CORPUS(engineobj_test::FileExists(source));
    const std::string out = engineobj_test::TmpPath(std::string("replace_font_") + name);
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
    ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    std::vector<Listed> fonts;
    EnumDocFonts(pdf, &fonts, &Collect);
    ASSERT_FALSE(fonts.empty()) << name;
    for (const Listed& f : fonts)
      EXPECT_EQ(ReplaceFontA(pdf, f.font, "Courier", 0, true), 0) << name;
    EXPECT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << name << "\n" << report;
    EXPECT_EQ(Text(out), Text(source)) << name;
    // The imported dictionaries are written as they were read.
    EXPECT_EQ(FontRows(out), FontRows(source)) << name;
  }
}

}  // namespace replace_font_test
