// The log entries of imported fonts whose embedded Type 1, CFF or OpenType
// programs are read for rendering: each names the font class that reads
// the program and its place, and a composite font whose OpenType-labelled
// stream holds a bare CFF program is drawn from it with a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "font_files.h"
#include "imported_render.h"
#include "run_tool.h"
#include "test_requirements.h"

namespace embedded_program_log_test {

struct Entry {
  std::string message, source;
  std::int32_t line;
};

// Imports page 1 of a file, renders it and returns its log entries.
std::vector<Entry> RenderAndLog(const std::string& file, const std::string& tag) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  std::vector<Entry> entries;
  for (std::int32_t i = 0; i < Tarvoni::GetErrLogMessageCount(pdf); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (Tarvoni::GetErrLogMessage(pdf, i, &record) < 0 || !record.Message) continue;
    entries.push_back({record.Message, record.SrcFile ? record.SrcFile : "", record.SrcLine});
  }
  Tarvoni::DeletePDF(pdf);
  return entries;
}

TEST(EmbeddedProgramLog, ProgramsReadForRenderingNameTheirFontClass) {
  const char* otfPath = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
  const std::string cffPath = engineobj_test::TmpPath("nimbus_sans.cff");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; open('" + cffPath +
                      "', 'wb').write(TTFont('" + otfPath + "').reader['CFF '])\"");
  const std::string cff = engineobj_test::ReadFile(cffPath);
  ASSERT_INSTALLED(cff.size() > 1000 && cff[0] == 1, "python3-fonttools");
  const std::string junk(300, '\x07');
  const std::string simple = "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Sample /FirstChar 65 /LastChar 66 "
                             "/Widths [600 600] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>";
  const std::string composite = "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sample /Encoding /Identity-H "
                                "/DescendantFonts [8 0 R] >>";
  const std::string descendant = "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+Sample /CIDSystemInfo "
                                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R "
                                 "/DW 600 >>";
  const std::string type1 = "%!PS-AdobeFont-1.0: Sample\n" + junk;
  const std::string type1Lengths = "/Length1 " + std::to_string(type1.size()) + " /Length2 0 /Length3 0";
  const struct {
    const char* what;
    std::string font, fileKey, fileDict, program, message, source;
    std::int32_t line;
  } kCases[] = {
      {"simple, damaged Type 1 program", simple, "/FontFile", type1Lengths, type1,
       "Error loading embedded Type1 font!", "source/tarvoni/pdf_type1", 1140},
      {"simple, damaged OpenType program", simple, "/FontFile3", "/Subtype /OpenType", "OTTO" + junk,
       "Error loading embedded OpenType font!", "source/tarvoni/pdf_opentype", 1173},
      {"composite, damaged OpenType program", composite, "/FontFile3", "/Subtype /OpenType", "OTTO" + junk,
       "Error loading embedded OpenType font!", "source/tarvoni/pdf_opentype", 1446},
      {"composite, bare CFF program labelled OpenType", composite, "/FontFile3", "/Subtype /OpenType", cff,
       "Invalid font subtype! Expected an OpenType font!", "source/tarvoni/pdf_opentype", 1469},
      {"composite, damaged bare CFF program labelled OpenType", composite, "/FontFile3", "/Subtype /OpenType",
       "\x01\x00\x04\x04" + junk, "Error loading embedded CFF font!", "source/tarvoni/pdf_opentype", 1473},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tag = "embedded_program_log_" + std::to_string(++number);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    const bool cid = c.font == composite;
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile(
                  cid ? "BT /F1 40 Tf 10 120 Td <00240025> Tj ET" : "BT /F1 40 Tf 10 120 Td (AB) Tj ET",
                  "/Font << /F1 5 0 R >>",
                  {{5, c.font},
                   {6, "<< /Type /FontDescriptor /FontName /ABCDEF+Sample /Flags 32 /FontBBox [0 -200 1000 900] "
                       "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 " +
                           c.fileKey + " 7 0 R >>"},
                   {7, imported_render::Stream(c.fileDict, c.program)},
                   {8, descendant}}));
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
    const std::vector<Entry> entries = RenderAndLog(file, tag);
    // The load is logged once, first. The search for a font to draw a
    // damaged program's text with looks at host fonts only: it makes no
    // font for new text from the imported one (whose log entries name
    // the editing side).
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, c.message);
    EXPECT_EQ(entries[0].source, c.source);
    EXPECT_EQ(entries[0].line, c.line);
    std::size_t times = 0;
    for (const Entry& e : entries) {
      times += e.line == c.line && e.source == c.source && e.message == c.message;
      EXPECT_EQ(e.source.find("source/tarvoni/fonts/pdf_imported_font"), std::string::npos) << e.message;
    }
    EXPECT_EQ(times, 1u);
  }
}

// A CID font whose stream says OpenType draws with its program only: a
// program of 9 bytes or fewer is not read (nothing is logged), one that
// fails to load is logged, and neither is drawn with another font.
TEST(EmbeddedProgramLog, OpenTypeCIDFontsDrawWithTheirProgramOnly) {
  const std::string junk(300, '\x07');
  const struct {
    const char* what;
    std::string program;
    std::int32_t line;  // of the logged failure, 0: none
  } kCases[] = {
      {"9 bytes", std::string("OTTO") + std::string(5, '\0'), 0},
      {"damaged OpenType program", "OTTO" + junk, 1446},
      {"damaged TrueType program", std::string("\0\1\0\0", 4) + junk, 1459},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tag = "opentype_cid_program_" + std::to_string(++number);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(
        file,
        imported_render::OnePageFile(
            "BT /F1 60 Tf 10 80 Td <00240025> Tj ET", "/Font << /F1 5 0 R >>",
            {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Helvetica /Encoding /Identity-H "
                 "/DescendantFonts [8 0 R] >>"},
             {6, "<< /Type /FontDescriptor /FontName /ABCDEF+Helvetica /Flags 32 /FontBBox [0 -200 1000 900] "
                 "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>"},
             {7, imported_render::Stream("/Subtype /OpenType", c.program)},
             {8, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+Helvetica /CIDSystemInfo "
                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 600 >>"}}));
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
    std::string log;
    std::vector<int> lines;
    const render_compare::Picture page = imported_render::RenderImported(file, tag, 72, &log, &lines);
    ASSERT_FALSE(page.data.empty());
    std::size_t dark = 0;
    for (unsigned char v : page.data) dark += v < 128;
    EXPECT_EQ(dark, 0u);
    EXPECT_EQ(log.find("Error loading") != std::string::npos, c.line != 0) << log;
    if (c.line) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << log;
    }
  }
}

}  // namespace embedded_program_log_test
