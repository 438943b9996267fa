// Text in a TrueType font selected for the Mac Roman code page: the
// mathematical signs of Mac OS Roman are no characters of the font's code
// page, so they are written as question marks and listed as missing glyphs,
// and the no-break space keeps its own code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font_files.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace mac_roman_text_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t cpMacRoman = 62;

} // namespace

TEST(MacRomanText, SignsOutsideTheCodePageAreMissingAndTheNoBreakSpaceKeepsItsCode) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  const std::string path = TmpPath("mac_roman.pdf");
  ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
  ASSERT_GT(pdf->AddFontSearchPathA(test_fonts::TrueTypeFamiliesFolder(), true), 0);
  ASSERT_TRUE(Tarvoni::Append(pdf));
  ASSERT_GE(pdf->SetFontA("DejaVu Sans", 0, 12, true, cpMacRoman), 0);

  const std::uint16_t signs[] = {'a', 0x2260, 'b', ' ', 0x221E};  // a, not equal, b, infinity
  EXPECT_EQ(pdf->WriteTextW(50, 700, signs, 5), 0);
  std::int32_t count = 0;
  const std::uint32_t* missing = pdf->GetMissingGlyphs(&count);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(std::vector<std::uint32_t>(missing, missing + count), (std::vector<std::uint32_t>{0x2260, 0x221E}));
  EXPECT_EQ(pdf->WriteTextA(50, 650, "a\xCA" "b\xAD", 4), 0);  // no-break space, not-equal sign

  ASSERT_TRUE(Tarvoni::EndPage(pdf));
  ASSERT_TRUE(Tarvoni::CloseFile(pdf));
  Tarvoni::DeletePDF(pdf);
  std::string check;
  EXPECT_TRUE(QpdfCheck(path, &check)) << check;
  // The bytes of every string the page shows.
  const std::string shown = RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                    "with pikepdf.open(sys.argv[1]) as p:\n"
                                    " for ops, op in pikepdf.parse_content_stream(p.pages[0]):\n"
                                    "  for o in (ops[0] if str(op) == 'TJ' else ops if str(op) == 'Tj' else []):\n"
                                    "   if isinstance(o, pikepdf.String): print(bytes(o).hex())\" '" + path + "'");
  EXPECT_EQ(shown, "613f62203f\n61ca623f\n");
}

} // namespace mac_roman_text_test
