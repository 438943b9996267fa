// Font descriptors of imported pages: a bounding box too small for any
// text font is replaced by a common one (Type 3 fonts keep theirs, their
// glyphs may be of any size), and a descriptor without /FontName is
// reported.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font_files.h"
#include "import_fixture.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_font_descriptors_test {

using namespace Tarvoni;
using import_fixture::Stream;
using ReaderTest::MakePdf;

namespace {

class ImportFontDescriptors : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontDescriptors() : ImportDocumentTest("import_font_descriptors_") {}
};

constexpr const char* kMissingName = "Required key FontName is missing in font descriptor!";

// The /FontBBox of the descriptor of the first page's /F1 (of its
// descendant font for a Type 0 font).
const char* const kWrittenBox =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "f=p.pages[0].Resources.Font.F1\n"
    "f=f.DescendantFonts[0] if f.Subtype=='/Type0' else f\n"
    "print([round(float(x)) for x in f.FontDescriptor.FontBBox])\n";

TEST_F(ImportFontDescriptors, ImplausibleBoxesAreRepairedAndAMissingNameIsReported) {
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 50 700] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 7 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 /LastChar 65 /Widths [500] "
      "/FontDescriptor 6 0 R >>";
  const std::string cid =
      "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] >>";
  const std::string descendant =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 500 >>";
  const std::string simple = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 6 0 R >>";
  const struct {
    const char* name;
    std::string font;
    std::string descriptor;
    const char* box;  // as written
    bool warned;
  } cases[] = {
      {"narrow", simple, "/FontName /Helvetica /Flags 32 /FontBBox [0 0 50 700]", "[0, -250, 1000, 900]\n", false},
      {"low, no name", simple, "/Flags 32 /FontBBox [0 0 600 400]", "[0, -250, 1000, 900]\n", true},
      {"plausible", simple, "/FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931]",
       "[-166, -225, 1000, 931]\n", false},
      {"CID font", cid, "/FontName /Cid /Flags 4 /FontBBox [0 0 50 700]", "[0, -250, 1000, 900]\n", false},
      {"Type 3", type3, "/FontName /T3 /Flags 4 /FontBBox [0 0 50 700]", "[0, 0, 50, 700]\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "case" + std::to_string(&c - cases);
    const std::string source =
        Source(file + ".pdf", MakePdf({
                                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R "
                                      "/Resources << /Font << /F1 5 0 R >> >> >>"},
                                  {4, Stream("", "BT /F1 12 Tf 10 20 Td (A) Tj ET")},
                                  {5, c.font},
                                  {6, "<< /Type /FontDescriptor " + c.descriptor +
                                          " /ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                                  {7, Stream("", "500 0 0 0 50 700 d1 0 0 50 700 re f")},
                                  {8, descendant},
                              }));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(file + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(Logged(kMissingName), c.warned);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(import_fixture::PikepdfFacts(kWrittenBox, output), c.box);
    TearDown();  // a fresh document (and error log) for the next case
    SetUp();
  }
}

// A page showing text in a TrueType font whose descriptor lists the font
// programs `files` names (objects 7 and 8: DejaVu Sans with `subtype7` in
// its stream dictionary, and four bytes of a Type 1 program).
std::string ProgramDocument(const std::string& files, const std::string& subtype7,
                            const std::string& fontSubtype = "/TrueType") {
  const std::string ttf = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>"},
      {4, Stream("", "BT /F1 12 Tf 10 20 Td (AB) Tj ET")},
      {5, "<< /Type /Font /Subtype " + fontSubtype + " /BaseFont /DejaVuSans /FirstChar 65 /LastChar 66 "
          "/Widths [684 686] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
      {6, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
          "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 " + files + " >>"},
      {7, Stream("/Length1 " + std::to_string(ttf.size()) + " " + subtype7, ttf)},
      {8, Stream("/Length1 4 /Length2 0 /Length3 0", "%!PS")},
  });
}

// The keys of the written descriptor of /F1 that name font programs, and
// the /Subtype of the first program.
const char* const kWrittenPrograms =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "d=p.pages[0].Resources.Font.F1.FontDescriptor\n"
    "keys=[k for k in d.keys() if k.startswith('/FontFile')]\n"
    "print(keys, d[keys[0]].get('/Subtype'))\n";

// A descriptor holds one font program, the first it lists: a second one
// is not written beside it.
TEST_F(ImportFontDescriptors, OnlyTheFirstFontProgramIsWritten) {
  const std::string source = Source("two_programs.pdf", ProgramDocument("/FontFile2 7 0 R /FontFile 8 0 R", ""));
  const std::string output = ImportWhole(source, "two_programs_out.pdf");
  EXPECT_EQ(import_fixture::PikepdfFacts(kWrittenPrograms, output), "['/FontFile2'] None\n");
}

// A TrueType program needs no subtype: a name that says nothing is not
// written with it.
TEST_F(ImportFontDescriptors, ATrueTypeProgramLosesASubtypeOfNoMeaning) {
  const std::string source = Source("untyped_program.pdf", ProgramDocument("/FontFile2 7 0 R", "/Subtype /Foo"));
  const std::string output = ImportWhole(source, "untyped_program_out.pdf");
  EXPECT_EQ(import_fixture::PikepdfFacts(kWrittenPrograms, output), "['/FontFile2'] None\n");
}

// A /FontFile3 program of a subtype no format has cannot be the font's:
// the font import fails and says so; the font is written as the file has it.
TEST_F(ImportFontDescriptors, AProgramOfAnUnknownSubtypeFailsTheFont) {
  const std::string source = Source("unknown_program.pdf", ProgramDocument("/FontFile3 7 0 R", "/Subtype /Foo"));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("unknown_program_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_TRUE(Logged("Error reading font!"));
  // No engine font was made of it.
  EXPECT_EQ(static_cast<CPDF*>(pdf)->Doc().ImportedFonts.size(), 0u);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts(kWrittenPrograms, output), "['/FontFile3'] /Foo\n");
}

// The messages of the error log with the object numbers they name.
std::vector<std::pair<std::string, std::int32_t>> LogRecords(IPDF* pdf) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
    TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (GetErrLogMessage(pdf, i, &record) && record.Message) out.emplace_back(record.Message, record.ObjNum);
  }
  return out;
}

// A font whose program cannot be read is left out with one message: the
// reason, with the number of the font object for a simple font, and
// without a number for a composite font (whose program is its
// descendant's).
TEST_F(ImportFontDescriptors, AFontThatCannotBeReadIsReportedOnce) {
  const std::string descendant =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R >>";
  const struct {
    const char* Name;
    std::string Font;
    std::int32_t ObjNum;
  } cases[] = {
      {"simple font", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 66 "
                      "/Widths [684 686] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>", 5},
      {"simple font, encoding of no kind", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 "
                                           "/LastChar 66 /Widths [684 686] /Encoding 12 /FontDescriptor 9 0 R >>", 5},
      {"composite font", "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                         "/DescendantFonts [8 0 R] >>", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "unreadable_" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>"},
            {4, Stream("", "BT /F1 12 Tf 10 20 Td (AB) Tj ET")},
            {5, c.Font},
            {6, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile3 7 0 R >>"},
            {7, Stream("/Subtype /Foo", "abcd")},
            {8, descendant},
            {9, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>"},
        }));
    ImportWhole(source, file + "_out.pdf");
    const std::vector<std::pair<std::string, std::int32_t>> expected{{"Error reading font!", c.ObjNum}};
    EXPECT_EQ(LogRecords(pdf), expected);
    TearDown();
    SetUp();
  }
}

// A TrueType program (its data begins with 00 01 00 00 or "true") makes a
// TrueType font, whatever kind the font dictionary names and under
// whichever key the program stands: the font is written as the TrueType
// font it is, which readers draw and extract text from.
TEST_F(ImportFontDescriptors, ATrueTypeProgramMakesATrueTypeFont) {
  const struct {
    const char* Name;
    const char* FontSubtype;
    const char* Files;
    const char* Subtype7;
  } cases[] = {
      {"TrueType font", "/TrueType", "/FontFile2 7 0 R", ""},
      {"Type 1 font, TrueType program", "/Type1", "/FontFile2 7 0 R", ""},
      {"Type 1 font, OpenType program of TrueType data", "/Type1", "/FontFile3 7 0 R", "/Subtype /OpenType"},
      {"Type 1 font, TrueType data as a Type 1 program", "/Type1", "/FontFile 7 0 R", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "truetype_data_" + std::to_string(&c - cases);
    const std::string source = Source(file + ".pdf", ProgramDocument(c.Files, c.Subtype7, c.FontSubtype));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(file + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    ASSERT_EQ(GetFontCount(pdf), 1);
    TPDFFontInfo info{};
    info.StructSize = sizeof(info);
    ASSERT_EQ(GetFontInfoEx(pdf, 0, &info), 1);
    EXPECT_EQ(info.FontType, 1);  // TrueType
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "print(p.pages[0].Resources.Font.F1.Subtype)\n",
                                           output),
              "/TrueType\n");
    const std::string fonts = test_tools::RunTool("pdffonts '" + output + "' 2>/dev/null");
    // The row of the font: its name, then its type.
    const std::size_t row = fonts.find("\nDejaVuSans ");
    ASSERT_NE(row, std::string::npos) << fonts;
    std::istringstream words(fonts.substr(row + 1));
    std::string name, type;
    words >> name >> type;
    EXPECT_EQ(type, "TrueType") << fonts;
    EXPECT_EQ(test_tools::RunTool("pdftotext -q '" + output + "' - 2>/dev/null").substr(0, 2), "AB");
    TearDown();
    SetUp();
  }
}

// The keys of the written descriptor of /F1 with their numbers.
const char* const kWrittenMetrics =
    "import pikepdf,sys,decimal\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "d=p.pages[0].Resources.Font.F1.FontDescriptor\n"
    "print(' '.join(k+('='+str(round(v)) if isinstance(v,(int,decimal.Decimal)) else '') "
    "for k,v in sorted(d.items())))\n";

// A descriptor a file wrote too thinly gets the metrics every descriptor
// must have (zero when unknown); optional metrics at zero are left out and
// the others are kept as read.
TEST_F(ImportFontDescriptors, ThinDescriptorsAreWrittenComplete) {
  const struct {
    const char* name;
    const char* descriptor;
    const char* written;
  } cases[] = {
      {"thin", "/Ascent 800 /Descent -200 /FontWeight 0 /ItalicAngle -12 /MissingWidth 0",
       "/Ascent=800 /CapHeight=0 /Descent=-200 /Flags=32 /FontBBox /FontName /ItalicAngle=-12 /StemV=0 /Type\n"},
      {"full", "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontWeight 700 /ItalicAngle 0 /MissingWidth 250 "
               "/XHeight 0 /StemH 30",
       "/Ascent=800 /CapHeight=700 /Descent=-200 /Flags=32 /FontBBox /FontName /FontWeight=700 /ItalicAngle=0 "
       "/MissingWidth=250 /StemH=30 /StemV=80 /Type\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("thin_") + (&c == cases ? "0" : "1");
    const std::string source =
        Source(file + ".pdf",
               MakePdf({
                   {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>"},
                   {4, Stream("", "BT /F1 12 Tf 10 20 Td (A) Tj ET")},
                   {5, "<< /Type /Font /Subtype /TrueType /BaseFont /ProbeNE /FirstChar 65 /LastChar 65 /Widths [600] "
                       "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
                   {6, std::string("<< /Type /FontDescriptor /FontName /ProbeNE /Flags 32 "
                                   "/FontBBox [-50 -250 1000 900] ") + c.descriptor + " >>"},
               }));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(import_fixture::PikepdfFacts(kWrittenMetrics, output), c.written);
    TearDown();
    SetUp();
  }
}

// /Flags is an integer word: a real counts its whole part, one beyond the
// 32-bit range is held at its edge, and a large integer keeps every bit.
TEST_F(ImportFontDescriptors, FlagsAreReadAsAnIntegerWord) {
  const struct {
    const char* flags;
    const char* written;
  } cases[] = {
      {"34.9", "34\n"},
      {"1.0e30", "2147483647\n"},
      {"-1.0e30", "-2147483647\n"},
      {"1073741856", "1073741856\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string file = "flags_" + std::to_string(&c - cases);
    const std::string source =
        Source(file + ".pdf",
               MakePdf({
                   {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>"},
                   {4, Stream("", "BT /F1 12 Tf 10 20 Td (A) Tj ET")},
                   {5, "<< /Type /Font /Subtype /TrueType /BaseFont /ProbeNE /FirstChar 65 /LastChar 65 /Widths [600] "
                       "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
                   {6, std::string("<< /Type /FontDescriptor /FontName /ProbeNE /Flags ") + c.flags +
                           " /FontBBox [-50 -250 1000 900] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
                           "/StemV 80 >>"},
               }));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "print(int(p.pages[0].Resources.Font.F1.FontDescriptor.Flags))\n",
                                           output),
              c.written);
    TearDown();
    SetUp();
  }
}

}  // namespace

}  // namespace import_font_descriptors_test
