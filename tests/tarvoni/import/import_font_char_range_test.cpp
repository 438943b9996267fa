// Simple fonts of imported pages whose character range or widths do not
// fit: the range is brought into 0..255, the widths cut or the last code
// moved to match them, each repair logged, and the written font dictionary
// carries the repaired values the document measures with.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_font_char_range_test {

namespace {

using import_fixture::Stream;

class ImportFontCharRange : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontCharRange() : ImportDocumentTest("font_char_range_") {}
};

TEST_F(ImportFontCharRange, RangesAndWidthsAreRepairedInTheWrittenFont) {
  const struct {
    const char* Name;
    const char* Range;
    int Widths;
    const char* Message;
    const char* Facts;  // FirstChar LastChar and the number of widths written
    bool Type3 = false;
    const char* Unlogged = nullptr;
  } cases[] = {
      {"high", "/FirstChar 300 /LastChar 400", 101, "Invalid value for First and LastChar in font!", "155 255 101\n"},
      {"reversed", "/FirstChar 300 /LastChar 100", 1, "Invalid value for First and LastChar in font!", "100 100 1\n"},
      {"few", "/FirstChar 32 /LastChar 40", 5, nullptr, "32 36 5\n"},
      {"many", "/FirstChar 32 /LastChar 40", 12, nullptr, "32 40 9\n"},
      {"none", "", 96, "Missing FirstChar / LastChar in font resource!", "0 95 96\n"},
      {"fits", "/FirstChar 32 /LastChar 40", 9, nullptr, "32 40 9\n"},
      // A 16-bit code: -5 is 65531, past 255 like any other.
      {"negative", "/FirstChar -5 /LastChar 10", 16, "Invalid value for First and LastChar in font!", "10 10 1\n"},
      // A code missing reads as 65535: a LastChar alone lies below it, and
      // the first code becomes the last; a FirstChar past 255 alone moves
      // both into 0..255 with the last code's shift, then the widths set
      // the last code. Nothing is missing after that.
      {"last only", "/LastChar 100", 96, "Invalid value for First and LastChar in font!", "100 100 1\n", false,
       "Missing FirstChar / LastChar in font resource!"},
      {"last only past 255", "/LastChar 300", 3, "Invalid value for First and LastChar in font!", "255 255 1\n",
       false, "Missing FirstChar / LastChar in font resource!"},
      {"first only past 255", "/FirstChar 300", 3, "Invalid value for First and LastChar in font!", "0 2 3\n", false,
       "Missing FirstChar / LastChar in font resource!"},
      // A Type 3 font gets its range repaired and keeps its widths.
      {"type3", "/FirstChar 300 /LastChar 400", 101, "Invalid value for First and LastChar in Type3 font!",
       "155 255 101\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Tarvoni::DeletePDF(pdf);
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetImportFlags(pdf, import_fixture::kImportAll);
    std::string widths = "[";
    for (int i = 0; i < c.Widths; ++i) widths += " 500";
    widths += "]";
    const std::string source = Source(std::string(c.Name) + ".pdf", ReaderTest::MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>"},
        {4, Stream("", "BT /F1 12 Tf 10 10 Td (ABC) Tj ET")},
        {5, c.Type3 ? "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                      "/CharProcs << /a 7 0 R >> /Encoding << /Differences [65 /a] >> " +
                          std::string(c.Range) + " /Widths " + widths + " >>"
                    : "<< /Type /Font /Subtype /Type1 /BaseFont /Zzqx " + std::string(c.Range) + " /Widths " +
                          widths + " /FontDescriptor 6 0 R >>"},
        {6, "<< /Type /FontDescriptor /FontName /Zzqx /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
            "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
        {7, Stream("", "500 0 0 0 400 700 d1 0 0 400 700 re f")}}));
    const std::string output = ImportWhole(source, std::string(c.Name) + "_out.pdf");
    if (c.Message) {
      EXPECT_TRUE(Logged(c.Message));
    }
    if (c.Unlogged) {
      EXPECT_FALSE(Logged(c.Unlogged));
    }
    EXPECT_EQ(hand_made_files::Pike(output, "'%d %d %d' % (pdf.pages[0].Resources.Font.F1.FirstChar, "
                                            "pdf.pages[0].Resources.Font.F1.LastChar, "
                                            "len(pdf.pages[0].Resources.Font.F1.Widths))"),
              c.Facts);
  }
}

}  // namespace

}  // namespace import_font_char_range_test
