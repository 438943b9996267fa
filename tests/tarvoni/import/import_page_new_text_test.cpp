// Text written on an imported page in a standard font that the page itself
// already uses, whatever encoding the page's font has: pdftotext reads the
// new line as written, and the page's own line as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace import_page_new_text_test {

struct TCase {
  const char* Name;
  const char* Encoding;  // the /Encoding entry of the page's font, or empty
  const char* Own;       // the page's own line, in that encoding
};

TEST(ImportPageNewText, StandardFontOfThePageWritesAnEnDash) {
  const TCase cases[] = {
      {"winansi", "/Encoding /WinAnsiEncoding", "Own \\226 line"},
      {"builtin", "", "Own \\261 line"},
      {"macroman", "/Encoding /MacRomanEncoding", "Own \\320 line"},
      {"differences", "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [150 /bullet 200 /endash] >>",
       "Own \\310 line"},
  };
  struct TSetting {
    bool Embed;
    std::int32_t CodePage;
  };
  const TSetting settings[] = {{false, DRV_FONT::fcp1252}, {true, DRV_FONT::fcpUnicode}};
  for (const TSetting& setting : settings)
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (setting.Embed ? " embedded" : "") + " code page " + std::to_string(setting.CodePage));
    const std::string font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold ") + c.Encoding + " >>";
    const std::string source = engineobj_test::TmpPath(std::string("new_text_source_") + c.Name + ".pdf");
    engineobj_test::WriteFile(source, impfont_test::PageWithFontAndText(font, c.Own));
    const std::string out = engineobj_test::TmpPath(std::string("new_text_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1);
    pdf.CloseImportFile();
    ASSERT_EQ(pdf.EditPage(1), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", DRV_FONT::fsBold, 12, setting.Embed, setting.CodePage), 0) << pdf.GetErrorMessage();
    const std::u16string line = u"New \u2013 line";
    ASSERT_EQ(pdf.WriteTextW(10, 20, reinterpret_cast<const std::uint16_t*>(line.c_str())), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string text = test_tools::RunTool("pdftotext -enc UTF-8 '" + out + "' -");
    EXPECT_NE(text.find("New \u2013 line"), std::string::npos) << text;
    EXPECT_NE(text.find("Own \u2013 line"), std::string::npos) << text;
  }
}

}  // namespace import_page_new_text_test
