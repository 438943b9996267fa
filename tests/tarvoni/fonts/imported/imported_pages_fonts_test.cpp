// Pages imported from corpus files keep their fonts as poppler sees them:
// the same names, types, encodings and embedded, subset and ToUnicode
// flags, and the same extracted text; the output passes qpdf --check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "imported/imported_font_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace imported_pages_fonts_test {

using namespace Tarvoni;

namespace {

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Imports every page of the source into a new file (at a PDF version when
// one is given, with import flags when given) and checks it with qpdf.
void ImportWholeFile(const std::string& source, const std::string& out, std::int32_t version = -1,
                     std::int64_t importFlags = -1) {
  IPDF* pdf = NewPDF();
  if (importFlags >= 0) SetImportFlags(pdf, static_cast<std::uint32_t>(importFlags));
  ASSERT_EQ(CreateNewPDFA(pdf, out.c_str()), 1) << out;
  if (version >= 0) {
    ASSERT_EQ(SetPDFVersion(pdf, version), 1) << out;
  }
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << out;
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0) << out;
  EXPECT_EQ(CloseFile(pdf), 1) << out;
  DeletePDF(pdf);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &report)) << out << "\n" << report;
}

// pdffonts rows without the object numbers, which a copy renumbers.
std::vector<std::string> FontRows(const std::string& path) {
  std::istringstream in(test_tools::RunTool("(pdffonts '" + path + "' 2>/dev/null)"));
  std::vector<std::string> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (n++ < 2 || line.size() < 20) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() > 2) w.resize(w.size() - 2);
    std::string row;
    for (const std::string& word : w) row += word + " ";
    rows.push_back(row);
  }
  return rows;
}

// The qpdf-clean files of the valid corpus, as the reader's corpus table
// records them.
std::vector<std::string> CleanValidFiles() {
  std::vector<std::string> files;
  std::istringstream in(engineobj_test::ReadFile(std::string(TARVONI_TESTS_DIR) + "/tarvoni/reader/corpus_expectations.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "pdf/valid/";
    const std::size_t tab = line.find('\t');
    if (line.rfind(prefix, 0) != 0 || tab == std::string::npos || line.compare(tab + 1, 6, "clean\t") != 0) continue;
    files.push_back(line.substr(prefix.size(), tab - prefix.size()));
  }
  return files;
}

// Files whose pdffonts rows differ for reasons outside the fonts.
const std::map<std::string, const char*> kKnownFontRowDifferences = {
    {"pdfjs-asciihexdecode.pdf", "the font dictionary is a direct object, listed without an object number; the "
                                 "import writes it as an object of its own"},
    {"qpdf-field-types.pdf", "form fields get the appearances the engine builds, which use standard fonts"},
};

// Files whose standard fonts (fonts described by their name alone) are
// written as the document's standard fonts: under the standard name, and
// once for equal dictionaries. The rows pdffonts lists for the output.
const std::map<std::string, std::vector<std::string>> kStandardFontRows = {
    // /Arial without descriptor is Helvetica.
    {"pdfium-bookmarks.pdf", {"Helvetica Type 1 Standard no no no "}},
    // Two equal Helvetica dictionaries.
    {"pdfminer-AcroForm_TEST.pdf", {"Helvetica Type 1 WinAnsi no no no "}},
    {"qpdf-nested-form-xobjects.pdf", {"Helvetica Type 1 WinAnsi no no no "}},
    // A TrueType Courier without program is the standard Courier, a Type 1
    // font.
    {"qpdf-link-annots.pdf", {"Courier Type 1 Standard no no no "}},
};

// Files whose text poppler extracts differently from the output, each with
// the source's text, what the output's holds there, and the reason.
struct TTextDifference {
  const char* Source;
  const char* Output;
  const char* Reason;
};
const std::map<std::string, TTextDifference> kKnownTextDifferences = {};

// Every qpdf-clean file of the corpus, imported whole, keeps its fonts as
// pdffonts lists them and its text as pdftotext extracts it.
TEST(ImportedPageFonts, PdffontsFlagsAndTextAreKept) {
  const std::vector<std::string> files = corpus_sample::Take(CleanValidFiles());
  NEED_CORPUS(!files.empty());
  for (const std::string& file : files) {
    const char* name = file.c_str();
    const std::string source = CorpusPath(name);
    NEED_CORPUS(Exists(source));
    const std::string out = engineobj_test::TmpPath(std::string("impfonts_") + name);
    ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out, -1, 0x8FFFFFFE));
    const auto standard = kStandardFontRows.find(file);
    if (standard != kStandardFontRows.end()) {
      EXPECT_EQ(FontRows(out), standard->second) << name;
    } else if (!kKnownFontRowDifferences.count(file)) {
      EXPECT_EQ(FontRows(out), FontRows(source)) << name;
    }
    const auto text = [](const std::string& path) {
      return test_tools::RunTool("(pdftotext -raw -enc UTF-8 '" + path + "' - 2>/dev/null)");
    };
    std::string want = text(source);
    const auto known = kKnownTextDifferences.find(file);
    if (known != kKnownTextDifferences.end()) {
      const std::size_t at = want.find(known->second.Source);
      EXPECT_NE(at, std::string::npos) << name << ": " << known->second.Reason;
      if (at != std::string::npos) want.replace(at, std::strlen(known->second.Source), known->second.Output);
    }
    EXPECT_EQ(text(out), want) << name;
  }
}

// Font names that are no valid UTF-8 (here the byte E9 of Latin-1) are
// written as /UnknownFont: the fonts' own names, the descendant's and those
// of the descriptors.
TEST(ImportedPageFonts, NamesThatAreNoUTF8AreRepaired) {
  const std::string descriptor =
      " /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>";
  const std::string source = engineobj_test::TmpPath("impfonts_names_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >> >>",
                  impfont_test::Stream("", "BT /F1 40 Tf 20 100 Td <00410042> Tj /F2 20 Tf 0 50 Td (AB) Tj ET"),
                  "<< /Type /Font /Subtype /Type0 /BaseFont /Caf#E9 /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Caf#E9 /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R >>",
                  "<< /Type /FontDescriptor /FontName /Caf#E9" + descriptor,
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Caf#C3#A9 /FirstChar 65 /LastChar 66 /Widths [500 500] "
                  "/FontDescriptor 9 0 R >>",
                  "<< /Type /FontDescriptor /FontName /Caf#C3#A9" + descriptor,
              }));
  const std::string out = engineobj_test::TmpPath("impfonts_names.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out));
  // Per font of the page (any form it was placed in): its name, its
  // descendant's and its descriptor's, as bytes.
  EXPECT_EQ(test_tools::RunTool(
                "/usr/bin/python3 -c \"import pikepdf\n"
                "def fonts(r):\n"
                " for k in (r.get('/Font') or {}).keys(): yield r.Font[k]\n"
                " for k in (r.get('/XObject') or {}).keys(): yield from fonts(r.XObject[k].get('/Resources') or {})\n"
                "def name(f): return bytes(f.unparse()).decode('latin-1')\n"
                "p = pikepdf.open('" + out + "')\n"
                "for f in sorted(fonts(p.pages[0].Resources), key=lambda f: str(f.Subtype)):\n"
                " d = f.DescendantFonts[0] if '/DescendantFonts' in f else f\n"
                " print(name(f.BaseFont), name(d.BaseFont), name(d.FontDescriptor.FontName))\""),
            "/UnknownFont /UnknownFont /UnknownFont\n/Caf#c3#a9 /Caf#c3#a9 /Caf#c3#a9\n");
}

// A page with three composite fonts, /F1 to /F3, whose CIDFontType2
// descendants carry the given entries (each after its descriptor), and the
// TrueType program object 12 their descriptors may name (with a CIDSet,
// object 15, for the descriptor of object 11 when asked).
std::string CompositeFontsSource(const std::string& name, const std::string& first, const std::string& second,
                                 const std::string& third, bool cidSet = false) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  const std::string descriptor =
      "<< /Type /FontDescriptor /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
      "/CapHeight 700 /StemV 80 /FontName /DejaVuSans";
  auto composite = [](const char* base, int descendant) {
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + base +
           " /Encoding /Identity-H /DescendantFonts [" + std::to_string(descendant) + " 0 R] >>";
  };
  auto cidFont = [](const char* base, const std::string& entries) {
    return std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /") + base +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> " + entries + " >>";
  };
  const std::string source = engineobj_test::TmpPath(name);
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 7 0 R /F3 9 0 R >> "
          ">> >>",
          impfont_test::Stream("", "BT /F1 20 Tf 20 200 Td <00240025> Tj /F2 20 Tf 0 -50 Td <00240025> Tj /F3 20 "
                                   "Tf 0 -50 Td <00240025> Tj ET"),
          composite("FontA", 6), cidFont("FontA", first),
          composite("FontB", 8), cidFont("FontB", second),
          composite("FontC", 10), cidFont("FontC", third),
          descriptor + " /FontFile2 12 0 R" + (cidSet ? " /CIDSet 15 0 R >>" : " >>"),
          impfont_test::Stream("/Length1 " + std::to_string(program.size()), program),
          descriptor + " >>",
          impfont_test::Stream("", std::string("\0\0\0\x24\0\x25", 6)),
          impfont_test::Stream("", "\x7f\xff\xff\xff\xff"),
      }));
  return source;
}

// Per composite font of the output's first page, by name: its descendant's
// /CIDToGIDMap (a name, "stream" or "-"), /DW and /DW2 ("-" when absent).
std::string DescendantEntries(const std::string& path) {
  return test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf\n"
      "def fonts(r):\n"
      " for k in (r.get('/Font') or {}).keys(): yield r.Font[k]\n"
      " for k in (r.get('/XObject') or {}).keys(): yield from fonts(r.XObject[k].get('/Resources') or {})\n"
      "p = pikepdf.open('" + path + "')\n"
      "for f in sorted(fonts(p.pages[0].Resources), key=lambda f: str(f.BaseFont)):\n"
      " d = f.DescendantFonts[0]\n"
      " m = d.get('/CIDToGIDMap')\n"
      " m = '-' if m is None else 'stream' if isinstance(m, pikepdf.Stream) else str(m)\n"
      " print(str(f.BaseFont), m, d.get('/DW', '-'), [int(v) for v in d.DW2] if '/DW2' in d else '-')\"");
}

// A CIDFontType2 with a program and without a /CIDToGIDMap stream is
// written with /CIDToGIDMap/Identity (PDF/A-1 output too); a stream stays,
// and a font without program gets no map.
TEST(ImportedPageFonts, EmbeddedCIDFontType2NamesItsGlyphMap) {
  const std::string source =
      CompositeFontsSource("impfonts_gidmap_source.pdf", "/FontDescriptor 11 0 R /W [36 [600 700]]",
                           "/FontDescriptor 13 0 R", "/FontDescriptor 11 0 R /CIDToGIDMap 14 0 R");
  for (std::int32_t version : {7, 14}) {
    const std::string out = engineobj_test::TmpPath("impfonts_gidmap_" + std::to_string(version) + ".pdf");
    ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out, version));
    EXPECT_EQ(DescendantEntries(out), "/FontA /Identity - -\n/FontB - - -\n/FontC stream - -\n") << version;
  }
}

// /DW is written only where it differs from 1000 and /DW2 only with the
// two values it must hold.
TEST(ImportedPageFonts, DefaultCIDWidthsAreWrittenOnlyWhereTheySaySomething) {
  const std::string source = CompositeFontsSource("impfonts_dw_source.pdf",
                                                  "/FontDescriptor 11 0 R /DW 1000 /DW2 [700]",
                                                  "/FontDescriptor 13 0 R /DW 500 /DW2 [880 -900]",
                                                  "/FontDescriptor 11 0 R /DW 1000.0 /DW2 [880 -900 1]");
  const std::string out = engineobj_test::TmpPath("impfonts_dw.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out));
  EXPECT_EQ(DescendantEntries(out),
            "/FontA /Identity - -\n/FontB - 500 [880, -900]\n/FontC /Identity - -\n");
}

// The descriptor of a composite font's CIDFont keeps its /CIDSet in PDF/A-1
// output only; every other output drops it.
TEST(ImportedPageFonts, CIDSetsAreKeptForPDFA1Only) {
  const std::string source = CompositeFontsSource("impfonts_cidset_source.pdf", "/FontDescriptor 11 0 R",
                                                  "/FontDescriptor 13 0 R", "/FontDescriptor 11 0 R", true);
  const struct {
    std::int32_t Version;
    const char* Seen;
  } cases[] = {{7, "False\n"}, {18, "False\n"}, {14, "True\n"}, {16, "True\n"}};
  for (const auto& c : cases) {
    const std::string out = engineobj_test::TmpPath("impfonts_cidset_" + std::to_string(c.Version) + ".pdf");
    ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out, c.Version));
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf\n"
                                  "p = pikepdf.open('" + out + "')\n"
                                  "print(any(isinstance(o, pikepdf.Dictionary) and o.get('/Type') == "
                                  "'/FontDescriptor' and '/CIDSet' in o for o in p.objects))\""),
              c.Seen)
        << c.Version;
    // Text extraction gives what it gives for the source.
    EXPECT_EQ(test_tools::RunTool("(pdftotext '" + out + "' - 2>/dev/null)"),
              test_tools::RunTool("(pdftotext '" + source + "' - 2>/dev/null)"))
        << c.Version;
  }
}

// A Type 3 font without /Resources gets an empty one in PDF/A files only.
TEST(ImportedPageFonts, Type3FontsOfPDFAFilesHaveResources) {
  const std::string source = engineobj_test::TmpPath("impfonts_type3_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> >>",
                  impfont_test::Stream("", "BT /T3 40 Tf 20 100 Td (a) Tj ET"),
                  "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                  "/Widths [1000] >>",
                  impfont_test::Stream("", "1000 0 d0 0 0 500 500 re f"),
              }));
  const struct {
    std::int32_t Version;
    const char* Resources;
  } cases[] = {{7, "None\n"}, {14, "{}\n"}, {18, "{}\n"}};
  for (const auto& c : cases) {
    const std::string out = engineobj_test::TmpPath("impfonts_type3_" + std::to_string(c.Version) + ".pdf");
    ASSERT_NO_FATAL_FAILURE(ImportWholeFile(source, out, c.Version));
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf\n"
                                  "p = pikepdf.open('" + out + "')\n"
                                  "for o in p.objects:\n"
                                  " if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == '/Type3':\n"
                                  "  r = o.get('/Resources'); print(None if r is None else dict(r))\""),
              c.Resources)
        << c.Version;
  }
}

} // namespace

}  // namespace imported_pages_fonts_test
