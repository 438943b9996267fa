// The log entries of imported TrueType fonts whose embedded programs are
// read for rendering: a program that cannot be read is named by the kind
// the font dictionary gives, and a composite font whose /FontFile2 holds
// OpenType data is drawn from it with a warning.
#include <gtest/gtest.h>

#include <string>

#include "font_files.h"
#include "imported_render.h"
#include "run_tool.h"

namespace embedded_truetype_log_test {

// Each case builds a one-page PDF around one font program, renders the page through the engine and
// checks what was logged. The table in the test pairs a font dictionary, a descriptor key and
// program bytes with the expected message and source line. RenderAndLog does the import and the
// rendering, then hands back the matching entries as Entry values, which own their text. The order
// matters: the log is read after rendering and before the document is deleted.
struct Entry {
  std::string message, source;
  std::int32_t line;
};

// Imports page 1 of a file, renders it and returns the log entries made
// under the TrueType font classes' own source name.
std::vector<Entry> RenderAndLog(const std::string& file, const std::string& tag) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  // The checks here are EXPECT because ASSERT needs a function returning void; after a failed step
  // the helper still runs on and deletes the document.
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  std::vector<Entry> entries;
  for (std::int32_t i = 0; i < Tarvoni::GetErrLogMessageCount(pdf); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    // Entries without a source are skipped before the comparison below, since a std::string must
    // not be built from a null pointer.
    if (Tarvoni::GetErrLogMessage(pdf, i, &record) < 0 || !record.Message || !record.SrcFile) continue;
    if (std::string(record.SrcFile) == "source/tarvoni/pdf_truetype")
      entries.push_back({record.Message, record.SrcFile, record.SrcLine});
  }
  Tarvoni::DeletePDF(pdf);
  return entries;
}

TEST(EmbeddedTrueTypeLog, ProgramsReadForRenderingAreLoggedByTheirKind) {
  const std::string otf = engineobj_test::ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF"));
  // Two cases depend on this tag: one embeds the font unchanged, the other swaps the first four
  // bytes for "typ1". An empty read fails here, before substr(4) could throw.
  ASSERT_EQ(otf.compare(0, 4, "OTTO"), 0);
  const std::string junk(300, '\x07');
  const std::string simple = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sample /FirstChar 65 /LastChar 66 "
                             "/Widths [600 600] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>";
  const std::string composite = "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sample /Encoding /Identity-H "
                                "/DescendantFonts [8 0 R] >>";
  const std::string descendant = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sample /CIDSystemInfo "
                                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R "
                                 "/CIDToGIDMap /Identity /DW 600 >>";
  // The line values are those the engine reports, so moving code in that source changes them. The
  // "\0\1\0\0" tags are given a length of 4 because a plain literal would end at its first zero
  // byte.
  const struct {
    const char* what;
    std::string font, fileKey, fileDict, program, message;
    std::int32_t line;
  } kCases[] = {
      {"simple, damaged /FontFile2", simple, "/FontFile2", "", std::string("\0\1\0\0", 4) + junk,
       "Error loading embedded TrueType font!", 1358},
      {"simple, damaged OpenType program", simple, "/FontFile3", "/Subtype /OpenType", "OTTO" + junk,
       "Error loading embedded OpenType font!", 1343},
      {"composite, damaged /FontFile2", composite, "/FontFile2", "", std::string("\0\1\0\0", 4) + junk,
       "Error loading embedded font!", 1537},
      {"composite, damaged OpenType data in /FontFile2", composite, "/FontFile2", "", "OTTO" + junk,
       "Error loading embedded font!", 1524},
      {"composite, OpenType program in /FontFile2", composite, "/FontFile2", "", otf,
       "Embedded CID font contains an OpenType font but specifies TrueType!", 1520},
      {"composite, typ1 program in /FontFile2", composite, "/FontFile2", "", "typ1" + otf.substr(4),
       "Embedded CID font contains an OpenType font but specifies TrueType!", 1520},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tag = "embedded_truetype_log_" + std::to_string(++number);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    // Simple fonts show (AB), codes 65 and 66, which is the /FirstChar to /LastChar range. Under
    // Identity-H the composite string is read as two-byte codes, so <00240025> gives CIDs 36 and
    // 37.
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
    // A sound file structure ties the logged entry to the font program and not to a malformed PDF.
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
    const std::vector<Entry> entries = RenderAndLog(file, tag);
    // One entry is expected although two characters are drawn; the assertion also guards the
    // indexing below.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, c.message);
    EXPECT_EQ(entries[0].line, c.line);
  }
}

}  // namespace embedded_truetype_log_test
