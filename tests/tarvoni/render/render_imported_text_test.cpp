// Text of imported corpus pages, drawn from the imported fonts' embedded
// programs (TrueType, Type 1, CFF and CID-keyed ones) and the glyph
// procedures of Type 3 fonts, and fonts without program through installed
// substitutes, against mutool's drawing of the source page.
// The glyphs must be where mutool puts them: the page agrees with mutool's
// far better than a page without its text would.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "render_compare.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"
#include "font_files.h"

namespace render_imported_text_test {

struct TextPage {
  const char* file;
  const char* program;  // what the page's font embeds
  double minPSNR;
  bool poppler = false;  // compared with pdftoppm's drawing instead of mutool's
};

// PSNR of a white picture of the same size against mutool's drawing: what a
// page scores whose text is not drawn at all (the pages are text on white).
double BlankPSNR(const rendered_page::Raster& theirs) {
  render_compare::Picture white;
  white.width = theirs.width;
  white.height = theirs.height;
  white.channels = 3;
  white.data.assign(std::size_t(theirs.width) * theirs.height * 3, 255);
  return render_compare::PSNR(white, theirs);
}

// The engine's log, one message a line, for failure reports.
std::string LogText(Tarvoni::IPDF* pdf) {
  std::string text;
  for (std::int32_t i = 0; i < Tarvoni::GetErrLogMessageCount(pdf); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (Tarvoni::GetErrLogMessage(pdf, i, &record) >= 0 && record.Message) text += std::string("\n  ") + record.Message;
  }
  return text;
}

// Imports the first page of a file into a new document, renders it at
// 72 dpi and compares it with mutool's (or pdftoppm's) drawing of the source.
void CheckImportedPage(const std::string& source, const char* program, double minPSNR, bool poppler = false) {
  const int dpi = 72;
  const std::string name = source.substr(source.rfind('/') + 1);
  const std::string tag = "imported_text_" + name;
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetMaxErrLogMsgCount(pdf, 1000);
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << name;
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0) << name;
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1)
      << name << ": " << Tarvoni::GetErrorMessage(pdf);
  const std::string log = LogText(pdf);
  Tarvoni::DeletePDF(pdf);
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  const rendered_page::Raster theirs =
      poppler ? render_compare::PopplerPage(source, 1, dpi) : render_compare::MutoolPage(source, 1, dpi);
  const double psnr = render_compare::PSNR(ours, theirs);
  const double blank = BlankPSNR(theirs);
  std::printf("%-45s %-16s PSNR %6.2f dB (without text %6.2f dB)\n", name.c_str(), program, psnr, blank);
  EXPECT_GE(psnr, minPSNR) << name << log;
  EXPECT_GE(psnr, blank + 2.0) << name << ": the glyphs are not drawn where mutool draws them" << log;
}

TEST(RenderImportedText, EmbeddedProgramsDrawTheirGlyphs) {
  const TextPage pages[] = {
      // Layers shown by visibility expressions: mutool leaves /VE out and
      // draws every layer, poppler evaluates it as the engine does.
      {"pdfjs-visibility_expressions.pdf", "TrueType subset", 30, true},
      {"pdfjs-noembed-identity.pdf", "CFF", 35},
      {"pdfminer-issue-886-xref-stream-widths.pdf", "CID TrueType", 40},
      {"qpdf-minimal-signed-restricted.pdf", "CID TrueType", 35},
      {"pdfminer-matplotlib.pdf", "Type 3", 30},
      {"pdfjs-simpletype3font.pdf", "Type 3", 50},
      // Without program: drawn with the installed URW substitute.
      {"qpdf-good1.pdf", "none (Helvetica)", 40},
      {"pdfium-bookmarks.pdf", "none (Arial)", 40},
  };
  for (const TextPage& page : pages) {
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + page.file;
    NEED_CORPUS(std::ifstream(source).good());
    CheckImportedPage(source, page.program, page.minPSNR, page.poppler);
  }
}

// Type 1 and OpenType-CFF programs of fonts-urw-base35, embedded by the
// engine as simple and as CID-keyed fonts, then imported from that file.
TEST(RenderImportedText, EngineEmbeddedType1AndOpenTypeFonts) {
  const std::string written = engineobj_test::TmpPath("imported_text_urw.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, written.c_str()), 1);
  const char* type1 = test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1");
  ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, type1, false), 0);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 400), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 200), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  // Type 1 programs first: the OpenType folder is searched only after.
  constexpr std::int32_t cp1252 = 2, cpUnicode = 39;
  struct Line {
    const char* family;
    std::int32_t codePage;
    double y;
  } lines[] = {{"Nimbus Roman", cp1252, 150}, {"Nimbus Sans", cp1252, 100}, {"C059", cpUnicode, 50}};
  for (const Line& line : lines) {
    if (line.codePage == cpUnicode) {
      const char* openType = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
      ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, openType, false), 0);
    }
    ASSERT_GE(Tarvoni::SetFontA(pdf, line.family, 0, 24, true, line.codePage), 0)
        << line.family << ": " << Tarvoni::GetErrorMessage(pdf);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, line.y, "Imported glyphs 0123"), 1);
  }
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  const std::string fonts = test_tools::RunTool("pdffonts '" + written + "'");
  EXPECT_NE(fonts.find("Type 1 "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID Type 0C"), std::string::npos) << fonts;
  CheckImportedPage(written, "URW", 30);
}

} // namespace render_imported_text_test
