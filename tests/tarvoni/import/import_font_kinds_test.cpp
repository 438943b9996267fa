// Fonts of imported pages that lean on the standard fonts and composite
// fonts that share their descendant: a name that is no standard font is
// reported, and under normalisation composite fonts drawing from one
// descendant through one CMap become one font of the document.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"

namespace import_font_kinds_test {

using hand_made_files::OnePage;
using hand_made_files::Pike;
using import_fixture::Stream;

class ImportFontKindsTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontKindsTest() : ImportDocumentTest("font_kinds_") {}
};

constexpr const char* kInvalidName = "Invalid standard font name!";

TEST_F(ImportFontKindsTest, AFontWithoutProgramNamingNoStandardFontIsReported) {
  const struct {
    const char* Name;
    std::string Font;
    bool Reported;
  } cases[] = {
      {"unknown name", "<< /Type /Font /Subtype /Type1 /BaseFont /FooBar >>", true},
      {"unknown name with widths", "<< /Type /Font /Subtype /Type1 /BaseFont /FooBar /FirstChar 65 /LastChar 65 "
                                   "/Widths [500] >>", true},
      {"alias", "<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>", false},
      {"standard", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", false},
      {"described", "<< /Type /Font /Subtype /TrueType /BaseFont /FooBar /FirstChar 65 /LastChar 65 /Widths [500] "
                    "/FontDescriptor 6 0 R >>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "standard" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R >> >>",
                {{5, c.Font},
                 {6, "<< /Type /FontDescriptor /FontName /FooBar /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"}}));
    ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(Logged(kInvalidName), c.Reported);
  }
}

TEST_F(ImportFontKindsTest, CompositeFontsOfOneDescendantAreOneUnderNormalisation) {
  const std::string descendant =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> /FontDescriptor 9 0 R /DW 500 >>";
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                          "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0024> <00";
  const struct {
    const char* Name;
    std::uint32_t Flags2;
    const char* SecondToUnicode;  // /ToUnicode entry of the second font
    bool Shared;
  } cases[] = {
      {"normalised", 2, "", true},
      {"normalised, same map", 2, "/ToUnicode 10 0 R", true},
      {"normalised, other map", 2, "/ToUnicode 11 0 R", false},
      {"kept as they are", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    pdf->SetImportFlags2(c.Flags2);
    const std::string file = "composite" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
                {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] "
                     "/ToUnicode 10 0 R >>"},
                 {6, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] " +
                         std::string(c.SecondToUnicode) + " >>"},
                 {8, descendant},
                 {9, "<< /Type /FontDescriptor /FontName /Cid /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                 {10, Stream("", map + "41> endbfchar endcmap end end")},
                 {11, Stream("", map + "42> endbfchar endcmap end end")}}));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(Pike(output, "(lambda f: f.F1.objgen == f.F2.objgen)(pdf.pages[0].Resources.Font)"),
              c.Shared ? "True\n" : "False\n");
  }
}

}  // namespace import_font_kinds_test
