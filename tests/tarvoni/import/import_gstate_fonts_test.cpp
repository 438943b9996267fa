// Fonts that a page reaches through a graphics state's /Font entry become
// the document's engine fonts when the page is imported, the same font
// object as the font resources give, and the page reads as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "import_fixture.h"

namespace import_gstate_fonts_test {

using namespace Tarvoni;

namespace {

struct Listed {
  std::string base;
  std::int32_t type;
};

std::int32_t Collect(const void* data, const void*, std::int32_t type, const char* base, const char*, bool, bool,
                     std::uint32_t) {
  static_cast<std::vector<Listed>*>(const_cast<void*>(data))->push_back({base ? base : "", type});
  return 0;
}

const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const char* const kCourier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";

// Page 1 sets Helvetica only through its graphics state; page 2 names the
// same font as /F1 and sets Courier through a graphics state.
std::string SourceBytes() {
  const std::string page1 = "/GS0 gs BT 10 50 Td (Helvetica through gs) Tj ET";
  const std::string page2 = "BT /F1 12 Tf 10 70 Td (Helvetica as F1) Tj ET /GS1 gs BT 10 30 Td (Courier through gs) Tj ET";
  return impfont_test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /ExtGState << /GS0 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 8 0 R >> "
      "/ExtGState << /GS1 << /Font [9 0 R 11] >> >> >> >>",
      impfont_test::Stream("", page1),
      impfont_test::Stream("", page2),
      "<< /Type /ExtGState /Font [8 0 R 12] >>",
      kHelvetica,
      kCourier,
  });
}

std::string Text(const std::string& path) {
  return test_tools::RunTool("(pdftotext -layout -enc UTF-8 '" + path + "' - 2>/dev/null)");
}
std::string FontNames(const std::string& path) {
  return test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null | awk 'NR>2 {print $1}' | sort)");
}

class ImportGStateFonts : public import_fixture::ImportDocumentTest {
 protected:
  ImportGStateFonts() : ImportDocumentTest("gsfonts_") {}
};

TEST_F(ImportGStateFonts, GraphicsStateFontsBecomeEngineFonts) {
  const std::string source = Source("source.pdf", SourceBytes());
  const std::string out = Create("out.pdf");
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
  std::vector<Listed> fonts;
  EnumDocFonts(pdf, &fonts, &Collect);
  // One font object per font dictionary, whichever way the pages reach it.
  std::vector<std::string> bases;
  for (const Listed& f : fonts) bases.push_back(f.base);
  std::sort(bases.begin(), bases.end());
  EXPECT_EQ(bases, (std::vector<std::string>{"Courier", "Helvetica"}));
  Close(out);
  EXPECT_EQ(Text(out), Text(source));
  EXPECT_NE(Text(out).find("Courier through gs"), std::string::npos);
  EXPECT_EQ(FontNames(out), FontNames(source));
}

// A graphics state's /Font without a size sets the font at size 1.
TEST_F(ImportGStateFonts, AFontWithoutSizeIsSetAtSizeOne) {
  const std::string source = Source("no_size.pdf", impfont_test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ExtGState << /GS0 5 0 R >> >> >>",
      impfont_test::Stream("", "/GS0 gs BT 10 50 Td (Courier at one) Tj ET"),
      "<< /Type /ExtGState /Font [6 0 R] >>",
      kCourier,
  }));
  const std::string out = ImportWhole(source, "no_size_out.pdf");
  const std::string font = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys, pikepdf; p = pikepdf.open(sys.argv[1]); f = p.pages[0].Resources.ExtGState.GS0.Font; "
      "print(len(f), str(f[0].BaseFont), float(f[1]))\" '" + out + "' 2>&1");
  EXPECT_EQ(font, "2 /Courier 1.0\n");
}

} // namespace

} // namespace import_gstate_fonts_test
