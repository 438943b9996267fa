// Type 1 and OpenType font files that stand in for a font of an imported
// page: each code the page shows gets a record with the width the imported
// font gives it, and drawing the page never costs the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "font/drv_glyph_manager.h"
#include "font_files.h"
#include "foundation/drv_exception.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace font_file_replacement_test {

namespace {

constexpr std::int32_t kIncompatible = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 407);
constexpr std::int32_t kInconsistent = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 362);
constexpr std::int32_t kMissingGlyph = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 309);
constexpr std::int32_t kThrowsNothing = 0;

const char* Type1File() { return test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"); }
const char* OpenTypeFile() { return test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF"); }

std::int32_t First(const void* data, const void* font, std::int32_t, const char*, const char*, bool, bool,
                   std::uint32_t) {
  *static_cast<const void**>(const_cast<void*>(data)) = font;
  return 1;
}

struct WidthCase {
  const char* label;
  bool openType;
  std::uint8_t code;
  std::uint32_t width;
  std::int32_t result;      // when nothing is thrown
  std::int32_t thrown;      // the engine error thrown, or kThrowsNothing
  std::uint16_t recorded;   // the width of the code's record afterwards
  std::int32_t codePage = 2;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.label; }

} // namespace

class ReplacementWidth : public ::testing::TestWithParam<WidthCase> {};

// Nimbus Sans: A 667, W 944, M 833, i 222; code 0 has the record of the
// missing glyph; MacRoman code 0xF0 (the Apple logo) has no glyph.
TEST_P(ReplacementWidth, CodeTakesTheWidthOfTheFontItStandsFor) {
  const WidthCase& c = GetParam();
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  const std::int32_t handle = pdf.LoadFontExA(c.openType ? OpenTypeFile() : Type1File(), 0, 0, 12, true, c.codePage);
  ASSERT_GE(handle, 0);
  DRV_FONT::IFont* font = pdf.FontManager().FontAt(handle);
  ASSERT_NE(font, nullptr);
  std::int32_t result = 0, thrown = kThrowsNothing;
  try {
    result = font->AddCodeWithWidth(&c.code, 1, c.width, 0);
  } catch (const DOCDRV::CDrvException& e) {
    thrown = e.Code();
  }
  ASSERT_EQ(thrown, c.thrown);
  if (thrown != kThrowsNothing) return;
  EXPECT_EQ(result, c.result);
  const DRV_FONT::TGlyph* record = font->Glyphs()->FindByCode(c.code);
  if (c.result != 1) {
    // Only the record of the missing glyph, which code 0 has from the start.
    if (record) {
      EXPECT_EQ(record->GlyphID, font->Glyphs()->DefaultGlyph());
    }
    return;
  }
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Width, c.recorded);
  // A second call finds the record.
  EXPECT_EQ(font->AddCodeWithWidth(&c.code, 1, c.width, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Type1, ReplacementWidth,
    ::testing::Values(WidthCase{"same_width", false, 'A', 667, 1, kThrowsNothing, 667},
                      WidthCase{"wider", false, 'i', 600, 1, kThrowsNothing, 600},
                      WidthCase{"narrower_by_150", false, 'W', 794, 1, kThrowsNothing, 794},
                      WidthCase{"narrower_by_151", false, 'M', 682, 0, kIncompatible, 0},
                      WidthCase{"code_0", false, 0, 500, -1, kThrowsNothing, 0},
                      WidthCase{"no_glyph", false, 0xF0, 500, -1, kThrowsNothing, 0, 62}));

INSTANTIATE_TEST_SUITE_P(
    OpenType, ReplacementWidth,
    ::testing::Values(WidthCase{"same_width", true, 'A', 667, 1, kThrowsNothing, 667},
                      WidthCase{"off_by_5_keeps_its_own", true, 'A', 672, 1, kThrowsNothing, 667},
                      WidthCase{"off_by_6", true, 'A', 661, 0, kInconsistent, 0},
                      WidthCase{"code_0", true, 0, 500, -1, kThrowsNothing, 0},
                      WidthCase{"no_glyph", true, 0xF0, 500, 0, kMissingGlyph, 0, 62}));

struct PageCase {
  const char* label;
  bool openType;
  bool helveticaWidths;  // else every code 500 wide, which the replacement refuses
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class FileReplacement : public ::testing::TestWithParam<PageCase> {};

TEST_P(FileReplacement, ImportedPageIsDrawnAndWritten) {
  const PageCase& c = GetParam();
  const std::string tag = c.label;
  const std::string source = engineobj_test::TmpPath("file_replaced_source_" + tag + ".pdf");
  const std::string out = engineobj_test::TmpPath("file_replaced_" + tag + ".pdf");
  const std::string png = engineobj_test::TmpPath("file_replaced_" + tag + ".png");
  const std::string widths = c.helveticaWidths ? "[722 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
                                                 "556 0 0 0 0 0 0 222 0 0 556]"
                                               : "[500 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
                                                 "500 0 0 0 0 0 0 500 0 0 500]";
  // A font without program, named so that no host font stands in by name.
  engineobj_test::WriteFile(
      source, one_page_file::PageFile("BT /F1 30 Tf 10 90 Td (Hello) Tj ET", "/Font << /F1 5 0 R >>",
                                      {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /QuillSans /FirstChar 72 "
                                           "/LastChar 111 /Widths " + widths + " /Encoding /WinAnsiEncoding "
                                           "/FontDescriptor 6 0 R >>"},
                                       {6, "<< /Type /FontDescriptor /FontName /QuillSans /Flags 32 "
                                           "/FontBBox [-200 -300 1000 1000] /ItalicAngle 0 /Ascent 900 "
                                           "/Descent -200 /CapHeight 700 /StemV 80 >>"}}));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(source, &check)) << check;
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, out.c_str()), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  const void* font = nullptr;
  Tarvoni::EnumDocFonts(pdf, &font, &First);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Tarvoni::ReplaceFontExA(pdf, font, c.openType ? OpenTypeFile() : Type1File(), true), 0);
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  EXPECT_EQ(engineobj_test::RunTool("pdftotext '" + out + "' - | head -1"), "Hello\n");
  const std::string ink = engineobj_test::RunTool(
      "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png +
      "').convert('L'); print(sum(1 for p in im.crop((10, 80, 110, 115)).getdata() if p < 128))\"");
  EXPECT_GT(std::stoi(ink), 100) << ink;
}

// Widths the replacement takes; widths it refuses for its own text (the
// page is still drawn at the imported widths).
INSTANTIATE_TEST_SUITE_P(AgreeingWidths, FileReplacement,
                         ::testing::Values(PageCase{"type1", false, true}, PageCase{"opentype", true, true}));
INSTANTIATE_TEST_SUITE_P(RefusedWidths, FileReplacement,
                         ::testing::Values(PageCase{"type1_500", false, false},
                                           PageCase{"opentype_500", true, false}));

}  // namespace font_file_replacement_test
