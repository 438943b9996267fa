// Fonts of imported pages that lean on the standard fonts: a name that is
// no standard font is reported.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"

namespace import_font_kinds_test {

using hand_made_files::OnePage;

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

}  // namespace import_font_kinds_test
