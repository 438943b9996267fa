// New text written with a font of an imported page: the font is asked for
// by its name and writes with the imported program. Simple TrueType fonts,
// Type 0 fonts with a TrueType descendant and Identity-H codes, fonts with
// CFF programs (Type1C, CIDFontType0C, OpenType) and Type 1 fonts take the
// new text into themselves (one font for the imported page and the new
// text); a font whose program or text cannot serve that way writes a new
// embedded subset with a ToUnicode map. Poppler reads, lists and draws
// both. A font whose program cannot serve at all is logged and another
// font takes the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "imported_font_test_util.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"
#include "font_files.h"

namespace new_text_imported_font_test {

using namespace Tarvoni;

namespace {

constexpr std::int32_t cp1252 = 2, cpUnicode = 39;

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

struct FontRow {
  std::string name, type;
  bool embedded = false, subset = false, unicode = false;
  std::string line;  // as pdffonts prints it
};

std::vector<FontRow> PdfFonts(const std::string& path) {
  std::istringstream in(test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)"));
  std::vector<FontRow> rows;
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    const std::size_t k = w.size();
    rows.push_back({w[0], w[1], w[k - 5] == "yes", w[k - 4] == "yes", w[k - 3] == "yes", line});
  }
  return rows;
}

// Dark pixels of the page drawn by poppler inside a band (PDF units, y up).
int DarkPixels(const std::string& pdf, int page, double x0, double y0, double x1, double y1) {
  const std::string stem = pdf + ".band";
  test_tools::RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" +
                      pdf + "' '" + stem + "'");
  const rendered_page::Raster r = rendered_page::ReadPPM(stem + ".ppm");
  int dark = 0;
  for (double y = y0; y < y1; ++y)
    for (double x = x0; x < x1; ++x) {
      const rendered_page::Rgb c = r.At(x, y);
      if (c.r >= 0 && c.r < 128 && c.g < 128 && c.b < 128) ++dark;
    }
  return dark;
}

// The first page of two files reads and draws the same in poppler. With
// `text` given, the page of `got` reads that instead (the written font
// gives characters the source did not).
void ExpectSameFirstPage(const std::string& want, const std::string& got, const std::string& label,
                         const char* text = nullptr) {
  const auto firstPageText = [](const std::string& pdf) {
    return test_tools::RunTool("(pdftotext -f 1 -l 1 -enc UTF-8 '" + pdf + "' - 2>/dev/null)");
  };
  if (text) {
    EXPECT_NE(firstPageText(got).find(text), std::string::npos) << label;
  } else {
    EXPECT_EQ(firstPageText(got), firstPageText(want)) << label;
  }
  const auto firstPage = [](const std::string& pdf) {
    test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + pdf + ".first'");
    return rendered_page::ReadPPM(pdf + ".first.ppm");
  };
  const rendered_page::Raster was = firstPage(want), now = firstPage(got);
  ASSERT_FALSE(was.data.empty()) << label;
  EXPECT_EQ(rendered_page::DifferentPixels(was, now, 8), 0) << label;
}

struct Case {
  const char* file;
  const char* font;  // the name new text asks for
  std::int32_t codePage;
  const char* text;  // characters the imported subset holds
  bool merged;       // the new text goes into the imported font
};

// Imports the first page, then writes the text on a second page with the
// imported font (with no text, only the page is imported); the written
// file's path.
std::string WriteWithImportedFont(const Case& c, std::int32_t& setFont, const std::string& source = "",
                                  bool text = true) {
  const std::string out =
      engineobj_test::TmpPath(std::string("new_text_") + c.font + (text ? "" : "_import_only") + ".pdf");
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
  EXPECT_EQ(OpenImportFileA(pdf, (source.empty() ? CorpusPath(c.file) : source).c_str(), 0, nullptr), 0);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  // The text goes on an A4 page, not one of the imported page's format.
  EXPECT_EQ(pdf->SetPageFormat(1), 0);  // pfDIN_A4
  EXPECT_EQ(Append(pdf), 1);
  if (text) {
    setFont = SetFontA(pdf, c.font, 0, 24, true, c.codePage);
    if (setFont >= 0) {
      EXPECT_EQ(WriteTextA(pdf, 50, 500, c.text), 1);
    }
  }
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  return out;
}

} // namespace

// Simple and CID TrueType subsets and a whole embedded CID TrueType font
// take new text that poppler extracts, lists as one embedded subset with a
// ToUnicode map and draws.
TEST(NewTextWithImportedFont, WritesWithTheImportedProgram) {
  const Case cases[] = {
      {"pdfjs-visibility_expressions.pdf", "FranklinGothic-Heavy", cp1252, "not B and A", true},
      {"pdfjs-visibility_expressions.pdf", "FranklinGothic-Heavy", cpUnicode, "A and B", true},
      {"pdfminer-issue-886-xref-stream-widths.pdf", "Liberation-Serif", cp1252, "Hole", true},
      {"pdfminer-issue-886-xref-stream-widths.pdf", "Liberation-Serif", cpUnicode, "Hello", true},
      {"pdfium-annotation_ink_multiple.pdf", "ArialMT", cp1252, "Tank in a shoe", true},
  };
  for (const Case& c : cases) {
    NEED_CORPUS(engineobj_test::FileExists(CorpusPath(c.file)));
    std::int32_t handle = -1;
    const std::string out = WriteWithImportedFont(c, handle);
    ASSERT_GE(handle, 0) << c.file;
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.file << "\n" << report;
    const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find(c.text), std::string::npos) << c.file << ": " << text;
    const std::vector<FontRow> source = PdfFonts(CorpusPath(c.file));
    const std::vector<FontRow> written = PdfFonts(out);
    // The text is drawn: ink in the band of the baseline at 500.
    EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 60) << c.file;
    if (c.merged) {
      // One font serves both pages: as many fonts as the source has, each
      // an embedded subset with a ToUnicode map; the imported page reads
      // and looks as when it is imported alone.
      ASSERT_EQ(written.size(), source.size()) << c.file;
      for (const FontRow& row : written) EXPECT_TRUE(row.embedded && row.subset && row.unicode) << row.name;
      std::int32_t none = 0;
      const std::string alone = WriteWithImportedFont(c, none, "", false);
      ExpectSameFirstPage(alone, out, c.file);
      continue;
    }
    // The imported page keeps its own font; the new text has one more, an
    // embedded subset (with a ToUnicode map for Unicode text).
    ASSERT_EQ(written.size(), source.size() + 1) << c.file;
    std::vector<FontRow> added;
    for (const FontRow& row : written) {
      bool old = false;
      for (const FontRow& had : source) old |= had.name == row.name;
      if (!old) added.push_back(row);
    }
    ASSERT_EQ(added.size(), 1u) << c.file;
    EXPECT_TRUE(added[0].embedded && added[0].subset) << c.file << ": " << added[0].name;
    EXPECT_TRUE(added[0].name.size() > 7 && added[0].name[6] == '+') << added[0].name;
    if (c.codePage == cpUnicode) {
      EXPECT_TRUE(added[0].unicode) << c.file;
    }
  }
}

// A simple TrueType font whose program holds more glyphs than its codes
// show: new text adds codes beyond /LastChar, their widths and their
// glyphs to the one font; the imported page keeps its look and text.
TEST(NewTextWithImportedFont, NewCodesAreMergedIntoTheImportedFont) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  const std::string source = engineobj_test::TmpPath("merge_source.pdf");
  // Codes 33 to 64 are not used by the page: width 0, as producers write.
  std::string unusedCodes;
  for (int code = 33; code < 65; ++code) unusedCodes += " 0";
  engineobj_test::WriteFile(
      source, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 32 /LastChar 70 "
                  "/Widths [278" + unusedCodes + " 667 667 722 722 667 611] /Encoding /WinAnsiEncoding "
                  "/FontDescriptor 6 0 R >>",
                  "ABCDEF FACADE",
                  {"<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 /FontBBox [-203 -303 1050 910] "
                   "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 688 /StemV 80 /FontFile2 7 0 R >>",
                   impfont_test::Stream("/Length1 " + std::to_string(program.size()), program)}));
  const Case c{"", "LiberationSans", cp1252, "Hello, Kemal: 42 (ok)", true};
  std::int32_t handle = -1;
  const std::string out = WriteWithImportedFont(c, handle, source);
  ASSERT_GE(handle, 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  const std::vector<FontRow> written = PdfFonts(out);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].embedded && written[0].subset && written[0].unicode) << written[0].name;
  const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(text.find(c.text), std::string::npos) << text;
  // The new codes carry their widths: the words spread over the line (21
  // characters of about half an em at 24 pt), drawn with ink.
  const std::string boxes = test_tools::RunTool("(pdftotext -bbox -f 2 -l 2 '" + out + "' - 2>/dev/null)");
  const auto number = [&boxes](const std::string& key, std::size_t from) {
    const std::size_t at = boxes.find(key + "=\"", from);
    return at == std::string::npos ? -1.0 : std::stod(boxes.substr(at + key.size() + 2));
  };
  const std::size_t first = boxes.find("<word"), last = boxes.rfind("<word");
  ASSERT_NE(first, std::string::npos) << boxes;
  const double lineWidth = number("xMax", last) - number("xMin", first);
  EXPECT_GT(lineWidth, 180.0) << boxes;
  EXPECT_LT(lineWidth, 320.0) << boxes;
  EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 200);
  std::int32_t none = 0;
  ExpectSameFirstPage(WriteWithImportedFont(c, none, source, false), out, "merge");
}

namespace {

// The glyph id and advance (1/1000 em) of each character of LiberationSans,
// read by fontTools.
std::vector<std::pair<int, int>> LiberationGlyphs(const std::string& characters) {
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; "
      "f = TTFont('" + std::string(test_fonts::FontFile("Liberation Sans:style=Regular")) + "'); c = "
      "f.getBestCmap(); "
      "print(' '.join('%d %d' % (f.getGlyphID(c[ord(x)]), round(f['hmtx'][c[ord(x)]][0] * 1000 / "
      "2048)) "
      "for x in '" +
      characters + "'))\""));
  std::vector<std::pair<int, int>> glyphs;
  for (int g = 0, w = 0; in >> g >> w;) glyphs.emplace_back(g, w);
  return glyphs;
}

std::string Hex4(int v) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04X", v & 0xFFFF);
  return text;
}

struct CIDSource {
  const char* label;
  std::vector<int> cids;  // the CID of each letter of kLetters; empty: the glyph ids
  bool withoutCmap;       // the program's cmap table is renamed away
  const char* text;       // new text
  const char* missing;    // characters of the new text the font cannot show
  bool ligature = false;  // F reads as "FI"
  int widerF = 0;         // /W gives F this much more than the program
  int twinF = 0;          // with a CIDToGIDMap: CID 300 shows F's glyph, with this width
  bool openTypeLabel = false;  // a /CIDFontType0 whose /FontFile3 says /OpenType
};

constexpr const char* kLetters = "FACDE ";

// A page showing "FACADE DECAF" in a Type 0 font (Identity-H) whose
// /CIDFontType2 descendant embeds LiberationSans whole, with a ToUnicode map.
std::string CIDFontPage(const CIDSource& c, const std::string& program) {
  const std::vector<std::pair<int, int>> glyphs = LiberationGlyphs(kLetters);
  EXPECT_EQ(glyphs.size(), 6u);
  std::map<char, int> cidOf;
  std::string widths, unicode, gidMap;
  for (std::size_t i = 0; i < glyphs.size() && i < 6; ++i) {
    const int cid = c.cids.empty() ? glyphs[i].first : c.cids[i];
    cidOf[kLetters[i]] = cid;
    const int extra = kLetters[i] == 'F' ? c.widerF : 0;
    widths += std::to_string(cid) + " [" + std::to_string(glyphs[i].second + extra) + "] ";
    unicode += "<" + Hex4(cid) + "> <" + Hex4(static_cast<unsigned char>(kLetters[i])) +
               (c.ligature && kLetters[i] == 'F' ? "0049" : "") + ">\n";
    if (!c.cids.empty()) {
      if (gidMap.size() < 2u * (cid + 1)) gidMap.resize(2u * (cid + 1), '\0');
      gidMap[2 * cid] = static_cast<char>(glyphs[i].first >> 8);
      gidMap[2 * cid + 1] = static_cast<char>(glyphs[i].first);
    }
  }
  std::size_t mapped = glyphs.size() < 6 ? glyphs.size() : 6;
  if (c.twinF && !c.cids.empty() && !glyphs.empty()) {
    constexpr int kTwin = 300;
    widths += std::to_string(kTwin) + " [" + std::to_string(c.twinF) + "] ";
    unicode += "<" + Hex4(kTwin) + "> <0046>\n";
    gidMap.resize(2u * (kTwin + 1), '\0');
    gidMap[2 * kTwin] = static_cast<char>(glyphs[0].first >> 8);
    gidMap[2 * kTwin + 1] = static_cast<char>(glyphs[0].first);
    ++mapped;
  }
  std::string shown;
  for (char ch : std::string("FACADE DECAF")) shown += Hex4(cidOf[ch]);
  std::string font = program;
  if (c.withoutCmap) {
    const std::size_t at = font.find("cmap");
    if (at != std::string::npos && at < 12 + 16 * 64) font[at + 3] = 'X';
  }
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry "
      "(Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + std::to_string(mapped) + " beginbfchar\n" +
      unicode + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+LiberationSans /Encoding /Identity-H "
      "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
      impfont_test::Stream("", "BT /F1 24 Tf 10 40 Td <" + shown + "> Tj ET"),
      "<< /Type /Font /Subtype " + std::string(c.openTypeLabel ? "/CIDFontType0" : "/CIDFontType2") +
          " /BaseFont /ABCDEF+LiberationSans /CIDSystemInfo << "
          "/Registry "
          "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /W [" +
          widths + "] /CIDToGIDMap " +
          (c.cids.empty() ? std::string("/Identity") : std::string("10 0 R")) + " >>",
      impfont_test::Stream("", toUnicode),
      "<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 /FontBBox [-203 -303 "
      "1050 910] "
      "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 688 /StemV 80 " +
          std::string(c.openTypeLabel ? "/FontFile3" : "/FontFile2") + " 9 0 R >>",
      impfont_test::Stream(c.openTypeLabel ? std::string("/Subtype /OpenType") : "/Length1 " + std::to_string(font.size()),
                           font),
  };
  if (!c.cids.empty()) bodies.push_back(impfont_test::Stream("", gidMap));
  return impfont_test::BuildPdf(bodies);
}

}  // namespace

// A Type 0 font with a TrueType descendant takes new text into itself: the
// imported CIDs keep their glyphs, widths and text, new characters add the
// program's glyphs (under CIDs no imported CID uses when the font maps CIDs
// to glyphs through a CIDToGIDMap), a program without cmap serves the
// characters its ToUnicode map names. One font in pdffonts; the imported
// page reads and looks as when imported alone.
TEST(NewTextWithImportedFont, NewGlyphsJoinAnImportedCIDFont) {
  const std::string program =
      engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0,
                   "python3-fonttools");
  // The CIDs of F and A are the glyph ids of H and e: new glyphs must not
  // take them.
  const CIDSource cases[] = {
      {"identity", {}, false, "Hello, Kemal", ""},
      {"CIDToGIDMap", {43, 72, 2, 4, 5, 6}, false, "Hello, FACADE", ""},
      {"no cmap", {}, true, "DECAF CAFE", ""},
      {"no cmap, new letters", {}, true, "FADE Hm", "Hm"},
      // A /CIDFontType0 whose OpenType-labelled stream holds the TrueType
      // program: written as the CIDFontType2 font it is.
      {"CIDFontType0 over TrueType data", {}, false, "Hello, Kemal", "", false, 0, 0, true},
  };
  for (const CIDSource& c : cases) {
    const std::string source =
        engineobj_test::TmpPath(std::string("cid_merge_source_") + c.label + ".pdf");
    engineobj_test::WriteFile(source, CIDFontPage(c, program));
    const Case write{"", "LiberationSans", cpUnicode, c.text, true};
    std::int32_t handle = -1;
    const std::string out = WriteWithImportedFont(write, handle, source);
    ASSERT_GE(handle, 0) << c.label;
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.label << "\n" << report;
    const std::vector<FontRow> written = PdfFonts(out);
    ASSERT_EQ(written.size(), 1u) << c.label;
    EXPECT_EQ(written[0].type, "CID") << c.label;
    EXPECT_TRUE(written[0].embedded && written[0].subset && written[0].unicode) << c.label;
    std::string expected = c.text;
    for (const char* m = c.missing; *m; ++m) expected.erase(expected.find(*m), 1);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    const std::string text =
        test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find(expected), std::string::npos) << c.label << ": " << text;
    EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 150) << c.label;
    std::int32_t none = 0;
    ExpectSameFirstPage(WriteWithImportedFont(write, none, source, false), out, c.label);
  }
}

// The widths /W gives the imported CIDs reach the merged program, so that
// its advances agree with /W for the imported text and new text alike
// (fontTools reads the program, pikepdf the font).
TEST(NewTextWithImportedFont, ImportedCIDWidthsReachTheMergedProgram) {
  const std::string program =
      engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  CIDSource wider{"wider F", {}, false, "FACE", ""};
  wider.widerF = 300;
  const std::string source = engineobj_test::TmpPath("cid_merge_source_wider.pdf");
  engineobj_test::WriteFile(source, CIDFontPage(wider, program));
  std::int32_t handle = -1;
  const std::string out = WriteWithImportedFont({"", "LiberationSans", cpUnicode, wider.text, true}, handle, source);
  ASSERT_GE(handle, 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  ASSERT_EQ(PdfFonts(out).size(), 1u);
  // "CID:width/advance" for every CID /W names.
  const std::string widths = test_tools::RunTool(
      "/usr/bin/python3 -c \"\nimport io, pikepdf\nfrom fontTools.ttLib import TTFont\n"
      "pdf = pikepdf.open('" + out + "')\n"
      "f = [o for o in pdf.objects if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == "
      "'/CIDFontType2'][0]\n"
      "t = TTFont(io.BytesIO(f.FontDescriptor.FontFile2.read_bytes()))\n"
      "order, scale = t.getGlyphOrder(), 1000.0 / t['head'].unitsPerEm\n"
      "m = f.get('/CIDToGIDMap')\n"
      "gid = (lambda c: int.from_bytes(bytes(m.read_bytes()[2 * c:2 * c + 2]), 'big')) "
      "if isinstance(m, pikepdf.Stream) else (lambda c: c)\n"
      "w, i = list(f.W), 0\n"
      "while i < len(w):\n"
      "  run = isinstance(w[i + 1], pikepdf.Array)\n"
      "  pairs = enumerate(w[i + 1]) if run else ((k, w[i + 2]) for k in range(int(w[i + 1]) - int(w[i]) + 1))\n"
      "  for k, v in pairs:\n"
      "    c = int(w[i]) + k\n"
      "    print('%d:%d/%d' % (c, int(v), round(t['hmtx'][order[gid(c)]][0] * scale)))\n"
      "  i += 2 if run else 3\n\"");
  const std::pair<int, int> f = LiberationGlyphs("F").at(0);
  const std::string wideF = std::to_string(f.second + 300);
  EXPECT_NE(widths.find(std::to_string(f.first) + ":" + wideF + "/" + wideF + "\n"), std::string::npos) << widths;
  std::istringstream rows(widths);
  for (std::string row; rows >> row;) {
    const std::size_t colon = row.find(':'), slash = row.find('/');
    EXPECT_LE(std::abs(std::stoi(row.substr(colon + 1)) - std::stoi(row.substr(slash + 1))), 1) << row;
  }
  const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(text.find("FACE"), std::string::npos) << text;
}

namespace {

// Imports the first page of `source` into `out`, then writes `text` on a
// second page with the font asked for by name (none: the second page stays
// empty). Returns the font handle
// (negative when the font could not be set; the log is then reported
// unless `fontMayFail`) and the engine's log, read before the file is
// closed.
struct TImportThenWrite {
  std::int32_t font = -1;
  std::vector<std::string> log;
  // "source:line" of each log record, in order.
  std::vector<std::string> places;
  bool Logged(const std::string& text) const {
    for (const std::string& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // How many lines are exactly the message.
  std::size_t Times(const std::string& message) const {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), message));
  }
  std::string Lines() const {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }
};
// With `utf16` the text (ASCII) is written as UTF-16 text.
TImportThenWrite ImportThenWrite(const std::string& source, const std::string& out, const char* font,
                                 std::int32_t codePage, const char* text, bool fontMayFail = false,
                                 bool utf16 = false) {
  TImportThenWrite result;
  IPDF* pdf = NewPDF();
  SetMaxErrLogMsgCount(pdf, 1000);
  EXPECT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
  EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  // The text goes on an A4 page, not one of the imported page's format.
  EXPECT_EQ(pdf->SetPageFormat(1), 0);  // pfDIN_A4
  EXPECT_EQ(Append(pdf), 1);
  // Without a font name only the page is imported.
  if (font) result.font = SetFontA(pdf, font, 0, 24, true, codePage);
  if (result.font >= 0) {
    if (utf16) {
      const std::vector<std::uint16_t> units(text, text + std::char_traits<char>::length(text) + 1);
      EXPECT_EQ(WriteTextW(pdf, 50, 500, units.data()), 1);
    } else {
      EXPECT_EQ(WriteTextA(pdf, 50, 500, text), 1);
    }
    // Warnings of the text (missing glyphs) are the last error.
    if (const char* message = GetErrorMessage(pdf)) result.log.push_back(message);
  }
  for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
    TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (GetErrLogMessage(pdf, i, &record) >= 0 && record.Message) {
      result.log.push_back(record.Message);
      result.places.push_back(std::string(record.SrcFile ? record.SrcFile : "") + ":" +
                              std::to_string(record.SrcLine));
    }
  }
  if (font && result.font < 0 && !fontMayFail)
    for (const std::string& line : result.log) ADD_FAILURE() << line;
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  return result;
}

} // namespace

// A CID font whose ToUnicode map gives a glyph two characters (a ligature)
// cannot keep that text in a merged font: the refusal is logged and the
// new text gets a font of its own, beside the imported one.
TEST(NewTextWithImportedFont, LigatureMappingsKeepTheImportedCIDFont) {
  const std::string program =
      engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0,
                   "python3-fonttools");
  const std::string source = engineobj_test::TmpPath("cid_ligature_source.pdf");
  engineobj_test::WriteFile(source, CIDFontPage({"ligature", {}, false, "", "", true}, program));
  const std::string out = engineobj_test::TmpPath("cid_ligature_out.pdf");
  const TImportThenWrite written = ImportThenWrite(source, out, "LiberationSans", cpUnicode, "Hello");
  ASSERT_GE(written.font, 0);
  EXPECT_TRUE(written.Logged("several characters"));
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  EXPECT_EQ(PdfFonts(out).size(), 2u);
  const std::string text =
      test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
}

namespace {

const char* const kNimbusSansOTF = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");

// A page showing "FACADE" in a simple /Type1 font whose /FontFile3 holds the
// bare CFF table of NimbusSans (name-keyed, /Subtype /Type1C), taken out of
// the OpenType font by fontTools, or the whole OpenType font (/OpenType).
std::string Type1CPage(bool wholeOpenType = false) {
  const std::string cffPath = engineobj_test::TmpPath("nimbus_sans.cff");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; open('" + cffPath +
                      "', 'wb').write(TTFont('" + kNimbusSansOTF + "').reader['CFF '])\"");
  const std::string program = engineobj_test::ReadFile(wholeOpenType ? std::string(kNimbusSansOTF) : cffPath);
  EXPECT_GT(program.size(), 1000u);
  const std::string source = engineobj_test::TmpPath(wholeOpenType ? "opentype_source.pdf" : "type1c_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 65 /LastChar 70 "
                  "/Widths [667 667 722 722 667 611] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
                  "FACADE",
                  {"<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 1000 "
                   "900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>",
                   impfont_test::Stream(wholeOpenType ? "/Subtype /OpenType" : "/Subtype /Type1C", program)}));
  return source;
}

// A page showing "FACADE DECAF" in NimbusSans as the engine writes it: for
// Unicode text a Type 0 font (Identity-H, ToUnicode) whose /CIDFontType0
// descendant embeds a CID-keyed CFF subset (/CIDFontType0C), for cp1252 a
// simple font with a Type1C subset. The subset also holds the glyphs of
// the second page's text when there is one.
std::string CIDFontType0CPage(std::int32_t codePage = cpUnicode, const char* secondPage = nullptr) {
  const std::string source = engineobj_test::TmpPath(std::string("engine_nimbus_source_") +
                                                     std::to_string(codePage) + (secondPage ? "_2" : "") + ".pdf");
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, source.c_str()), 1);
  const char* urw = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
  EXPECT_GT(AddFontSearchPathA(pdf, urw, false), 0);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(SetFontA(pdf, "Nimbus Sans", 0, 24, true, codePage), 0);
  EXPECT_EQ(WriteTextA(pdf, 50, 500, "FACADE DECAF"), 1);
  EXPECT_EQ(EndPage(pdf), 1);
  // Text of a later page puts more glyphs into the one subset.
  if (secondPage) {
    EXPECT_EQ(Append(pdf), 1);
    EXPECT_GE(SetFontA(pdf, "Nimbus Sans", 0, 24, true, codePage), 0);
    EXPECT_EQ(WriteTextA(pdf, 50, 500, secondPage), 1);
    EXPECT_EQ(EndPage(pdf), 1);
  }
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  return source;
}

// A page showing "FACADE" in a simple /Type1 font whose /FontFile embeds the
// whole NimbusSans Type 1 program under a subset-tagged name. With an own
// encoding the program's encoding is a custom one that names the letters
// A to F only and the font has no /Encoding (a symbolic font, as producers
// write subsets).
std::string Type1Page(bool ownEncoding = false) {
  const std::string program = impfont_test::NimbusType1Program(ownEncoding);
  const std::size_t eexec = program.find("eexec");
  EXPECT_NE(eexec, std::string::npos);
  const std::string source = engineobj_test::TmpPath(ownEncoding ? "type1_own_encoding_source.pdf"
                                                                 : "type1_source.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::PageWithFontAndText(
          "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 /LastChar 70 "
          "/Widths [667 0 722 722 667 611] " +
              std::string(ownEncoding ? "" : "/Encoding /WinAnsiEncoding ") + "/FontDescriptor 6 0 R >>",
          "FACADE",
          {"<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags " +
               std::string(ownEncoding ? "4" : "32") +
               " /FontBBox [-200 -300 1000 "
               "900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
           impfont_test::Stream("/Length1 " + std::to_string(eexec + 6) + " /Length2 " +
                                    std::to_string(program.size() - eexec - 6) + " /Length3 0",
                                program)}));
  return source;
}

// A page showing "FACADE DECAF" in a Type 0 font (Identity-H, ToUnicode)
// whose /CIDFontType0 descendant embeds the whole NimbusSans OpenType font
// (/FontFile3 /OpenType, or the subtype given): its CFF program is
// name-keyed, so the CIDs are glyph numbers, read by fontTools. With
// bareCFF the font file holds only the font's CFF table, and the Type 0 font
// may go without its ToUnicode map. With ownMetricsOnly the program's OS/2
// and post tables are renamed away and the descriptor gives the metrics
// FixedPitch, FontWeight 700, XHeight 555 and ItalicAngle -12.
std::string CIDOpenTypePage(const std::string& fileSubtype = "/OpenType", bool bareCFF = false,
                            bool toUnicode = true, bool ownMetricsOnly = false) {
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + std::string(kNimbusSansOTF) +
      "'); c = f.getBestCmap(); print(' '.join(str(f.getGlyphID(c[ord(x)])) for x in 'FACDE '))\""));
  std::map<char, int> cidOf;
  std::string unicode;
  for (char ch : std::string("FACDE ")) {
    in >> cidOf[ch];
    unicode += "<" + Hex4(cidOf[ch]) + "> <" + Hex4(static_cast<unsigned char>(ch)) + ">\n";
  }
  EXPECT_GT(cidOf['F'], 0);
  std::string shown;
  for (char ch : std::string("FACADE DECAF")) shown += Hex4(cidOf[ch]);
  std::string program = engineobj_test::ReadFile(kNimbusSansOTF);
  if (bareCFF) {
    const std::string cffPath = engineobj_test::TmpPath("nimbus_sans_cid_page.cff");
    test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; open('" + cffPath +
                        "', 'wb').write(TTFont('" + kNimbusSansOTF + "').reader['CFF '])\"");
    program = engineobj_test::ReadFile(cffPath);
    EXPECT_GT(program.size(), 1000u);
  }
  if (ownMetricsOnly) {
    for (const char* tag : {"OS/2", "post"}) {
      const std::size_t at = program.find(tag);
      EXPECT_LT(at, 12u + 16u * 64u) << tag;
      if (at < 12 + 16 * 64) program[at + 3] = 'X';
    }
  }
  const std::string source = engineobj_test::TmpPath("cid_opentype_source" + fileSubtype.substr(1) +
                                                     (bareCFF ? "_cff" : "") + (toUnicode ? "" : "_nomap") +
                                                     (ownMetricsOnly ? "_metrics" : "") + ".pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>",
           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
           "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NimbusSans-Regular /Encoding /Identity-H "
           "/DescendantFonts [6 0 R]" + std::string(toUnicode ? " /ToUnicode 7 0 R" : "") + " >>",
           impfont_test::Stream("", "BT /F1 24 Tf 10 40 Td <" + shown + "> Tj ET"),
           "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+NimbusSans-Regular /CIDSystemInfo << "
           "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 667 >>",
           impfont_test::Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName "
                                    "/Adobe-Identity-UCS def /CMapType 2 def\n1 begincodespacerange <0000> <FFFF> "
                                    "endcodespacerange\n6 beginbfchar\n" +
                                        unicode +
                                        "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end"),
           "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular " +
               std::string(ownMetricsOnly ? "/Flags 5 /ItalicAngle -12 /FontWeight 700 /XHeight 555"
                                          : "/Flags 4 /ItalicAngle 0") +
               " /FontBBox [-200 -300 1000 900] /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 "
               "/FontFile3 9 0 R >>",
           impfont_test::Stream("/Subtype " + fileSubtype, program)}));
  return source;
}

// The CIDs a CID font's /CIDSet marks and the CIDs its embedded CFF
// program holds (without CID 0), read by qpdf and fontTools, one line
// each.
std::pair<std::string, std::string> CIDSetAndProgramCIDs(const std::string& pdf) {
  // A CID-keyed program names its CIDs; a name-keyed one used by CID holds
  // glyph i at CID i.
  const std::string json = pdf + ".json";
  test_tools::RunTool("qpdf --json --json-stream-data=inline --decode-level=generalized '" + pdf + "' > '" + json +
                      "' 2>/dev/null");
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"\nimport base64, io, json\nfrom fontTools.cffLib import CFFFontSet\n"
      "objs = {}\nfor k, v in json.load(open('" + json + "'))['qpdf'][1].items():\n"
      "    objs[k.replace('obj:', '')] = v\n"
      "for v in objs.values():\n"
      "    d = v.get('value')\n"
      "    if isinstance(d, dict) and '/CIDSet' in d and '/FontFile3' in d:\n"
      "        bits = base64.b64decode(objs[d['/CIDSet']]['stream']['data'])\n"
      "        print(' '.join(str(i) for i in range(1, len(bits) * 8) if bits[i >> 3] & (0x80 >> (i & 7))))\n"
      "        cff = CFFFontSet()\n"
      "        cff.decompile(io.BytesIO(base64.b64decode(objs[d['/FontFile3']]['stream']['data'])), None)\n"
      "        top = cff[cff.fontNames[0]]\n"
      "        order = top.charset\n"
      "        cids = [int(n[3:]) for n in order[1:]] if hasattr(top, 'ROS') else range(1, len(order))\n"
      "        print(' '.join(str(c) for c in sorted(cids)))\n\""));
  std::pair<std::string, std::string> lines;
  std::getline(in, lines.first);
  std::getline(in, lines.second);
  return lines;
}

} // namespace

// Fonts whose program is bare CFF data (a simple Type1C font, a CID-keyed
// CIDFontType0C font), an OpenType font with CFF outlines or a Type 1
// program take new text into themselves: characters the imported page
// shows and characters only the program holds come out of one font, which
// poppler lists once (embedded; a subset unless the Type 1 program is
// written whole; a CID font with a ToUnicode map), extracts and draws; the imported
// page reads and looks as when imported alone. Characters the program
// lacks are reported as missing glyphs and not drawn.
TEST(NewTextWithImportedFont, CFFAndType1ProgramsTakeNewGlyphs) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  struct MergeCase {
    const char* label;
    std::string source;
    const char* font;      // the name new text asks for
    const char* fontType;  // pdffonts' type of the font
    bool subset;           // the written program is a subset
    std::int32_t codePage;
    const char* text;
    const char* missing;  // characters of the new text the program lacks
    // What the imported page reads once written, when the source gives its
    // characters no text (null: as the source reads).
    const char* importedText = nullptr;
  };
  const MergeCase cases[] = {
      {"Type1C", Type1CPage(), "NimbusSans-Regular", " Type 1C ", true, cp1252, "FACE Hello, Kemal", ""},
      {"OpenType", Type1CPage(true), "NimbusSans-Regular", " Type 1C ", true, cp1252, "DECAF Hello, Kemal", ""},
      {"Type1", Type1Page(), "NimbusSans-Regular", " Type 1 ", false, cp1252, "FADE Hello, Kemal", ""},
      {"Type1 own encoding", Type1Page(true), "NimbusSans-Regular", " Type 1 ", false, cp1252, "CAFE Hello, Kemal",
       ""},
      {"CIDFontType0C", CIDFontType0CPage(cpUnicode, "Hello Kemal"), "NimbusSans-Regular", " CID Type 0C ", true,
       cpUnicode, "DECAF Hello Kemal", ""},
      {"CIDFontType0C subset", CIDFontType0CPage(), "NimbusSans-Regular", " CID Type 0C ", true, cpUnicode,
       "DECAF Hm", "Hm"},
      {"Type1C subset", CIDFontType0CPage(cp1252), "NimbusSans-Regular", " Type 1C ", true, cp1252,
       "FACADE Hm", "Hm"},
      {"corpus CIDFontType0C", CorpusPath("pdfjs-text_clip_cff_cid.pdf"), "Reitam-Identity-H", " CID Type 0C ", true,
       cpUnicode, "CAB321", ""},
      {"corpus Type1C", CorpusPath("qpdf-digitally-signed.pdf"), "MyriadPro-Regular", " Type 1C ", true, cp1252,
       "Potato salad, Kemal?", ""},
      {"Type1C Unicode text", Type1CPage(), "NimbusSans-Regular", " Type 1C ", true, cpUnicode, "CAFE Hello", ""},
      {"corpus CMR10", CorpusPath("pdfjs-noembed-identity.pdf"), "CMR10", " Type 1C ", true, cp1252, "CAB 321", ""},
      {"CID OpenType", CIDOpenTypePage(), "NimbusSans-Regular", " CID Type 0C ", true, cpUnicode,
       "DECAF Hello, Kemal", ""},
      {"CID OpenType without ToUnicode", CIDOpenTypePage("/OpenType", false, false), "NimbusSans-Regular",
       " CID Type 0C ", true, cpUnicode, "DECAF Hello, Kemal", "", "FACADE DECAF"},
  };
  // The row of the font new text asks for.
  const auto rowOf = [](const std::vector<FontRow>& rows, const char* font) -> const FontRow* {
    for (const FontRow& row : rows)
      if (row.name.find(font) != std::string::npos) return &row;
    return nullptr;
  };
  for (const MergeCase& c : cases) {
    NEED_CORPUS(engineobj_test::FileExists(c.source));
    const std::vector<FontRow> source = PdfFonts(c.source);
    const FontRow* imported = rowOf(source, c.font);
    ASSERT_NE(imported, nullptr) << c.label;
    EXPECT_NE(imported->line.find(c.fontType), std::string::npos) << imported->line;
    const std::string out = engineobj_test::TmpPath(std::string("merged_out_") + c.label + ".pdf");
    const TImportThenWrite writing = ImportThenWrite(c.source, out, c.font, c.codePage, c.text);
    ASSERT_GE(writing.font, 0) << c.label;
    std::string log;
    for (const std::string& line : writing.log) log += line + "\n";
    EXPECT_FALSE(writing.Logged("written with a font of its own")) << c.label << "\n" << log;
    EXPECT_EQ(writing.Logged("Glyphs not found"), *c.missing != 0) << c.label << "\n" << log;
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.label << "\n" << report;
    // No font is added: the imported one serves the new text.
    const std::vector<FontRow> written = PdfFonts(out);
    ASSERT_EQ(written.size(), source.size()) << c.label;
    const FontRow* merged = rowOf(written, c.font);
    ASSERT_NE(merged, nullptr) << c.label;
    EXPECT_NE(merged->line.find(c.fontType), std::string::npos) << merged->line;
    EXPECT_TRUE(merged->embedded) << c.label << ": " << merged->line;
    // A simple font's glyph names give its characters: it needs no
    // ToUnicode map (the text below is extracted all the same); a CID font
    // maps its glyph numbers to text.
    EXPECT_EQ(merged->unicode, std::string(c.fontType) == " CID Type 0C ") << c.label << ": " << merged->line;
    EXPECT_EQ(merged->subset, c.subset) << c.label << ": " << merged->line;
    std::string expected = c.text;
    for (const char* m = c.missing; *m; ++m) expected.erase(expected.find(*m), 1);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find(expected), std::string::npos) << c.label << ": " << text;
    EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 60) << c.label;
    const std::string alone = engineobj_test::TmpPath(std::string("merged_alone_") + c.label + ".pdf");
    ImportThenWrite(c.source, alone, nullptr, c.codePage, nullptr);
    ExpectSameFirstPage(alone, out, c.label, c.importedText);
    if (std::string(c.fontType) == " CID Type 0C ") {
      // The CIDSet marks exactly the CIDs the written program holds.
      const std::pair<std::string, std::string> cids = CIDSetAndProgramCIDs(out);
      EXPECT_FALSE(cids.first.empty()) << c.label;
      EXPECT_EQ(cids.first, cids.second) << c.label;
    }
  }
}

// An OpenType program tagged "typ1" rather than "OTTO" is OpenType with CFF
// outlines all the same: new text joins the imported font.
TEST(NewTextWithImportedFont, Typ1TaggedOpenTypeProgramsTakeNewGlyphs) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  const std::string program = "typ1" + engineobj_test::ReadFile(kNimbusSansOTF).substr(4);
  const std::string source = engineobj_test::TmpPath("typ1_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 65 /LastChar 70 "
                  "/Widths [667 667 722 722 667 611] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
                  "FACADE",
                  {"<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 1000 "
                   "900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>",
                   impfont_test::Stream("/Subtype /OpenType", program)}));
  const std::string out = engineobj_test::TmpPath("typ1_out.pdf");
  const TImportThenWrite writing = ImportThenWrite(source, out, "NimbusSans-Regular", cp1252, "DECAF Hello");
  ASSERT_GE(writing.font, 0);
  EXPECT_FALSE(writing.Logged("another font is searched")) << writing.Lines();
  EXPECT_FALSE(writing.Logged("written with a font of its own")) << writing.Lines();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  EXPECT_EQ(PdfFonts(out).size(), 1u);
  const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(text.find("DECAF Hello"), std::string::npos) << text;
}

// A Type 1 program the imported document embedded under a subset-tagged
// name is written whole once new text joins it: its descriptor lists every
// glyph of the program but .notdef under /CharSet.
TEST(NewTextWithImportedFont, SubsetTaggedType1ProgramsListTheirGlyphs) {
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const std::string out = engineobj_test::TmpPath("merged_type1_charset.pdf");
  const TImportThenWrite writing = ImportThenWrite(Type1Page(), out, "NimbusSans-Regular", cp1252, "FADE Hello");
  ASSERT_GE(writing.font, 0) << writing.Lines();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  const std::string program = test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1");
  EXPECT_EQ(test_tools::RunTool(
                "/usr/bin/python3 -c \"import pikepdf\nfrom fontTools.t1Lib import T1Font\n"
                "t = T1Font('" + program + "'); t.parse()\n"
                "names = set(t.font['CharStrings'].keys()) - {'.notdef'}\n"
                "p = pikepdf.open('" + out + "')\n"
                "for o in p.objects:\n"
                " if isinstance(o, pikepdf.Dictionary) and '/FontFile' in o:\n"
                "  c = bytes(o.get('/CharSet', b'')).decode('latin-1')\n"
                "  print(c[:1] == '/' and set(c[1:].split('/')) == names, len(names) > 600)\""),
            "True True\n");
}

// PDF/A-1 has no place for OpenType programs: new text in an imported
// font whose program is OpenType (simple or CID-keyed) is refused with the
// fatal PDF/A-1 error, whatever part of PDF/A-1 the document claims. A
// bare CFF program serves the same document, which qpdf and poppler read
// with the font embedded.
TEST(NewTextWithImportedFont, PDFA1RefusesImportedOpenTypePrograms) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  constexpr std::int32_t pvPDFA_2005 = 14, pvPDFA_1a = 16;
  const std::int32_t refused = -static_cast<std::int32_t>(DOCDRV::E_FATAL_ERROR | 333);
  const std::string liberation = engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!liberation.empty(), "fonts-liberation");
  CIDSource trueTypeData{"CIDFontType0 over TrueType data", {}, false, "", ""};
  trueTypeData.openTypeLabel = true;
  const std::string trueTypeSource = engineobj_test::TmpPath("pdfa1_cid_truetype_data_source.pdf");
  engineobj_test::WriteFile(trueTypeSource, CIDFontPage(trueTypeData, liberation));
  struct Case {
    const char* label;
    std::string source;
    std::int32_t version, codePage;
    bool accepted;
    const char* font = "NimbusSans-Regular";
  };
  const Case cases[] = {
      {"OpenType in PDFA-1b", Type1CPage(true), pvPDFA_2005, cp1252, false},
      {"CID OpenType in PDFA-1a", CIDOpenTypePage(), pvPDFA_1a, cpUnicode, false},
      {"Type1C in PDFA-1b", Type1CPage(), pvPDFA_2005, cp1252, true},
      // The stream says OpenType; the TrueType data it holds change nothing.
      {"CID OpenType holding TrueType data in PDFA-1b", trueTypeSource, pvPDFA_2005, cpUnicode, false,
       "LiberationSans"},
  };
  for (const Case& c : cases) {
    const std::string out = engineobj_test::TmpPath(std::string("pdfa1_") + c.label + ".pdf");
    std::remove(out.c_str());
    IPDF* pdf = NewPDF();
    std::vector<std::string> messages;
    SetOnErrorProc(pdf, &messages, [](const void* data, std::int32_t, const char* message, std::int32_t) {
      static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
      return std::int32_t(0);
    });
    ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
    ASSERT_EQ(pdf->SetPDFVersion(c.version), 0);
    ASSERT_EQ(OpenImportFileA(pdf, c.source.c_str(), 0, nullptr), 0);
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    const std::int32_t font = SetFontA(pdf, c.font, 0, 24, true, c.codePage);
    if (c.accepted) {
      EXPECT_GE(font, 0) << c.label;
      EXPECT_EQ(WriteTextA(pdf, 10, 10, "BEAD"), 1) << c.label;
      EXPECT_EQ(EndPage(pdf), 1) << c.label;
      EXPECT_EQ(CloseFile(pdf), 1) << c.label;
      EXPECT_TRUE(messages.empty()) << c.label << ": " << (messages.empty() ? "" : messages[0]);
      std::string report;
      EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.label << "\n" << report;
      const std::vector<FontRow> rows = PdfFonts(out);
      ASSERT_EQ(rows.size(), 1u) << c.label;
      EXPECT_TRUE(rows[0].embedded) << rows[0].line;
    } else {
      EXPECT_EQ(font, refused) << c.label;
      EXPECT_EQ(messages, std::vector<std::string>{"SetFont: OpenType fonts are not allowed in PDF/A 1!"})
          << c.label;
    }
    DeletePDF(pdf);
  }
}

// A font made for new text from an imported OpenType program without OS/2
// and post tables takes the fixed pitch, weight, x-height and italic angle
// from the imported descriptor (as pikepdf reads the written font).
TEST(NewTextWithImportedFont, DescriptorGivesTheMetricsAnImportedProgramLacks) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import pikepdf, fontTools' >/dev/null 2>&1") == 0,
                   "python3-pikepdf");
  const std::string source = CIDOpenTypePage("/OpenType", false, true, true);
  const std::string out = engineobj_test::TmpPath("cid_opentype_descriptor_metrics.pdf");
  const TImportThenWrite written = ImportThenWrite(source, out, "NimbusSans-Regular", cpUnicode, "BEAD");
  ASSERT_GE(written.font, 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  EXPECT_EQ(test_tools::RunTool(
                "/usr/bin/python3 -c \"import pikepdf\n"
                "p = pikepdf.open('" + out + "')\n"
                "for o in p.objects:\n"
                " if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == '/CIDFontType0':\n"
                "  d = o.FontDescriptor\n"
                "  print(int(d.FontWeight), int(d.get('/XHeight', 0)), float(d.ItalicAngle), int(d.Flags) & 1)\""),
            "700 555 -12.0 1\n");
}

// A CID font whose OpenType program has fewer than ten bytes cannot be
// read: asking for it by name for new text fails with "Error reading
// font!" rather than going on to other fonts.
TEST(NewTextWithImportedFont, TooShortCIDOpenTypeProgramCannotBeRead) {
  const std::string source = engineobj_test::TmpPath("cid_opentype_nine_bytes.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>",
           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
           "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tarvoni-Nine /Encoding /Identity-H "
           "/DescendantFonts [6 0 R] >>",
           impfont_test::Stream("", "BT /F1 24 Tf 10 40 Td <00220023> Tj ET"),
           "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+Tarvoni-Nine /CIDSystemInfo << "
           "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R >>",
           "<< /Type /FontDescriptor /FontName /ABCDEF+Tarvoni-Nine /Flags 4 /FontBBox [0 -200 1000 900] "
           "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
           impfont_test::Stream("/Subtype /OpenType", std::string("OTTO") + std::string(5, '\0'))}));
  IPDF* pdf = NewPDF();
  std::vector<std::string> messages;
  SetOnErrorProc(pdf, &messages, [](const void* data, std::int32_t, const char* message, std::int32_t) {
    static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
    return std::int32_t(0);
  });
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(SetFontA(pdf, "Tarvoni-Nine", 0, 24, true, cpUnicode), DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293));
  EXPECT_EQ(messages, std::vector<std::string>{"SetFont: Error reading font!"});
  DeletePDF(pdf);
}

// A CID font whose /FontFile3 says /OpenType but holds bare CID-keyed CFF
// data takes new text as a CFF font: the log tells of the wrong subtype
// once, the program is written back whole as /CIDFontType0C under the
// imported names, and poppler reads the new text without complaint, with
// or without a ToUnicode map in the imported font.
TEST(NewTextWithImportedFont, BareCFFUnderOpenTypeSubtypeIsLoggedAndWrittenAsCFF) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  struct BareCase {
    const char* name;
    bool toUnicode;
    const char* subtypes;  // /FontFile3 subtypes of the written descriptors
  };
  // Without a ToUnicode map the name-keyed program's glyph names give the
  // characters: the new text joins the imported font all the same.
  const BareCase cases[] = {{"merged", true, "/CIDFontType0C\n"},
                            {"merged without ToUnicode map", false, "/CIDFontType0C\n"}};
  for (const BareCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = CIDOpenTypePage("/OpenType", true, false);
    if (c.toUnicode) {
      // The engine's own CID-keyed subset, its file relabelled; the same
      // length keeps the cross-reference offsets.
      std::string pdf = engineobj_test::ReadFile(CIDFontType0CPage());
      const std::size_t at = pdf.find("/Subtype/CIDFontType0C");
      ASSERT_NE(at, std::string::npos);
      pdf.replace(at, 22, "/Subtype/OpenType     ");
      source = engineobj_test::TmpPath("bare_cff_as_opentype_source.pdf");
      engineobj_test::WriteFile(source, pdf);
    }
    std::string report;
    ASSERT_TRUE(engineobj_test::QpdfCheck(source, &report)) << report;
    const std::string out =
        engineobj_test::TmpPath(std::string("bare_cff_as_opentype_out_") + (c.toUnicode ? "1" : "0") + ".pdf");
    const TImportThenWrite writing = ImportThenWrite(source, out, "NimbusSans-Regular", cpUnicode, "FADED CAFE");
    ASSERT_GE(writing.font, 0);
    EXPECT_EQ(writing.Times("Invalid font subtype! Expected an OpenType font!"), 1u) << writing.Lines();
    for (std::size_t i = 0; i < writing.log.size() && i < writing.places.size(); ++i) {
      if (writing.log[i] == "Invalid font subtype! Expected an OpenType font!") {
        EXPECT_EQ(writing.places[i], "source/tarvoni/pdf_opentype:1288");
      }
    }
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string subtypes = test_tools::RunTool(
        "/usr/bin/python3 -c \"import pikepdf\npdf = pikepdf.open('" + out +
        "')\nfor o in pdf.objects:\n    if isinstance(o, pikepdf.Dictionary) and o.get('/Type') == '/FontDescriptor': "
        "print(o.FontFile3.stream_dict.Subtype)\"");
    EXPECT_EQ(subtypes, c.subtypes);
    // The program's bytes and the font's names are the imported ones.
    const auto programOf = [](const std::string& file) {
      return test_tools::RunTool(
          "/usr/bin/python3 -c \"import pikepdf, hashlib\npdf = pikepdf.open('" + file + "')\nfacts = []\n"
          "for o in pdf.objects:\n    if isinstance(o, pikepdf.Dictionary) and o.get('/Type') == '/FontDescriptor': "
          "facts.append('%s %s' % (hashlib.sha1(o.FontFile3.read_bytes()).hexdigest(), o.FontName))\n"
          "    if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') in ('/Type0', '/CIDFontType0'): "
          "facts.append('%s %s' % (o.Subtype, o.BaseFont))\nprint(sorted(facts))\"");
    };
    const std::string before = programOf(source), after = programOf(out);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    const std::string text = test_tools::RunTool("(pdftotext -enc UTF-8 '" + out + "' - 2>&1)");
    EXPECT_NE(text.find("FADED CAFE"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mismatch"), std::string::npos) << text;
  }
}

// A CID font whose /FontFile3 says /CIDFontType0C but holds an OpenType
// program is read as OpenType: the import log tells of the wrong subtype
// once, and the page is written back as poppler reads the source.
TEST(NewTextWithImportedFont, OpenTypeUnderCFFSubtypeIsLogged) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const std::string source = CIDOpenTypePage("/CIDFontType0C");
  const std::string out = engineobj_test::TmpPath("opentype_as_cff_out.pdf");
  const TImportThenWrite writing = ImportThenWrite(source, out, nullptr, cpUnicode, nullptr);
  EXPECT_EQ(writing.Times("Wrong font file subtype! Expected OpenType and not CIDFontType0C!"), 1u)
      << writing.Lines();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  ExpectSameFirstPage(source, out, "OpenType under /CIDFontType0C");
}

// Damaged embedded programs (TrueType cut short, a table directory
// pointing past the data, not a font at all; bare CFF cut short or without
// any glyph name a character is known for) give no font for new text and
// no crash: the reason is logged and the name is then unknown like any
// other.
TEST(NewTextWithImportedFont, DamagedProgramsAreLoggedAndSkipped) {
  const std::string whole = engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_GT(whole.size(), 4096u);
  std::string badDirectory = whole.substr(0, 4096);
  badDirectory[12 + 8] = '\x7F';  // first table's offset far past the end
  std::string cff = engineobj_test::ReadFile(Type1CPage());
  const std::size_t cffStart = cff.find("stream\n", cff.find("/Type1C")) + 7;
  cff = cff.substr(cffStart, cff.rfind("\nendstream") - cffStart);
  ASSERT_GT(cff.size(), 1000u);
  struct Damaged {
    const char* subtype;
    const char* fileKey;
    std::string program;
    const char* logged;  // the log names the kind of program
  };
  const Damaged programs[] = {
      {"/TrueType", "/FontFile2 6 0 R", whole.substr(0, 600), "another font is searched"},
      {"/TrueType", "/FontFile2 6 0 R", badDirectory, "another font is searched"},
      {"/TrueType", "/FontFile2 6 0 R", std::string(300, 'x'), "embedded TrueType program"},
      {"/Type1", "/FontFile3 6 0 R", cff.substr(0, cff.size() / 3), "embedded CFF program"},
      {"/Type1", "/FontFile3 6 0 R", std::string("\1\0\4\4") + std::string(300, '\0'), "embedded CFF program"},
      {"/Type1", "/FontFile 6 0 R", std::string(300, 'x'), "embedded Type 1 program"},
  };
  int n = 0;
  for (const Damaged& damaged : programs) {
    const std::string& program = damaged.program;
    const std::string source = engineobj_test::TmpPath("damaged_program_" + std::to_string(n) + ".pdf");
    const std::string out = engineobj_test::TmpPath("damaged_program_out_" + std::to_string(n++) + ".pdf");
    engineobj_test::WriteFile(
        source, impfont_test::PageWithFont("<< /Type /Font /Subtype " + std::string(damaged.subtype) +
                                               " /BaseFont /ABCDEF+Damaged "
                                               "/FirstChar 32 /LastChar 32 /Widths [250] /Encoding /WinAnsiEncoding "
                                               "/FontDescriptor 5 0 R >>",
                                           {"<< /Type /FontDescriptor /FontName /ABCDEF+Damaged /Flags 32 "
                                            "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                            "/CapHeight 700 /StemV 80 " + std::string(damaged.fileKey) + " >>",
                                            impfont_test::Stream(std::string(damaged.fileKey).find("3") != std::string::npos
                                                                     ? "/Subtype /Type1C"
                                                                     : "",
                                                                 program)}));
    const TImportThenWrite written = ImportThenWrite(source, out, "Damaged", cp1252, "A", true);
    EXPECT_LT(written.font, 0) << n;
    EXPECT_TRUE(written.Logged("another font is searched")) << n;
    EXPECT_TRUE(written.Logged(damaged.logged)) << n << "\n" << written.Lines();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << n << "\n" << report;
  }
}


namespace {

// The bytes of the first stream after `key` in a file.
std::string StreamAfter(const std::string& file, const std::string& key) {
  const std::string pdf = engineobj_test::ReadFile(file);
  const std::size_t start = pdf.find("stream\n", pdf.find(key)) + 7;
  return pdf.substr(start, pdf.find("\nendstream", start) - start);
}

std::string Type1Lengths(std::size_t length1, std::size_t length2) {
  return "/Length1 " + std::to_string(length1) + " /Length2 " + std::to_string(length2) + " /Length3 0";
}

// Where the charstring of a glyph of NimbusSans's CFF table starts and how
// long it is, read by fontTools.
std::pair<std::size_t, std::size_t> NimbusCharString(const char* glyph) {
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + std::string(kNimbusSansOTF) +
      "'); top = f['CFF '].cff.topDictIndex[0]; index = top.CharStrings.charStringsIndex; "
      "gid = top.charset.index('" + glyph + "'); data = top.rawDict['CharStrings'] + 3 + (len(index) + 1) * "
      "f.reader['CFF '][top.rawDict['CharStrings'] + 2] - 1; print(data + index.offsets[gid], index.offsets[gid + 1] - index.offsets[gid])\""));
  std::size_t at = 0, length = 0;
  in >> at >> length;
  return {at, length};
}

// Overwrites a stretch in the middle of a program (past its header).
std::string Scrambled(std::string program, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count && i < program.size(); ++i)
    program[i] = static_cast<char>(0xFF - (i * 37 % 200));
  return program;
}

} // namespace

// Imported CFF and Type 1 programs that are damaged, or whose text does not
// agree with their encoding, cannot take new text into the imported font:
// the reason is logged and the new text gets a font of its own, or, when
// the program cannot be read at all, no font (the name is then unknown).
// Nothing crashes and every written file is sound.
TEST(NewTextWithImportedFont, DamagedCFFAndType1ProgramsFallBackCleanly) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const std::string cff = StreamAfter(Type1CPage(), "/Type1C");
  const std::string type1 = engineobj_test::ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"));
  const std::size_t eexec = type1.find("eexec") + 6;
  ASSERT_GT(cff.size(), 20000u);
  // The charstring of A becomes a run of numbers the interpreter cannot
  // hold: the program's structure reads, the glyph does not.
  const std::pair<std::size_t, std::size_t> glyphA = NimbusCharString("A");
  ASSERT_GT(glyphA.first, 10000u);
  ASSERT_LT(glyphA.first + glyphA.second, cff.size());
  std::string brokenA = cff;
  for (std::size_t i = 0; i < glyphA.second; ++i) brokenA[glyphA.first + i] = static_cast<char>(i % 5 ? 0x20 : 0xFF);
  ASSERT_GT(type1.size(), eexec + 20000u);
  enum TOutcome { kOwnFont, kNoFont };
  struct DamagedCase {
    const char* label;
    const char* fileKey;       // /FontFile or /FontFile3
    std::string streamKeys;    // of the font file stream
    std::string program;
    const char* toUnicode;     // bfchar lines of a ToUnicode map (none when empty)
    TOutcome outcome;
    const char* logged;        // part of the logged reason
  };
  const DamagedCase cases[] = {
      {"CFF scrambled", "/FontFile3", "/Subtype /Type1C", Scrambled(cff, cff.size() / 2, cff.size() / 3), "",
       kNoFont, "another font is searched"},
      {"CFF glyph A unreadable", "/FontFile3", "/Subtype /Type1C", brokenA, "", kNoFont,
       "another font is searched"},
      {"CFF text against its encoding", "/FontFile3", "/Subtype /Type1C", cff, "<41> <005A>", kOwnFont,
       "CFF font disagrees with its encoding"},
      {"Type 1 text against its encoding", "/FontFile", Type1Lengths(eexec, type1.size() - eexec), type1,
       "<43> <0058>", kOwnFont, "Type 1 font disagrees with its encoding"},
      {"Type 1 eexec part scrambled", "/FontFile", Type1Lengths(eexec, type1.size() - eexec),
       Scrambled(type1, eexec + 4000, type1.size()), "", kNoFont, "another font is searched"},
      {"Type 1 cut short", "/FontFile", Type1Lengths(eexec, 300), type1.substr(0, eexec + 300), "", kNoFont,
       "another font is searched"},
  };
  int n = 0;
  for (const DamagedCase& c : cases) {
    const std::string source = engineobj_test::TmpPath("damaged_merge_" + std::to_string(n) + ".pdf");
    const std::string out = engineobj_test::TmpPath("damaged_merge_out_" + std::to_string(n++) + ".pdf");
    engineobj_test::WriteFile(
        source, impfont_test::PageWithFontAndText(
                    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 /LastChar 70 "
                    "/Widths [667 667 722 722 667 611] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R " +
                        std::string(*c.toUnicode ? "/ToUnicode 8 0 R " : "") + ">>",
                    "FACADE",
                    {"<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 "
                     "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 " +
                         std::string(c.fileKey) + " 7 0 R >>",
                     impfont_test::Stream(c.streamKeys, c.program),
                     impfont_test::Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                              "/CMapName /T def /CMapType 2 def 1 begincodespacerange <00> <FF> "
                                              "endcodespacerange 1 beginbfchar " +
                                                  std::string(c.toUnicode) +
                                                  " endbfchar endcmap CMapName currentdict /CMap defineresource pop "
                                                  "end end")}));
    const TImportThenWrite written = ImportThenWrite(source, out, "NimbusSans-Regular", cp1252, "Hello", true);
    EXPECT_EQ(written.font >= 0, c.outcome == kOwnFont) << c.label;
    EXPECT_TRUE(written.Logged(c.logged)) << c.label;
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.label << "\n" << report;
    // A font of its own sits beside the imported one.
    EXPECT_EQ(PdfFonts(out).size(), c.outcome == kOwnFont ? 2u : 1u) << c.label;
  }
}


namespace {

// A copy of a document with uncompressed objects (qpdf's QDF form) changed
// by `edit`; fix-qdf then mends the stream lengths.
template <class Edit>
std::string EditedCopy(const std::string& source, const std::string& name, Edit edit) {
  const std::string qdf = engineobj_test::TmpPath(name + ".qdf.pdf");
  const std::string out = engineobj_test::TmpPath(name + ".pdf");
  test_tools::RunTool("qpdf --qdf --object-streams=disable '" + source + "' '" + qdf + "'");
  std::string text = engineobj_test::ReadFile(qdf);
  EXPECT_TRUE(edit(text)) << name;
  engineobj_test::WriteFile(qdf, text);
  test_tools::RunTool("fix-qdf '" + qdf + "' > '" + out + "'");
  return out;
}

} // namespace

// A Type 0 font with a CID-keyed CFF descendant whose program is damaged,
// or whose ToUnicode map gives a CID two characters, keeps its own
// dictionary: the reason is logged, the new text gets a font of its own
// (or none when the program cannot be read at all), the file is sound.
TEST(NewTextWithImportedFont, DamagedCIDCFFProgramsFallBackCleanly) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  const std::string source = CIDFontType0CPage();
  struct CIDCase {
    const char* label;
    std::string source;
    std::size_t fonts;   // fonts of the written file (0: SetFont fails)
    const char* logged;  // part of the logged reason
  };
  const CIDCase cases[] = {
      {"program scrambled",
       EditedCopy(source, "cid_scrambled",
                  [](std::string& pdf) {
                    const std::size_t key = pdf.find("/Subtype /CIDFontType0C");
                    if (key == std::string::npos) return false;
                    const std::size_t start = pdf.find("stream\n", key) + 7;
                    const std::size_t size = pdf.find("\nendstream", start) - start;
                    for (std::size_t i = start + size / 3; i < start + 2 * size / 3; ++i) pdf[i] = '\xFF';
                    return true;
                  }),
       0, "another font is searched"},
      {"ligature in ToUnicode",
       EditedCopy(source, "cid_ligature",
                  [](std::string& pdf) {
                    const std::size_t at = pdf.find("<0002><0046>");
                    if (at == std::string::npos) return false;
                    pdf.replace(at, 12, "<0002><00460049>");
                    return true;
                  }),
       2, "several characters"},
  };
  for (const CIDCase& c : cases) {
    const std::string out = engineobj_test::TmpPath(std::string("damaged_cid_out_") + c.label + ".pdf");
    const TImportThenWrite written =
        ImportThenWrite(c.source, out, "NimbusSans-Regular", cpUnicode, "DECA", true);
    EXPECT_EQ(written.font >= 0, c.fonts != 0) << c.label;
    EXPECT_TRUE(written.Logged(c.logged)) << c.label;
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << c.label << "\n" << report;
    EXPECT_EQ(PdfFonts(out).size(), c.fonts ? c.fonts : 1u) << c.label;
    if (c.fonts) {
      const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
      EXPECT_NE(text.find("DECA"), std::string::npos) << c.label << ": " << text;
    }
  }
}

namespace {

// A page showing "B" in a subset-tagged simple font whose /FontFile3 holds
// the bare CFF table of NimbusSans: codes 65 to 67 show the glyphs A, B and
// A again (/Differences) with the widths given.
std::string SharedGlyphPage(const std::string& widths) {
  const std::string cffPath = engineobj_test::TmpPath("nimbus_sans_shared.cff");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; open('" + cffPath +
                      "', 'wb').write(TTFont('" + kNimbusSansOTF + "').reader['CFF '])\"");
  const std::string program = engineobj_test::ReadFile(cffPath);
  EXPECT_GT(program.size(), 1000u);
  const std::string source = engineobj_test::TmpPath("shared_glyph_" + widths + ".pdf");
  engineobj_test::WriteFile(
      source, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+NimbusSans-Regular /FirstChar 65 /LastChar 67 "
                  "/Widths [" + widths + "] /Encoding << /Type /Encoding /Differences [65 /A /B /A] >> "
                  "/FontDescriptor 6 0 R >>",
                  "B",
                  {"<< /Type /FontDescriptor /FontName /GHIJKL+NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 "
                   "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>",
                   impfont_test::Stream("/Subtype /Type1C", program)}));
  return source;
}

// For each simple font with a CFF program in the file, one line: the width
// of glyph A in the program and the /Widths entry of every code that shows
// glyph A (read with pikepdf and fontTools).
std::string GlyphAWidths(const std::string& pdf) {
  return test_tools::RunTool(
      "/usr/bin/python3 -c \"\nimport io, sys, pikepdf\nfrom fontTools.cffLib import CFFFontSet\n"
      "from fontTools.pens.basePen import NullPen\n"
      "pdf = pikepdf.open(sys.argv[1])\nfor o in pdf.objects:\n"
      "    if not isinstance(o, pikepdf.Dictionary) or o.get('/Type') != '/Font' or '/FontDescriptor' not in o:\n"
      "        continue\n"
      "    ff = o.FontDescriptor.get('/FontFile3')\n"
      "    if ff is None or '/Widths' not in o:\n"
      "        continue\n"
      "    c = CFFFontSet(); c.decompile(io.BytesIO(ff.read_bytes()), None)\n"
      "    top = c[c.fontNames[0]]; top.CharStrings['A'].draw(NullPen())\n"
      "    first = int(o.FirstChar); names = {}\n"
      "    enc = o.get('/Encoding')\n"
      "    if isinstance(enc, pikepdf.Dictionary) and '/Differences' in enc:\n"
      "        code = 0\n"
      "        for v in enc.Differences:\n"
      "            if isinstance(v, pikepdf.Name): names[code] = str(v)[1:]; code += 1\n"
      "            else: code = int(v)\n"
      "    codes = [c for c, n in names.items() if n == 'A' and 0 <= c - first < len(o.Widths)]\n"
      "    print(int(top.CharStrings['A'].width), [int(o.Widths[c - first]) for c in sorted(codes)])\n\" '" +
      pdf + "'");
}

} // namespace

// Imports the first page of `source` and asks for the font by name, which
// fails: the error message (the document is gone after a fatal error).
std::string SetFontRefusal(const std::string& source, const char* font, std::int32_t codePage) {
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, engineobj_test::TmpPath("refused.pdf").c_str()), 1);
  EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_LT(SetFontA(pdf, font, 0, 24, true, codePage), 0);
  const char* message = GetErrorMessage(pdf);
  std::string text = message ? message : "";
  DeletePDF(pdf);
  // Without the operation's name.
  const std::size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Codes that show one glyph of an imported CFF program with widths more
// than one unit apart cannot both agree with the glyph the written subset
// holds: asking for the font fails with the inconsistent-widths error and
// nothing disagreeing is written. One unit apart is tolerated: the glyph
// takes the first code's width.
TEST(NewTextWithImportedFont, CodesSharingAGlyphMustAgreeOnItsWidth) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  EXPECT_EQ(SetFontRefusal(SharedGlyphPage("669 667 671"), "NimbusSans-Regular", cp1252),
            "Embedded font contains inconsistent glyph widths!");
  const std::string out = engineobj_test::TmpPath("shared_glyph_tolerated_out.pdf");
  const TImportThenWrite written = ImportThenWrite(SharedGlyphPage("669 667 670"), out, "NimbusSans-Regular",
                                                   cp1252, "AB");
  ASSERT_GE(written.font, 0) << written.Lines();
  EXPECT_FALSE(written.Logged("written with a font of its own")) << written.Lines();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  EXPECT_EQ(GlyphAWidths(out), "669 [669, 670]\n");
  const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(text.find("AB"), std::string::npos) << text;
}

// 8-bit new text is text of the code page the font was asked for, not
// codes of the imported encoding: where /Differences gives code 67 the
// glyph A, "C" is a character the merged font lacks. It is reported as a
// missing glyph, never written as code 67 (which reads and draws "A"), as
// UTF-16 text is.
TEST(NewTextWithImportedFont, EightBitTextIsReadInTheCodePageNotAsImportedCodes) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
    const std::string out = engineobj_test::TmpPath(std::string("code_page_text_") + (utf16 ? "w" : "a") + ".pdf");
    const TImportThenWrite written =
        ImportThenWrite(SharedGlyphPage("667 667 667"), out, "NimbusSans-Regular", cp1252, "BAC", false, utf16);
    ASSERT_GE(written.font, 0) << written.Lines();
    EXPECT_FALSE(written.Logged("written with a font of its own")) << written.Lines();
    EXPECT_TRUE(written.Logged("Glyphs not found")) << written.Lines();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find("BA"), std::string::npos) << text;
    EXPECT_EQ(text.find("BAA"), std::string::npos) << text;
  }
}

// In 8-bit text a soft hyphen byte is a hyphen, in a font that keeps an
// imported page's codes as in any other: written, measured and found
// drawable as '-'. Font: NimbusSans-Regular.otf (hyphen 333 units wide, B
// and A 667).
TEST(NewTextWithImportedFont, SoftHyphenOfEightBitTextIsAHyphen) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  const std::string source = SharedGlyphPage("667 667 667");
  const std::string out = engineobj_test::TmpPath("soft_hyphen_imported_codes.pdf");
  IPDF* pdf = NewPDF();
  ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(pdf->SetPageFormat(1), 0);  // pfDIN_A4
  ASSERT_EQ(Append(pdf), 1);
  const std::int32_t font = SetFontA(pdf, "NimbusSans-Regular", 0, 24, true, cp1252);
  ASSERT_GE(font, 0) << GetErrorMessage(pdf);
  const char* text = "B\xAD" "A";
  EXPECT_NEAR(GetTextWidthA(pdf, "B\xAD" "A"), (667 + 333 + 667) * 24 / 1000.0, 1e-3);
  EXPECT_EQ(pdf->TestGlyphsA(font, "B\xAD" "A", 3), -1);
  EXPECT_EQ(WriteTextA(pdf, 50, 500, text), 1);
  const char* message = GetErrorMessage(pdf);
  EXPECT_EQ(std::string(message ? message : "").find("Glyphs not found"), std::string::npos) << message;
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
  const std::string shown = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
  EXPECT_NE(shown.find("B-A"), std::string::npos) << shown;
}

// A program whose licence forbids embedding (OS/2 fsType 2) is embedded in
// the page already: its font takes the new text into itself and stays
// embedded; the caller who asked for embedding hears of the licence.
// TrueType and OpenType (CFF) programs alike.
TEST(NewTextWithImportedFont, RestrictedLicenceProgramsTakeNewTextAsEmbedded) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const struct {
    const char* label;
    std::string file;
    const char* font;     // font dictionary, up to its /FontDescriptor
    const char* name;     // PostScript name
    const char* fontFile; // descriptor key and stream keys of the program
    const char* streamKeys;
  } cases[] = {
      {"truetype", test_fonts::FontFile("Liberation Sans:style=Regular"), "/TrueType", "LiberationSans",
       "/FontFile2", ""},
      {"opentype", kNimbusSansOTF, "/Type1", "NimbusSans-Regular", "/FontFile3", "/Subtype /OpenType"},
  };
  for (const auto& c : cases) {
    const std::string restricted = engineobj_test::TmpPath(std::string("restricted_licence_") + c.label);
    test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + c.file +
                        "'); f['OS/2'].fsType = 2; f.save('" + restricted + "')\"");
    const std::string program = engineobj_test::ReadFile(restricted);
    ASSERT_FALSE(program.empty()) << c.label;
    const std::string keys = *c.streamKeys ? std::string(c.streamKeys) : "/Length1 " + std::to_string(program.size());
    const std::string source = engineobj_test::TmpPath(std::string("restricted_licence_source_") + c.label + ".pdf");
    engineobj_test::WriteFile(
        source, impfont_test::PageWithFontAndText(
                    std::string("<< /Type /Font /Subtype ") + c.font + " /BaseFont /" + c.name +
                        " /FirstChar 65 /LastChar 70 /Widths [667 667 722 722 667 611] /Encoding /WinAnsiEncoding "
                        "/FontDescriptor 6 0 R >>",
                    "FACADE",
                    {std::string("<< /Type /FontDescriptor /FontName /") + c.name +
                         " /Flags 32 /FontBBox [-203 -303 1050 910] /ItalicAngle 0 /Ascent 905 /Descent -212 "
                         "/CapHeight 688 /StemV 80 " + c.fontFile + " 7 0 R >>",
                     impfont_test::Stream(keys, program)}));
    const std::string out = engineobj_test::TmpPath(std::string("restricted_licence_out_") + c.label + ".pdf");
    const TImportThenWrite written = ImportThenWrite(source, out, c.name, cp1252, "Hello, Kemal");
    ASSERT_GE(written.font, 0) << c.label << "\n" << written.Lines();
    EXPECT_TRUE(written.Logged("does not allow embedding!")) << c.label << "\n" << written.Lines();
    EXPECT_FALSE(written.Logged("font of its own")) << c.label << "\n" << written.Lines();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::vector<FontRow> fonts = PdfFonts(out);
    ASSERT_EQ(fonts.size(), 1u) << c.label;
    EXPECT_TRUE(fonts[0].embedded) << fonts[0].line;
    const std::string text = test_tools::RunTool("(pdftotext -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find("FACADE"), std::string::npos) << c.label << ": " << text;
    EXPECT_NE(text.find("Hello, Kemal"), std::string::npos) << c.label << ": " << text;
    EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 100) << c.label;
  }
}

// A ToUnicode map that reads a code otherwise than its encoding (code 0x41
// shows "A" and reads "X") keeps the font for new text: the written map
// keeps the imported reading, so the page reads as before. 8-bit text
// writes the font's codes as they are; UTF-16 text leaves that code to the
// page and gives its "A" a free code, so that it reads as written.
TEST(NewTextWithImportedFont, OwnToUnicodeMapsKeepTheFontAndTheirText) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  const std::string source = engineobj_test::TmpPath("own_tounicode_source.pdf");
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <41> <0058> <42> <0042> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  engineobj_test::WriteFile(
      source, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 65 /LastChar 66 "
                  "/Widths [667 667] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R /ToUnicode 8 0 R >>",
                  "AB",
                  {"<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-203 -303 1050 910] "
                   "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 688 /StemV 80 /FontFile2 7 0 R >>",
                   impfont_test::Stream("/Length1 " + std::to_string(program.size()), program),
                   impfont_test::Stream("", map)}));
  std::string report;
  ASSERT_TRUE(engineobj_test::QpdfCheck(source, &report)) << report;
  for (const bool utf16 : {false, true}) {
    const std::string out =
        engineobj_test::TmpPath(std::string("own_tounicode_out") + (utf16 ? "_utf16" : "") + ".pdf");
    const TImportThenWrite written =
        ImportThenWrite(source, out, "LiberationSans", utf16 ? cpUnicode : cp1252, "BAAB", false, utf16);
    ASSERT_GE(written.font, 0) << written.Lines();
    EXPECT_FALSE(written.Logged("written with a font of its own")) << written.Lines();
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    ASSERT_EQ(PdfFonts(out).size(), 1u) << utf16;
    const auto pageText = [&out](int page) {
      return test_tools::RunTool("(pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " -enc UTF-8 '" + out + "' - 2>/dev/null)");
    };
    EXPECT_NE(pageText(1).find("XB"), std::string::npos) << pageText(1);
    if (utf16) {
      EXPECT_NE(pageText(2).find("BAAB"), std::string::npos) << pageText(2);
    }
    EXPECT_GT(DarkPixels(out, 2, 40, 490, 400, 530), 100) << utf16;
  }
}

// A Type 1 CFF subset names the glyphs it holds under /CharSet: the font of
// an imported page that took new text and a font new text loads alike.
TEST(NewTextWithImportedFont, CFFSubsetsListTheirGlyphsUnderCharSet) {
  ASSERT_INSTALLED(engineobj_test::FileExists(kNimbusSansOTF), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  const std::string merged = engineobj_test::TmpPath("charset_merged_out.pdf");
  ASSERT_GE(ImportThenWrite(Type1CPage(), merged, "NimbusSans-Regular", cp1252, "FACE Hello").font, 0);
  const std::string engineFont = CIDFontType0CPage(cp1252);
  for (const std::string& pdf : {merged, engineFont}) {
    SCOPED_TRACE(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(pdf, &report)) << report;
    // The /CharSet names and the glyph names of the program, without
    // .notdef, each sorted.
    const std::string lists = test_tools::RunTool(
        "/usr/bin/python3 -c \"\nimport io, sys, pikepdf\nfrom fontTools.cffLib import CFFFontSet\n"
        "pdf = pikepdf.open(sys.argv[1])\nfor o in pdf.objects:\n"
        "    if not isinstance(o, pikepdf.Dictionary) or o.get('/Type') != '/FontDescriptor' or '/FontFile3' not in "
        "o:\n"
        "        continue\n"
        "    c = CFFFontSet(); c.decompile(io.BytesIO(o.FontFile3.read_bytes()), None)\n"
        "    names = [n for n in c[c.fontNames[0]].charset if n != '.notdef']\n"
        "    print(''.join('/' + n for n in sorted(str(o.get('/CharSet', '')).split('/')[1:])))\n"
        "    print(''.join('/' + n for n in sorted(names)))\n\" '" + pdf + "'");
    const std::size_t line = lists.find('\n');
    ASSERT_NE(line, std::string::npos) << lists;
    const std::string charSet = lists.substr(0, line), program = lists.substr(line + 1);
    EXPECT_EQ(charSet + "\n", program);
    EXPECT_FALSE(charSet.empty());
  }
}

// Two CIDs that a CIDToGIDMap sends to one glyph with widths more than a
// unit apart cannot both agree with the merged program: asking for the
// font fails with the inconsistent-widths error. One unit apart is
// tolerated and the text is written.
TEST(NewTextWithImportedFont, CIDsSharingAGlyphMustAgreeOnItsWidth) {
  const std::string program =
      engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_INSTALLED(!program.empty(), "fonts-liberation");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0,
                   "python3-fonttools");
  const int widthF = LiberationGlyphs("F").at(0).second;
  for (const int apart : {2, 1}) {
    SCOPED_TRACE(apart);
    CIDSource twins{"twin F", {43, 72, 2, 4, 5, 6}, false, "FACE", ""};
    twins.twinF = widthF + apart;
    const std::string source = engineobj_test::TmpPath("cid_twin_source_" + std::to_string(apart) + ".pdf");
    engineobj_test::WriteFile(source, CIDFontPage(twins, program));
    if (apart > 1) {
      EXPECT_EQ(SetFontRefusal(source, "LiberationSans", cpUnicode),
                "Embedded font contains inconsistent glyph widths!");
      continue;
    }
    const std::string out = engineobj_test::TmpPath("cid_twin_out.pdf");
    const TImportThenWrite written = ImportThenWrite(source, out, "LiberationSans", cpUnicode, "FACE");
    ASSERT_GE(written.font, 0) << written.Lines();
    EXPECT_FALSE(written.Logged("written with a font of its own")) << written.Lines();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find("FACE"), std::string::npos) << text;
  }
}

// A page showing "AB" in a Type 0 font (Identity-H, ToUnicode) whose
// /CIDFontType0 descendant embeds a CID-keyed CFF program of the CIDs 1 to 6
// (A B C x y z) drawn from DejaVu Sans, whose notdef glyph draws a box.
std::string NotdefBoxCIDPage() {
  const std::string otf = engineobj_test::TmpPath("notdef_box_cid.otf");
  int status = -1;
  const std::string made = test_tools::RunTool(
      "/usr/bin/python3 '" TARVONI_TESTS_DIR "/make_cid_cff_font.py' --identity '" +
          std::string(test_fonts::FontFile("DejaVu Sans:style=Book")) +
          "' /usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H '" + otf + "' TestCID ABCxyz 2>&1",
      &status);
  EXPECT_EQ(status, 0) << made;
  // The program's bytes go to a file, its widths (in glyph order, CIDs
  // being glyph ids) and the notdef charstring's size to standard output.
  const std::string cff = otf + ".cff";
  std::istringstream info(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\n"
      "f = TTFont('" + otf + "')\n"
      "open('" + cff + "', 'wb').write(f.reader['CFF '])\n"
      "cs = f['CFF '].cff.topDictIndex[0].CharStrings\n"
      "n = cs[f.getGlyphOrder()[0]]; n.compile()\n"
      "print(len(n.bytecode), ' '.join(str(f['hmtx'][g][0]) for g in f.getGlyphOrder()))\""));
  std::size_t notdefSize = 0;
  info >> notdefSize;
  std::string widths;
  std::getline(info, widths);
  EXPECT_GT(notdefSize, 3u);
  const std::string source = engineobj_test::TmpPath("notdef_box_cid_source.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
          impfont_test::Stream("", "BT /F1 24 Tf 20 40 Td <00010002> Tj ET"),
          "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+TestCID /Encoding /Identity-H /DescendantFonts [6 0 R] "
          "/ToUnicode 9 0 R >>",
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+TestCID /CIDSystemInfo << /Registry (Adobe) "
          "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [0 [" + widths + "]] >>",
          "<< /Type /FontDescriptor /FontName /ABCDEF+TestCID /Flags 4 /FontBBox [-200 -300 1100 1000] "
          "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
          impfont_test::Stream("/Subtype /CIDFontType0C", engineobj_test::ReadFile(cff)),
          impfont_test::Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 "
                                   "begincodespacerange <0000> <FFFF> endcodespacerange 6 beginbfchar <0001> <0041> "
                                   "<0002> <0042> <0003> <0043> <0004> <0078> <0005> <0079> <0006> <007A> "
                                   "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"),
      }));
  return source;
}

// New text in an imported CID-keyed CFF font whose notdef glyph draws a box
// fails with the prohibited-notdef error (which ends the document) where a
// character of it would show CID 0: the page would show the box. Text the
// program holds is written as before.
TEST(NewTextWithImportedFont, CIDCFFNotdefThatDrawsIsNotReferenced) {
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const std::string source = NotdefBoxCIDPage();
  const struct {
    const char* text;
    bool written;
  } cases[] = {{"xy", true}, {"xq", false}};
  for (const auto& c : cases) {
    const std::string out = engineobj_test::TmpPath(std::string("notdef_box_cid_out_") + c.text + ".pdf");
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
    EXPECT_EQ(Append(pdf), 1);
    EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(pdf->SetPageFormat(1), 0);  // pfDIN_A4
    EXPECT_EQ(Append(pdf), 1);
    ASSERT_GE(SetFontA(pdf, "TestCID", 0, 24, true, cpUnicode), 0);
    const std::int32_t rc = WriteTextA(pdf, 50, 500, c.text);
    const char* message = GetErrorMessage(pdf);
    const std::string seen = message ? message : "";
    if (!c.written) {
      EXPECT_NE(rc, 1) << c.text;
      EXPECT_NE(seen.find("Page references prohibited notdef glyph!"), std::string::npos) << seen;
      DeletePDF(pdf);
      continue;
    }
    EXPECT_EQ(rc, 1) << seen;
    EXPECT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    const std::string text = test_tools::RunTool("(pdftotext -f 2 -l 2 -enc UTF-8 '" + out + "' - 2>/dev/null)");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}


namespace {

// A page showing "FACADE" in a Type 0 font (Identity-H, no ToUnicode map)
// whose /CIDFontType0 descendant holds the NimbusSans Type 1 program under
// /FontFile: a CID is the position of its glyph among the program's
// charstrings (fontTools reads them in program order). `cidCount` gets the
// number of glyphs.
std::string Type1CIDPage(std::size_t& cidCount) {
  const std::string path = test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1");
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools import t1Lib\nf = t1Lib.T1Font('" + path +
      "')\nf.parse()\nnames = list(f.font['CharStrings'].keys())\nprint(len(names), ' '.join(str(names.index(n)) "
      "for n in ['F', 'A', 'C', 'D', 'E']))\""));
  std::map<char, int> cidOf;
  in >> cidCount;
  for (char ch : std::string("FACDE")) in >> cidOf[ch];
  std::string shown;
  for (char ch : std::string("FACADE")) shown += Hex4(cidOf[ch]);
  const std::string program = impfont_test::NimbusType1Program(false);
  const std::size_t eexec = program.find("eexec");
  EXPECT_NE(eexec, std::string::npos);
  const std::string source = engineobj_test::TmpPath("type1_cid_source.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>",
           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
           "<< /Type /Font /Subtype /Type0 /BaseFont /NimbusSans-Regular /Encoding /Identity-H "
           "/DescendantFonts [6 0 R] >>",
           impfont_test::Stream("", "BT /F1 24 Tf 10 40 Td <" + shown + "> Tj ET"),
           "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NimbusSans-Regular /CIDSystemInfo << "
           "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 667 >>",
           "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 4 /FontBBox [-200 -300 1000 900] "
           "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 8 0 R >>",
           impfont_test::Stream("/Length1 " + std::to_string(eexec + 6) + " /Length2 " +
                                    std::to_string(program.size() - eexec - 6) + " /Length3 0",
                                program)}));
  return source;
}

} // namespace

// A Type 1 program in the /CIDFontType0 descendant of an imported Type 0
// font takes new text into that font: one composite font is written, with
// the whole program, a ToUnicode map from the glyph names (the imported
// font has none) and, in PDF/A-1 output only, a /CIDSet of every CID the
// program holds. MuPDF draws the imported page as before (poppler does not
// draw this kind of font) and reads and draws the new text.
TEST(NewTextWithImportedFont, Type1ProgramOfACIDFontTakesNewGlyphs) {
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools, pikepdf, PIL' >/dev/null 2>&1") == 0,
                   "python3-fonttools, python3-pikepdf, python3-pil");
  ASSERT_INSTALLED(std::system("mutool -v >/dev/null 2>&1") == 0, "mupdf-tools");
  std::size_t glyphs = 0;
  const std::string source = Type1CIDPage(glyphs);
  ASSERT_GT(glyphs, 100u);
  std::string report;
  ASSERT_TRUE(engineobj_test::QpdfCheck(source, &report)) << report;
  constexpr std::int32_t pvPDFA_2005 = 14;
  for (const std::int32_t version : {0, pvPDFA_2005}) {
    SCOPED_TRACE(version ? "PDF/A-1b" : "plain");
    const std::string out = engineobj_test::TmpPath("type1_cid_out_" + std::to_string(version) + ".pdf");
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1);
    if (version) {
      ASSERT_EQ(pdf->SetPDFVersion(version), 0);
    }
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    ASSERT_EQ(EndPage(pdf), 1);
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_GE(SetFontA(pdf, "NimbusSans-Regular", 0, 24, true, cpUnicode), 0);
    EXPECT_EQ(WriteTextA(pdf, 10, 40, "DECAF Hello"), 1);
    ASSERT_EQ(EndPage(pdf), 1);
    // The engine draws the new text too, before the file is written.
    const std::string drawn = out + ".engine.png";
    ASSERT_GE(RenderPageToImage(pdf, 2, drawn.c_str(), 72, 0, 0, 0, 2, 0, 2), 0);
    const std::string engineDark = test_tools::RunTool(
        "/usr/bin/python3 -c \"from PIL import Image\nim = Image.open('" + drawn +
        "').convert('L')\nprint(sum(1 for v in im.getdata() if v < 128))\"");
    EXPECT_GT(std::atoi(engineDark.c_str()), 150) << engineDark;
    ASSERT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << report;
    // The font dictionaries by subtype, and the CIDs of the CIDSet.
    const std::string fonts = test_tools::RunTool(
        "/usr/bin/python3 -c \"import pikepdf\npdf = pikepdf.open('" + out +
        "')\nfor o in pdf.objects:\n    if isinstance(o, pikepdf.Dictionary) and o.get('/Type') == '/Font':\n"
        "        print(o.Subtype)\n    if isinstance(o, pikepdf.Dictionary) and o.get('/Type') == "
        "'/FontDescriptor':\n        print('FontFile' if '/FontFile' in o else 'no FontFile')\n"
        "        if '/CIDSet' in o:\n            bits = o.CIDSet.read_bytes()\n"
        "            print('CIDSet', sum(1 for i in range(len(bits) * 8) if bits[i >> 3] & (0x80 >> (i & 7))))\"");
    const std::string cidSet = version ? "CIDSet " + std::to_string(glyphs) + "\n" : "";
    EXPECT_EQ(fonts, "/Type0\n/CIDFontType0\nFontFile\n" + cidSet) << fonts;
    // MuPDF's text, without the spaces it puts where a glyph is narrower
    // than its advance.
    std::string text = test_tools::RunTool("(mutool draw -F txt '" + out + "' 2 2>/dev/null)");
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }),
               text.end());
    EXPECT_EQ(text, "DECAFHello");
    test_tools::RunTool("mutool draw -r 72 -o '" + out + ".mu-%d.ppm' '" + out + "' 2>/dev/null");
    test_tools::RunTool("mutool draw -r 72 -o '" + source + ".mu-%d.ppm' '" + source + "' 2>/dev/null");
    const rendered_page::Raster was = rendered_page::ReadPPM(source + ".mu-1.ppm");
    const rendered_page::Raster imported = rendered_page::ReadPPM(out + ".mu-1.ppm");
    ASSERT_FALSE(was.data.empty());
    EXPECT_EQ(rendered_page::DifferentPixels(was, imported, 8), 0);
    const rendered_page::Raster added = rendered_page::ReadPPM(out + ".mu-2.ppm");
    int dark = 0;
    for (double y = 30; y < 70; ++y)
      for (double x = 5; x < 200; ++x) {
        const rendered_page::Rgb c = added.At(x, y);
        if (c.r >= 0 && c.r < 128 && c.g < 128 && c.b < 128) ++dark;
      }
    EXPECT_GT(dark, 150);
  }
}

} // namespace new_text_imported_font_test
