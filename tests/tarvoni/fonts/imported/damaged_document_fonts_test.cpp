// Damaged fonts on pages imported into a document: truncated programs,
// missing widths, bad /Differences, a CIDToGIDMap of odd length and an
// embedded CMap that uses itself. The import logs what it could not use,
// the page renders and the written file passes qpdf --check with its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imported_font_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "font_files.h"

namespace damaged_document_fonts_test {

using impfont_test::BuildPdf;
using impfont_test::Stream;

namespace {

// A page that shows "AB" in /F1 (object 4); more objects from 6 on.
std::string TextPage(const std::string& font, const std::vector<std::string>& more = {}) {
  // Object numbers follow from the position in this list, starting at 1, so the order must not
  // change. The page shows its text twice because the fonts differ in code length: <0041 0042>
  // holds two codes for an Identity-H font, while (AB) holds two for a simple font.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      font,
      Stream("", "BT /F1 24 Tf 20 40 Td <0041 0042> Tj (AB) Tj ET"),
  };
  bodies.insert(bodies.end(), more.begin(), more.end());
  return BuildPdf(bodies);
}

// The first bytes of a packaged font: a program cut short.
std::string Truncated(const std::string& path, std::size_t keep) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // An unopened file gives an empty string, which the test asserts against before it builds any
  // case.
  if (!f) return std::string();
  std::string data(keep, '\0');
  // The buffer shrinks to the count really read, so a file shorter than keep is returned whole,
  // without padding zeros.
  data.resize(std::fread(&data[0], 1, keep, f));
  std::fclose(f);
  return data;
}

// The engine's log, one message a line.
std::string LogText(Tarvoni::IPDF* pdf) {
  std::string text;
  for (std::int32_t i = 0; i < Tarvoni::GetErrLogMessageCount(pdf); ++i) {
    Tarvoni::TErrLogRecord record{};
    // The record tells the engine its size before the call, and a fresh, zeroed one is used for
    // each message.
    record.StructSize = sizeof(record);
    if (Tarvoni::GetErrLogMessage(pdf, i, &record) >= 0 && record.Message) text += std::string(record.Message) + "\n";
  }
  return text;
}

struct DamagedFont {
  const char* what;
  std::string pdf;
  const char* logged;  // part of the log entry; null: none expected
};

} // namespace

TEST(DamagedDocumentFonts, ImportRenderAndWriteWithoutACrash) {
  const std::string ttf = Truncated(test_fonts::FontFile("DejaVu Sans:style=Book"), 3000);
  const std::string t1 = Truncated(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"), 5000);
  ASSERT_FALSE(ttf.empty());
  ASSERT_FALSE(t1.empty());
  // Left without its closing ">>" so that each case can add its font file key, or none, and close
  // the dictionary itself.
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /Damaged /Flags 32 /FontBBox [0 -200 1000 900] "
                                 "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 ";
  // The strings passed after the font become objects 6, 7 and so on, and the references inside
  // each case rely on that order. The Type 1 case declares a /Length2 of 90000 although at most
  // 5000 bytes are there. In the /Differences case, 300 lies beyond the one-byte codes and (x) is
  // neither number nor name. The five bytes of the CIDToGIDMap make two entries, CID 0 to glyph 1
  // and CID 1 to glyph 2, with one byte left over. The CMap names itself both through /UseCMap and
  // through usecmap in its program.
  const std::vector<DamagedFont> cases = {
      {"truncated TrueType program",
       TextPage("<< /Type /Font /Subtype /TrueType /BaseFont /Damaged /FirstChar 65 /LastChar 66 /Widths [600 600] "
                "/FontDescriptor 6 0 R >>",
                {descriptor + "/FontFile2 7 0 R >>", Stream("/Length1 " + std::to_string(ttf.size()), ttf)}),
       nullptr},
      {"truncated Type 1 program",
       TextPage("<< /Type /Font /Subtype /Type1 /BaseFont /Damaged /FirstChar 65 /LastChar 66 /Widths [600 600] "
                "/FontDescriptor 6 0 R >>",
                {descriptor + "/FontFile 7 0 R >>", Stream("/Length1 4000 /Length2 90000 /Length3 0", t1)}),
       nullptr},
      {"CFF program of four bytes",
       TextPage("<< /Type /Font /Subtype /Type1 /BaseFont /Damaged /FirstChar 65 /LastChar 66 /Widths [600 600] "
                "/FontDescriptor 6 0 R >>",
                {descriptor + "/FontFile3 7 0 R >>", Stream("/Subtype /Type1C", std::string("\x01\x00\x04\x04", 4))}),
       nullptr},
      {"missing widths",
       TextPage("<< /Type /Font /Subtype /TrueType /BaseFont /Damaged /FontDescriptor 6 0 R >>",
                {descriptor + "/FontFile2 7 0 R >>", Stream("", ttf)}),
       "/Widths"},
      {"bad /Differences",
       TextPage("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [/A 300 /B (x) 65 12 /C] >> >>"),
       "Differences array contains errors!"},
      {"CIDToGIDMap of odd length and a program of zeros",
       TextPage("<< /Type /Font /Subtype /Type0 /BaseFont /Damaged /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
                {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Damaged /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /W [0 [500 500 500]] /CIDToGIDMap 8 0 R >>",
                 descriptor + "/FontFile2 9 0 R >>", Stream("", std::string("\x00\x01\x00\x02\x00", 5)),
                 Stream("", std::string(64, '\0'))}),
       nullptr},
      {"embedded CMap that uses itself",
       TextPage("<< /Type /Font /Subtype /Type0 /BaseFont /Damaged /Encoding 6 0 R /DescendantFonts [7 0 R] >>",
                {Stream("/Type /CMap /CMapName /Loop /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                        "/Supplement 0 >> /UseCMap 6 0 R",
                        "/CIDInit /ProcSet findresource begin 12 dict begin /Loop usecmap begincmap /CMapName /Loop def "
                        "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 0 "
                        "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end"),
                 "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Damaged /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>",
                 descriptor + ">>"}),
       "uses itself"},
  };
  // Each case gets its own engine instance, so its log holds no messages of an earlier case.
  for (const DamagedFont& c : cases) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    // The distance from the first element is the index of the case, which gives each case its own
    // output file.
    const std::string out = engineobj_test::TmpPath(std::string("damaged_fonts_") + std::to_string(&c - &cases[0]) + ".pdf");
    // Created without a file name; the output file is named only after importing and rendering, by
    // OpenOutputFileA.
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1) << c.what;
    // The PDF is handed over as a memory buffer that belongs to cases, which outlives the engine
    // instance. Failures here end the test, since the steps below need an open import file.
    ASSERT_GE(Tarvoni::OpenImportBuffer(pdf, c.pdf.data(), static_cast<std::uint32_t>(c.pdf.size()), 0, nullptr), 0)
        << c.what;
    // EXPECT rather than ASSERT, so that a failed import still goes through rendering and writing.
    EXPECT_EQ(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 1) << c.what;
    // Drawing starts a new output, which clears the log: it is read first.
    const std::string log = LogText(pdf);
    EXPECT_GE(Tarvoni::RenderPageToImage(pdf, 1, nullptr, 36, 0, 0, 0, 2, 0, 2), 0) << c.what;
    if (c.logged) {
      // Looks for a part of the message anywhere in the log, and prints the whole log if it is
      // missing.
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
    }
    ASSERT_EQ(Tarvoni::OpenOutputFileA(pdf, out.c_str()), 1) << c.what;
    // The file has to be closed before it can be checked: a PDF's cross-reference data can only be
    // completed once its objects are written.
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << c.what << ": " << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    std::string report;
    // Runs on the finished file after the engine instance is gone; the tool's report appears only
    // on failure.
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.what << "\n" << report;
  }
}

} // namespace damaged_document_fonts_test
