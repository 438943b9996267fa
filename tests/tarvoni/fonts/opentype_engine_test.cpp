// OpenType-CFF and TrueType fonts through the engine's operations: chosen
// by name from a font folder, written into a document, and asked for glyph
// outlines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "font/drv_glyph_outline.h"
#include "tarvoni/api/cpdf.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace opentype_engine_test {

namespace {

using Tarvoni::CPDF;

// The fontformat part asks for the CFF build, since the AFM test finds the same family as Type 1
// programs too. The three folders serve twice in the tests, first for the check that the fonts are
// present and then as engine search paths.
const char* kURW = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
const char* kLibertine = test_fonts::FontFolder("Linux Libertine O:style=Regular");
const char* kDejaVu = test_fonts::FontFolder("DejaVu Sans:style=Book");

// True for a directory as well as a file, which matters here because the paths tested are font
// folders.
bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

using test_tools::RunTool;

// What the error callback saw last. Both fields are overwritten by each report, so last still
// being 0 at the end means that no nonzero code was the latest one reported.
struct Errors {
  std::int32_t last = 0;
  std::string message;
};

// The engine hands back the pointer given to SetOnErrorProc as const. Casting that away is allowed
// because each test registers a non-const Errors. The message is copied into a string, so it can
// be printed after the callback has returned.
std::int32_t Record(const void* data, std::int32_t code, const char* message, std::int32_t) {
  auto* e = static_cast<Errors*>(const_cast<void*>(data));
  e->last = code;
  e->message = message;
  return 0;
}

TEST(OpenTypeEngine, FontsChosenByNameWriteEmbeddedSubsets) {
  ASSERT_INSTALLED(Exists(kURW), "fonts-urw-base35");
  ASSERT_INSTALLED(Exists(kLibertine), "fonts-linuxlibertine");
  CPDF pdf;
  Errors errors;
  pdf.SetOnErrorProc(&errors, Record);
  // No file name is given, so the finished document is fetched from memory with GetBuffer once
  // CloseFile has succeeded.
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  // Only the OpenType list is searched, so a TrueType namesake cannot win.
  const std::int32_t order[4] = {Tarvoni::fbtOpenType, Tarvoni::fbtDisabled, Tarvoni::fbtDisabled,
                                 Tarvoni::fbtDisabled};
  pdf.SetFontSearchOrder(order);
  // Success is a positive result here, so 0 fails the test just as a negative code does.
  ASSERT_GT(pdf.AddFontSearchPathA(kURW, false), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(kLibertine, false), 0);
  ASSERT_EQ(pdf.Append(), 0);
  // The two SetFontA calls differ in their last argument, 2 here and 39 below, and the pdffonts
  // checks expect a different font kind from each: a simple Type 1C font and a CID Type 0C font.
  ASSERT_GE(pdf.SetFontA("Nimbus Sans", 0, 18, true, 2), 0) << errors.message;
  EXPECT_EQ(pdf.WriteTextA(50, 700, "Nimbus Sans through the engine"), 0);
  ASSERT_GE(pdf.SetFontA("Linux Libertine O", 0, 18, true, 39), 0) << errors.message;
  // U+0153 and U+0394 lie above 0xFF, so this text needs the wide call. WriteTextW gets no length,
  // and c_str() supplies the closing zero.
  const std::u16string wide = u"Libertine \u00C6\u00DF\u0153 \u0394";
  EXPECT_EQ(pdf.WriteTextW(50, 660, reinterpret_cast<const std::uint16_t*>(wide.c_str())), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << errors.message;
  std::uint32_t size = 0;
  const std::uint8_t* data = pdf.GetBuffer(&size);
  ASSERT_NE(data, nullptr);
  const std::string path = std::string(test_build::OutputRoot()) + "/opentype_engine.pdf";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the tools below open it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string fonts = RunTool("pdffonts '" + path + "'");
  // A subset font's name carries a tag and a plus sign in front. Searching from the plus accepts
  // whatever tag was made, yet fails if the font was embedded whole or not at all.
  EXPECT_NE(fonts.find("+NimbusSans-Regular"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+LinLibertineO"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID Type 0C"), std::string::npos) << fonts;
  const std::string text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
  EXPECT_NE(text.find("Nimbus Sans through the engine"), std::string::npos) << text;
  // The bytes are the UTF-8 form of the wide string above, U+00C6 giving C3 86 and U+0394 giving
  // CE 94. Finding them shows that the glyph codes in the page can be mapped back to Unicode.
  EXPECT_NE(text.find("Libertine \xC3\x86\xC3\x9F\xC5\x93 \xCE\x94"), std::string::npos) << text;
  EXPECT_EQ(errors.last, 0) << errors.message;
}

// Symbol fonts keep their own encoding: the program is embedded whatever
// was asked, and the document stays valid.
TEST(OpenTypeEngine, SymbolFontsAreEmbedded) {
  ASSERT_INSTALLED(Exists(kURW), "fonts-urw-base35");
  CPDF pdf;
  Errors errors;
  pdf.SetOnErrorProc(&errors, Record);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(kURW, false), 0);
  ASSERT_EQ(pdf.Append(), 0);
  // The fourth argument is false here and true in the other tests. The tagged names looked for
  // below must appear all the same. Both texts land on the same spot, which does no harm as their
  // look is not compared.
  for (const char* name : {"Standard Symbols PS", "D050000L"}) {
    ASSERT_GE(pdf.SetFontA(name, 0, 18, false, 2), 0) << name << ": " << errors.message;
    EXPECT_EQ(pdf.WriteTextA(50, 700, "abc 123"), 0) << name;
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << errors.message;
  std::uint32_t size = 0;
  const std::uint8_t* data = pdf.GetBuffer(&size);
  const std::string path = std::string(test_build::OutputRoot()) + "/opentype_symbols.pdf";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string fonts = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("+StandardSymbolsPS"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+D050000L"), std::string::npos) << fonts;
  // Drawing the page makes mutool load the embedded glyph programs, which the structural check by
  // qpdf does not do. The output is searched for "error" as well, so a problem that is only
  // printed also fails the test.
  const std::string render = RunTool("mutool draw -q -o /dev/null '" + path + "'", &status);
  EXPECT_EQ(status, 0) << render;
  EXPECT_EQ(render.find("error"), std::string::npos) << render;
}

// The points of one glyph in the engine's tagged form.
std::vector<Tarvoni::TGlyphOutlinePoint> Outline(CPDF& pdf, std::uint32_t glyph, Tarvoni::TGlyphOutline& record) {
  // The first call, with a null record, only asks for the number of points; the second fills a
  // buffer of that size. A negative count gives an empty buffer, and the OutlineCount check below
  // then fails, as 0 differs from the wrapped error code.
  const std::int32_t count = pdf.GetGlyphOutline(glyph, nullptr);
  std::vector<Tarvoni::TGlyphOutlinePoint> points(count > 0 ? static_cast<std::size_t>(count) : 0);
  record = Tarvoni::TGlyphOutline{};
  // The record borrows the vector's storage, so Outline may be read only while the returned vector
  // lives. AdvanceX is held in the record itself and stays usable after that.
  record.Outline = points.data();
  record.OutlineCount = static_cast<std::uint32_t>(points.size());
  EXPECT_EQ(pdf.GetGlyphOutline(glyph, &record), count);
  EXPECT_EQ(record.OutlineCount, static_cast<std::uint32_t>(count));
  return points;
}

TEST(OpenTypeEngine, GlyphOutlinesOfTheActiveFont) {
  ASSERT_INSTALLED(Exists(kURW), "fonts-urw-base35");
  ASSERT_INSTALLED(Exists(kDejaVu), "fonts-dejavu-core");
  CPDF pdf;
  Errors errors;
  pdf.SetOnErrorProc(&errors, Record);
  Tarvoni::TGlyphOutline record{};
  // No document or font exists yet, so asking for a glyph must give an error code.
  EXPECT_EQ(pdf.GetGlyphOutline(1, &record), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 101));
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(kURW, false), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(kDejaVu, false), 0);
  ASSERT_EQ(pdf.Append(), 0);

  // Nimbus Sans "A": a move and seven lines, then the counter (a move and
  // two lines), as fontTools draws it
  // (474,219 first), in 1/64 units of the em times 4 with the kind below.
  ASSERT_GE(pdf.SetFontA("Nimbus Sans", 0, 12, true, 2), 0);
  const std::int32_t a = pdf.GetGlyphIndex('A');
  // Glyph 0 is the missing-glyph shape by convention, so a mapped letter must lie above it.
  ASSERT_GT(a, 0);
  std::vector<Tarvoni::TGlyphOutlinePoint> points = Outline(pdf, static_cast<std::uint32_t>(a), record);
  ASSERT_EQ(points.size(), 11u);
  // The factor 4 leaves the two low bits free for the kind. The first x is 474 * 256 = 121344,
  // plus 1 for a move; the second is 549 * 256 = 140544, plus 2 for a line.
  EXPECT_EQ(points[0].x, 474 * 64 * 4 | 1);
  EXPECT_EQ(points[0].y, 219 * 64 * 4);
  EXPECT_EQ(points[1].x, 549 * 64 * 4 | 2);
  EXPECT_EQ(record.AdvanceX, 667.0f);
  // Curves of a CFF glyph carry the cubic mark in y.
  points = Outline(pdf, static_cast<std::uint32_t>(pdf.GetGlyphIndex('O')), record);
  std::size_t cubic = 0;
  // Each cubic segment adds two control points and an end point, all marked, so the total must
  // divide by three.
  for (const auto& p : points) cubic += (p.y & 3) == 1 ? 1 : 0;
  EXPECT_GT(cubic, 0u);
  EXPECT_EQ(cubic % 3, 0u);

  // A composite TrueType glyph: base and accent together.
  ASSERT_GE(pdf.SetFontA("DejaVu Sans", 0, 12, true, 2), 0);
  // The vectors are temporaries and only their sizes are kept. The record is filled again for the
  // accented letter, so the advance checked below belongs to that one.
  const std::int32_t plain = static_cast<std::int32_t>(Outline(pdf, static_cast<std::uint32_t>(pdf.GetGlyphIndex('A')), record).size());
  const std::int32_t accented = static_cast<std::int32_t>(Outline(pdf, static_cast<std::uint32_t>(pdf.GetGlyphIndex(0xC1)), record).size());
  EXPECT_GT(accented, plain);
  // 1401 * 1000 / 2048 is about 684.08, so the exact comparison expects a whole number of
  // thousandths.
  EXPECT_EQ(record.AdvanceX, 684.0f);  // 1401 of 2048 units

  // Bad indexes are reported.
  EXPECT_EQ(pdf.GetGlyphOutline(65536, nullptr), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115));
  // 60000 fits in 16 bits, unlike 65536 above, but DejaVu Sans has no such glyph, so a different
  // error is expected.
  EXPECT_EQ(pdf.GetGlyphOutline(60000, nullptr), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 486));
  EXPECT_NE(errors.message.find("GetGlyphOutline"), std::string::npos);
}

} // namespace

}  // namespace opentype_engine_test
