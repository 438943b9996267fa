// OpenType fonts with CFF outlines written into documents: CFF subsets,
// encodings, widths and ToUnicode maps checked with qpdf, poppler, fontTools
// and against the same text set by mutool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "font/drv_cff.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace opentype_document_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::CPDFOpenType;

// These paths are looked up once, during static initialization, and the bare pointers are used by
// every test below, so the strings behind them have to stay valid for the whole run. A font that
// is not installed is noticed only when a test asks Exists about it.
const char* kNimbusSans = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
const char* kNimbusRomanItalic = test_fonts::FontFile("Nimbus Roman:style=Italic:fontformat=CFF");
const char* kC059Bold = test_fonts::FontFile("C059:style=Bold:fontformat=CFF");
const char* kLibertine = test_fonts::FontFile("Linux Libertine O:style=Regular");
const char* kBiolinum = test_fonts::FontFile("Linux Biolinum O:style=Regular");

// Tells only whether stat can reach the path; a directory would count too. The tests use it in
// ASSERT_INSTALLED before they load a font, so a missing package is reported by its name and not
// as a load failure.
bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

using test_tools::RunTool;

// The names are fixed, so a second write under the same name replaces the first file. Tests that
// loop rely on this and have to finish with a file before the next round writes it again.
std::string TempPath(const std::string& name) { return std::string(test_build::OutputRoot()) + "/" + name; }

// Writes the document to memory first and then to disk, and returns the path for the command line
// tools. Text has to be written before this call; fonts the page refers to have to be alive during
// it.
std::string Save(CPDF& pdf, const std::string& name) {
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  const std::string path = TempPath(name);
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file, so a tool started with the returned path sees all of it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.GetBuffer(0)), static_cast<std::streamsize>(out.GetSize()));
  return path;
}

// Looks at both the exit status and the printed text, so a file that qpdf accepts with a warning
// fails as well. The failures are not fatal: the calling test goes on and can show what else
// differs.
void ExpectCleanCheck(const std::string& path) {
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// The lead byte gives the length of the sequence, and each following byte adds six bits. For the
// euro sign, E2 82 AC: E2 leaves 2, then 2 * 64 + 2 = 0x82, then 0x82 * 64 + 0x2C = 0x20AC. Input
// has to be valid UTF-8 within the Basic Multilingual Plane, because one UTF-16 unit is stored per
// character and no surrogate pairs are made.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n == 2) c &= 0x1F;
    else if (n == 3) c &= 0x0F;
    else if (n == 4) c &= 0x07;
    // The bound on i + k stops a sequence cut off at the end of the string from reading past it;
    // the addition below then moves i beyond the size and ends the loop.
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

// The page comes back through a reference because ASSERT_EQ needs a function that returns void. A
// failed assertion leaves only this helper, not the test that called it. WriteLine writes to the
// page's current stream, so tests call this first.
void Begin(Tarvoni::CPDFPage*& page, CPDF& pdf) {
  page = pdf.AppendPage();
  // 612 by 792 points is US Letter. The page description given to mutool further down uses the
  // same box, which the comparison of the two images depends on.
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
}

// One text line: "BT /name size Tf x y Td (codes) Tj ET".
void WriteLine(Tarvoni::CPDFTemplate& page, DRV_FONT::IFont& font, double size, double y, const std::string& utf8) {
  // The name that Tf selects has to be among the page's resources, so the font is added before its
  // name is written.
  page.AddResource(&font);
  DOCDRV::CStream& out = *page.CurrentStream();
  char head[128];
  // The format has no slash before the name, so CurrentName has to supply it. The opening
  // parenthesis of the string is written here and the closing one with the tail; WriteTextW
  // supplies only what stands between them.
  std::snprintf(head, sizeof(head), "BT %s %g Tf 40 %g Td (", Tarvoni::CurrentName(&font), size, y);
  out.Write(head, static_cast<std::uint32_t>(std::strlen(head)));
  // The Tf operator only tells the reader of the PDF which size is meant; the font object has to
  // be told separately.
  font.SetFontSize(size);
  const std::u16string text = FromUtf8(utf8);
  std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
  double width = 0;
  // A negative result means failure here, and zero or more is accepted. The width and the number
  // of spaces are required by the call but not used by this helper.
  ASSERT_GE(font.WriteTextW(out, reinterpret_cast<const std::uint16_t*>(text.data()), length, width, 0, 0, 100, spaces),
            0);
  const char tail[] = ") Tj ET\n";
  // One less than the array size, so that the terminating null does not end up in the content
  // stream.
  out.Write(tail, sizeof(tail) - 1);
}

// One row of the round trip test. The text is UTF-8, and the code page decides the kind of font:
// 39 is expected to give a CID font, the other value used here a simple one.
struct Line {
  const char* font;
  std::int32_t codePage;
  std::string text;
};

TEST(OpenTypeDocument, CFFFontsWriteTextThatComesBack) {
  ASSERT_INSTALLED(Exists(kNimbusSans) && Exists(kC059Bold) && Exists(kNimbusRomanItalic),
                   "fonts-urw-base35");
  ASSERT_INSTALLED(Exists(kLibertine) && Exists(kBiolinum), "fonts-linuxlibertine");
  // Some literals are split after a hex escape because such an escape takes in all hex digits that
  // follow. Written in one piece, "\x9F" and the "e" after it would be read as a single, too large
  // escape.
  const std::vector<Line> lines = {
      {kNimbusSans, 2, "Nimbus Sans: Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, \xE2\x82\xAC 12 & fi"},
      {kNimbusSans, 39, "Nimbus CID: \xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96\xD0\xB8"},
      {kNimbusRomanItalic, 2, "Nimbus Roman Italic: quick brown fox"},
      {kC059Bold, 39, "C059 Bold: \xC3\x86sop \xC3\xA9t\xC3\xA9"},
      {kLibertine, 2, "Libertine: na\xC3\xAFve caf\xC3\xA9 \xC2\xA9 2024"},
      {kLibertine, 39, "Libertine CID: \xC4\x8C" "esk\xC3\xBD \xE1\xBA\x9E \xCE\xA9"},
      {kBiolinum, 2, "Biolinum: Sphinx of black quartz"},
  };
  CPDF pdf;
  Tarvoni::CPDFPage* page = nullptr;
  Begin(page, pdf);
  // The page keeps referring to the fonts until the document is saved, and their programs are read
  // again after that, so they are held here to the end of the test. Declared after the document,
  // they are destroyed before it.
  std::vector<std::unique_ptr<CPDFOpenType>> fonts;
  double y = 740;
  for (const Line& line : lines) {
    // The size is taken before the new font is added, so the fonts are numbered 0 to 6. Rows that
    // name the same file still get a font object each, which puts a simple and a CID version of
    // one file into the same document.
    fonts.push_back(std::make_unique<CPDFOpenType>(static_cast<std::int32_t>(fonts.size()), &pdf));
    ASSERT_EQ(fonts.back()->LoadFromFile(line.font, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, line.codePage),
              0)
        << line.font;
    EXPECT_EQ(fonts.back()->IsCIDFont(), line.codePage == 39);
    WriteLine(*page, *fonts.back(), 14, y, line.text);
    EXPECT_EQ(fonts.back()->GetMissingCount(), 0u) << line.text;
    y -= 30;
  }
  const std::string path = Save(pdf, "opentype_cff_lines.pdf");
  ExpectCleanCheck(path);

  // Every font is embedded as a subset; a CID font maps its glyph numbers
  // to text, a simple font's encoding names its glyphs.
  const std::string list = RunTool("pdffonts '" + path + "'");
  // Counts the rows of the pdffonts table that name a CFF font. The heading and the ruler under it
  // contain neither type name and are skipped.
  std::size_t rows = 0, start = 0;
  for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string row = list.substr(start, end - start);
    const bool cid = row.find("CID Type 0C") != std::string::npos;
    if (!cid && row.find("Type 1C") == std::string::npos) continue;
    // A subset's name starts with six letters and a plus sign. The index is within the row,
    // because a row that gets here contains a type name of at least seven characters.
    EXPECT_EQ(row[6], '+') << row;
    // The three columns are embedded, subset and ToUnicode. Only the CID fonts are expected to
    // have a ToUnicode map.
    EXPECT_NE(row.find(cid ? "yes yes yes" : "yes yes no"), std::string::npos) << row;
    ++rows;
  }
  EXPECT_EQ(rows, lines.size()) << list;

  // With -raw the text keeps the order of the content stream, so each line written by WriteLine
  // can be searched for as a whole.
  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  for (const Line& line : lines) EXPECT_NE(text.find(line.text), std::string::npos) << line.text << "\n---\n" << text;

  // The embedded programs read back with fontTools as what ttx dumps.
  for (const auto& font : fonts) {
    const DRV_FONT::CFontOutput& program = font->OpenTypeReader()->GetOutputStream();
    ASSERT_GT(program.Size(), 100u);
    const std::string file = TempPath("opentype_subset.cff");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.Data()), static_cast<std::streamsize>(program.Size()));
    int status = 0;
    // fontTools reads parts of a CFF program only when they are asked for. Dumping it to XML,
    // which is thrown away, forces all of it to be parsed, so damage anywhere shows up in the
    // status. The script then prints the number of glyphs and whether the program has the ROS
    // operator of CID-keyed fonts.
    const std::string out = RunTool(
        "/usr/bin/python3 -c \"import io,sys; from fontTools.cffLib import CFFFontSet; "
        "from fontTools.misc.xmlWriter import XMLWriter; c=CFFFontSet(); "
        "c.decompile(io.BytesIO(open('" + file + "','rb').read()), None); c.toXML(XMLWriter(io.StringIO())); "
        "t=c[c.fontNames[0]]; print(len(t.charset), hasattr(t,'ROS'))\"",
        &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream fields(out);
    std::size_t glyphs = 0;
    std::string ros;
    fields >> glyphs >> ros;
    // The charset counts .notdef, so the subset's own glyph list has to include it too. If the
    // script failed, the count read from its output stays 0 and this comparison fails as well.
    EXPECT_EQ(glyphs, font->CFFProgram()->SubsetGlyphs().size()) << out;
    // A name-keyed program stays name-keyed, also inside a CID font.
    EXPECT_EQ(ros, font->CFFProgram()->IsCIDKeyed() ? "True" : "False") << out;
  }
}

// Portable graymap pixels (P5, 8 bits), empty on failure.
std::vector<std::uint8_t> ReadPGM(const std::string& path, int& w, int& h) {
  // The callers set the sizes to 0 beforehand, so a file that cannot be opened gives an empty
  // vector. Comment lines in the header are not handled.
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace character separates the header from the pixels. Skipping more could
  // swallow pixels whose values happen to be whitespace codes.
  in.get();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0));
  if (magic != "P5" || maxval != 255) return {};
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return pixels;
}

// The same line set by the engine and by mutool from the same font renders
// alike.
TEST(OpenTypeDocument, RendersLikeTheSameTextSetByMutool) {
  ASSERT_INSTALLED(Exists(kNimbusSans) && Exists(kLibertine), "fonts-urw-base35 or fonts-linuxlibertine");
  for (const char* fontFile : {kNimbusSans, kLibertine}) {
    const std::string text = "Quick zephyrs blow, vexing daft Jim 0123";
    CPDF pdf;
    Tarvoni::CPDFPage* page = nullptr;
    Begin(page, pdf);
    CPDFOpenType font(0, &pdf);
    ASSERT_EQ(font.LoadFromFile(fontFile, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 2), 0);
    WriteLine(*page, font, 24, 700, text);
    const std::string ours = Save(pdf, "opentype_render_ours.pdf");
    ExpectCleanCheck(ours);

    const std::string content = TempPath("opentype_render_page.txt");
    // Size 24 and position 40 700 have to match what WriteLine writes for the call above,
    // including its fixed x of 40. The text goes into the string unescaped, so it must not contain
    // parentheses or backslashes.
    std::ofstream(content) << "%%MediaBox 0 0 612 792\n%%Font F1 " << fontFile << "\nBT /F1 24 Tf 40 700 Td ("
                           << text << ") Tj ET\n";
    const std::string theirs = TempPath("opentype_render_mutool.pdf");
    int status = 0;
    std::string out = RunTool("mutool create -o '" + theirs + "' '" + content + "'", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string a = TempPath("opentype_render_ours.pgm"), b = TempPath("opentype_render_mutool.pgm");
    // At 72 dpi one pixel is one point, so both pages become images of 612 by 792 pixels.
    out = RunTool("mutool draw -q -r 72 -c gray -o '" + a + "' '" + ours + "' 1 && mutool draw -q -r 72 -c gray -o '" +
                      b + "' '" + theirs + "' 1",
                  &status);
    ASSERT_EQ(status, 0) << out;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<std::uint8_t> pa = ReadPGM(a, wa, ha), pb = ReadPGM(b, wb, hb);
    ASSERT_FALSE(pa.empty());
    // Equal sizes are required before the pixels are compared, because the loop below indexes both
    // images with the length of the first.
    ASSERT_EQ(wa, wb);
    ASSERT_EQ(ha, hb);
    // Ink counts the dark pixels of mutool's page only. A pixel differs when its gray values are
    // more than 64 apart, which leaves room for slightly different smoothing of the edges.
    std::size_t ink = 0, differ = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
      if (pb[i] < 128) ++ink;
      if (std::abs(pa[i] - pb[i]) > 64) ++differ;
    }
    EXPECT_GT(ink, 1000u) << fontFile;  // the reference shows the text
    // About one percent of the ink may differ: with 2000 dark pixels the limit is 2000 / 100 + 1 =
    // 21, so 20 differing pixels still pass.
    EXPECT_LT(differ, ink / 100 + 1) << fontFile;
  }
}

TEST(OpenTypeDocument, HostFontListLoadsOpenTypeRecords) {
  ASSERT_INSTALLED(Exists(kLibertine), "fonts-linuxlibertine");
  Tarvoni::CHostFontList list;
  list.AddSearchPath(kLibertine, false);
  list.ScanFiles();
  // The records hang in chains behind the heads of the list, and the loop keeps the last one it
  // meets. The list owns it, so the list has to outlive its use in LoadFromHostFont.
  const Tarvoni::CHostFont* record = nullptr;
  for (const auto& head : list.List(Tarvoni::fbtOpenType).Heads)
    for (const Tarvoni::CHostFont* r = head.get(); r; r = r->Next.get()) record = r;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->CIDInfo, nullptr);  // a name-keyed CFF program
  CPDF pdf;
  CPDFOpenType font(0, &pdf);
  ASSERT_EQ(font.LoadFromHostFont(Tarvoni::fltSubset, *record, DRV_FONT::fsRegular, true, 2), 0);
  EXPECT_STREQ(font.GetPostScriptName(), "LinLibertineO");
  // The font file is OpenType, but with this code page the font reports itself as a Type 1 font
  // with a bare CFF program.
  EXPECT_EQ(font.GetFontType(), DRV_FONT::ftType1);
  EXPECT_EQ(font.GetFontFileSubtype(), DRV_FONT::ffsType1C);
}

} // namespace

namespace {

// Widths a caller prescribes for codes (as an imported /Widths array does)
// reach the embedded CFF program: its charstring of A carries the new width,
// as the font dictionary's /Widths does.
TEST(OpenTypeDocument, PrescribedWidthsAreWrittenIntoTheEmbeddedProgram) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  CPDF pdf;
  Tarvoni::CPDFPage* page = nullptr;
  Begin(page, pdf);
  CPDFOpenType font(0, &pdf);
  ASSERT_EQ(font.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 2), 0);
  // An identity table: each entry maps a code to itself, so the single width passed below is meant
  // for code 65, the letter A. V is given no width and has to keep the 667 of the program.
  std::uint16_t codes[256];
  for (std::uint16_t i = 0; i < 256; ++i) codes[i] = i;
  const float widthOfA = 670;  // the program says 667
  ASSERT_TRUE(font.OpenTypeReader()->SetWidths(codes, 'A', 1, &widthOfA));
  WriteLine(*page, font, 24, 700, "AVA");
  const std::string path = Save(pdf, "opentype_prescribed_widths.pdf");
  ExpectCleanCheck(path);

  const DRV_FONT::CFontOutput& program = font.OpenTypeReader()->GetOutputStream();
  const std::string file = TempPath("opentype_prescribed_widths.cff");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(program.Data()), static_cast<std::streamsize>(program.Size()));
  int status = 0;
  // fontTools learns the width of a charstring only by running it, so both glyphs are drawn with a
  // pen that does nothing before their widths are printed.
  const std::string widths = RunTool(
      "/usr/bin/python3 -c \"import io; from fontTools.cffLib import CFFFontSet; "
      "from fontTools.pens.basePen import NullPen; c=CFFFontSet(); "
      "c.decompile(io.BytesIO(open('" + file + "','rb').read()), None); t=c[c.fontNames[0]]; "
      "[t.CharStrings[n].draw(NullPen()) for n in ('A','V')]; print(t.CharStrings['A'].width, t.CharStrings['V'].width)\"",
      &status);
  EXPECT_EQ(status, 0) << widths;
  EXPECT_EQ(widths, "670 667\n");
  // The -a option makes grep treat the output as text although it holds binary streams. The search
  // covers the 60 lines after /Widths because qpdf's QDF form puts array elements on lines of
  // their own.
  const std::string dict =
      RunTool("qpdf --qdf --object-streams=disable '" + path + "' - | grep -a -A60 '/Widths'");
  EXPECT_NE(dict.find("670"), std::string::npos) << dict;
}

// The descriptor of an embedded simple CFF font lists the glyph names of
// its subset under /CharSet (all but .notdef, as its charset has them); a
// CID font lists its CIDs under /CIDSet instead.
TEST(OpenTypeDocument, SubsetCFFDescriptorsListTheirGlyphNames) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  CPDF pdf;
  Tarvoni::CPDFPage* page = nullptr;
  Begin(page, pdf);
  // Both fonts come from the same file and differ in the code page, so any difference between
  // their descriptors comes from the kind of font.
  CPDFOpenType simple(0, &pdf), cid(1, &pdf);
  ASSERT_EQ(simple.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 2), 0);
  ASSERT_EQ(cid.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 39), 0);
  WriteLine(*page, simple, 24, 700, "Nimbus ABC");
  WriteLine(*page, cid, 24, 650, "Nimbus CID");
  const std::string path = Save(pdf, "opentype_charset.pdf");
  ExpectCleanCheck(path);
  int status = 0;
  // Sorting by subtype puts /Type0 before /Type1 whatever the resource names are, so the output
  // can be compared as a whole. For the CID font the descriptor is reached through its descendant.
  // The slice drops .notdef, the first entry of the charset.
  const std::string entries = RunTool(
      "/usr/bin/python3 -c \"import io, pikepdf; from fontTools.cffLib import CFFFontSet\n"
      "p = pikepdf.open('" + path + "')\n"
      "r = p.pages[0].Resources.Font\n"
      "for f in sorted((r[k] for k in r.keys()), key=lambda f: str(f.Subtype)):\n"
      " d = f.DescendantFonts[0].FontDescriptor if '/DescendantFonts' in f else f.FontDescriptor\n"
      " c = CFFFontSet(); c.decompile(io.BytesIO(d.FontFile3.read_bytes()), None)\n"
      " names = ''.join('/' + n for n in list(c[c.fontNames[0]].charset)[1:])\n"
      " print(str(f.Subtype), d.get('/CharSet') == names, str(d.get('/CharSet')), '/CIDSet' in d)\"",
      &status);
  EXPECT_EQ(status, 0) << entries;
  EXPECT_EQ(entries, "/Type0 False None True\n/Type1 True /space/A/B/C/N/b/i/m/s/u False\n");
}

// A simple font whose subset glyphs all carry the standard names of the
// characters its base encoding gives their codes has an encoding with that
// base encoding only; the text still comes back.
TEST(OpenTypeDocument, StandardGlyphNamesNeedNoDifferences) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  // The word after each encoding name tells whether a /Differences array is present; False is what
  // this test is about.
  const struct {
    std::int32_t codePage;
    const char* encoding;
  } cases[] = {{2, "/WinAnsiEncoding False\n"}, {62, "/MacRomanEncoding False\n"}};
  for (const auto& c : cases) {
    CPDF pdf;
    Tarvoni::CPDFPage* page = nullptr;
    Begin(page, pdf);
    CPDFOpenType font(0, &pdf);
    ASSERT_EQ(font.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, c.codePage), 0);
    WriteLine(*page, font, 24, 700, "Nimbus ABC");
    const std::string path = Save(pdf, "opentype_base_encoding_" + std::to_string(c.codePage) + ".pdf");
    ExpectCleanCheck(path);
    int status = 0;
    const std::string entries = RunTool(
        "/usr/bin/python3 -c \"import pikepdf\n"
        "p = pikepdf.open('" + path + "')\n"
        "r = p.pages[0].Resources.Font\n"
        "for k in r.keys(): e = r[k].Encoding; print(str(e.BaseEncoding), '/Differences' in e)\"",
        &status);
    EXPECT_EQ(status, 0) << entries;
    EXPECT_EQ(entries, c.encoding) << c.codePage;
    // The error output of pdftotext is discarded, so only extracted text is searched.
    EXPECT_NE(RunTool("(pdftotext '" + path + "' - 2>/dev/null)").find("Nimbus ABC"), std::string::npos);
  }
}

// Measuring the two-byte codes of a CID font while taking their text adds
// the character spacing once per byte, as the text width does.
TEST(OpenTypeDocument, CIDCodesTakeTheCharacterSpacingPerByte) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  CPDF pdf;
  Tarvoni::CPDFPage* page = nullptr;
  Begin(page, pdf);
  CPDFOpenType font(0, &pdf);
  ASSERT_EQ(font.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 39), 0);
  WriteLine(*page, font, 20, 700, "AB");
  // .notdef and the space entered the subset first: A and B are 2 and 3.
  const std::uint8_t codes[] = {0, 2, 0, 3};
  double plain = 0, spaced = 0;
  std::vector<std::uint16_t> text;
  bool complete = false;
  // The first call measures without spacing at 100 percent and serves as the reference for the
  // second.
  ASSERT_EQ(font.MeasureText(codes, 4, plain, text, complete, 0, 0, 100), 1);
  EXPECT_TRUE(complete);
  EXPECT_EQ(text, (std::vector<std::uint16_t>{0x41, 0x42}));
  // Emptied so that the second call starts from the same state as the first.
  text.clear();
  ASSERT_EQ(font.MeasureText(codes, 4, spaced, text, complete, 1, 0, 50), 1);
  EXPECT_GT(plain, 0);
  // The scale applies to the spacing too: four bytes with a spacing of 1 at 50 percent add 4 * 1 *
  // 0.5 = 2. Counted once per two-byte code it would add only 1.
  EXPECT_NEAR(spaced, plain * 0.5 + 4 * 1 * 0.5, 1e-9);
  EXPECT_NEAR(spaced, font.GetCodeStringWidth(codes, 4, 1, 0, 50), 1e-9);
}

// A simple font gives its text through its encoding: an embedded one
// through an encoding of its own, one that is not embedded through the
// encoding its code page names; neither needs a ToUnicode map.
TEST(OpenTypeDocument, SimpleFontsGiveTheirTextThroughTheirEncoding) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  const struct {
    std::int32_t codePage;
    bool embed;
    const char* facts;  // /Encoding, ToUnicode
  } cases[] = {{2, true, "dict False\n"}, {2, false, "/WinAnsiEncoding False\n"},
               {66, true, "dict False\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + (c.embed ? " embedded" : " not embedded"));
    CPDF pdf;
    Tarvoni::CPDFPage* page = nullptr;
    Begin(page, pdf);
    CPDFOpenType font(0, &pdf);
    ASSERT_EQ(font.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, c.embed, c.codePage), 0);
    WriteLine(*page, font, 24, 700, "Nimbus ABC");
    const std::string path = Save(pdf, "opentype_simple_text_" + std::to_string(c.codePage) +
                                           (c.embed ? "_embedded.pdf" : "_not_embedded.pdf"));
    ExpectCleanCheck(path);
    int status = 0;
    // Prints "none" without an /Encoding, the name if it is a name object, and "dict" otherwise,
    // followed by whether the font has a ToUnicode map.
    const std::string facts = RunTool(
        "/usr/bin/python3 -c \"import pikepdf\n"
        "p = pikepdf.open('" + path + "')\n"
        "r = p.pages[0].Resources.Font\nf = r[list(r.keys())[0]]\n"
        "e = f.get('/Encoding')\n"
        "print('none' if e is None else str(e) if isinstance(e, pikepdf.Name) else 'dict', '/ToUnicode' in f)\"",
        &status);
    EXPECT_EQ(status, 0) << facts;
    EXPECT_EQ(facts, c.facts);
    EXPECT_NE(RunTool("(pdftotext '" + path + "' - 2>/dev/null)").find("Nimbus ABC"), std::string::npos);
  }
}

// Without a base encoding the differences start with the first code and a
// space before its name; the text still comes back.
TEST(OpenTypeDocument, DifferencesWithoutBaseEncodingSetTheFirstCodeApart) {
  ASSERT_INSTALLED(Exists(kNimbusSans), "fonts-urw-base35");
  constexpr std::int32_t cpPDFDoc = 66;
  CPDF pdf;
  Tarvoni::CPDFPage* page = nullptr;
  Begin(page, pdf);
  CPDFOpenType font(0, &pdf);
  ASSERT_EQ(font.LoadFromFile(kNimbusSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, cpPDFDoc), 0);
  WriteLine(*page, font, 24, 700, "AB CA");
  const std::string path = Save(pdf, "opentype_pdfdoc_differences.pdf");
  ExpectCleanCheck(path);
  // The raw bytes of the file are searched, so the spacing inside the array matters and the
  // encoding has to be written uncompressed.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A occurs twice in the text but is listed once. B and C follow A without numbers of their own
  // because their codes, 66 and 67, continue from 65.
  EXPECT_NE(bytes.find("/Differences[32 /space 65/A/B/C]"), std::string::npos);
  EXPECT_NE(RunTool("(pdftotext '" + path + "' - 2>/dev/null)").find("AB CA"), std::string::npos);
}

} // namespace

}  // namespace opentype_document_test
