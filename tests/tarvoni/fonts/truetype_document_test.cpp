// TrueType fonts for new text written into documents: subset programs,
// widths and ToUnicode maps checked with qpdf, poppler and fontTools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "run_tool.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace truetype_document_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::CPDFTrueType;

// These paths are filled in during static initialization, before any test body runs, so the tests
// can use them in their ASSERT_INSTALLED conditions.
const char* kDejaVuSans = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* kDejaVuSerif = test_fonts::FontFile("DejaVu Serif:style=Book");
const char* kZenHei = test_fonts::FontFile("WenQuanYi Zen Hei");
const char* kLiberationSans = test_fonts::FontFile("Liberation Sans:style=Regular");

// stat also succeeds for a directory; the predefined CMap test relies on that when it asks for
// poppler's cMap folder.
bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

using test_tools::RunTool;

// The document is written to memory first and then copied to a file under the output root, because
// qpdf, poppler and fontTools are run as separate programs and need a path. Fonts and page content
// have to be complete, and the fonts still alive, when this is called.
std::string Save(CPDF& pdf, const std::string& name) {
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  const std::string path = std::string(test_build::OutputRoot()) + "/" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The tools
  // started with the returned path therefore see the complete file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.GetBuffer(0)), static_cast<std::streamsize>(out.GetSize()));
  return path;
}

// Both the exit status and the printed text count: a file that qpdf accepts with a warning fails
// here too. The checks are not fatal, so the caller goes on to its own checks and reports those as
// well.
void ExpectCleanCheck(const std::string& path) {
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// Decodes by hand into UTF-16 code units, the form WriteTextW takes. The input has to be
// well-formed UTF-8: the lead byte alone decides how many bytes are read, with no check of the
// bytes that follow or of the end of the string. An empty string gives an empty result.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, and the masks below strip its length bits. For
    // 0xE4, n is 3 and 0x04 remains.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n == 2) c &= 0x1F;
    else if (n == 3) c &= 0x0F;
    else if (n == 4) c &= 0x07;
    // Each following byte adds six bits. E4 B8 AD runs from 0x4 through 0x138 to 0x4E2D.
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (c > 0xFFFF) {
      // Values above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600 after the subtraction;
      // its upper ten bits are 0x3D and its lower ten 0x200, which gives D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// One text line: "BT /name size Tf x y Td (codes) Tj ET".
void WriteLine(Tarvoni::CPDFTemplate& page, DRV_FONT::IFont& font, double size, double y, const std::string& utf8) {
  // The font is added to the page's resources before its name is fetched, because the Tf operator
  // finds the font only through the resource name.
  page.AddResource(&font);
  DOCDRV::CStream& out = *page.CurrentStream();
  char head[128];
  std::snprintf(head, sizeof(head), "BT %s %g Tf 40 %g Td (", Tarvoni::CurrentName(&font), size, y);
  out.Write(head, static_cast<std::uint32_t>(std::strlen(head)));
  // The size given to the font has to be the one written in the Tf operator, or the measured width
  // would not belong to the text as drawn.
  font.SetFontSize(size);
  const std::u16string text = FromUtf8(utf8);
  // The length counts UTF-16 units, not characters: a surrogate pair counts as two.
  std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
  double width = 0;
  // The font appends its codes to the same stream, between the opening parenthesis of the head and
  // the closing one of the tail, so the three writes must stay in this order. A fatal assertion
  // needs a function returning void and leaves only this helper: the calling test continues with
  // an unfinished text object.
  ASSERT_GE(font.WriteTextW(out, reinterpret_cast<const std::uint16_t*>(text.data()), length, width, 0, 0, 100, spaces),
            0);
  const char tail[] = ") Tj ET\n";
  // One less than sizeof keeps the terminating zero out of the content stream.
  out.Write(tail, sizeof(tail) - 1);
}

// One line of the page and the font it is set in. Code page 39 makes the loader build a CID font
// with two-byte codes, while 2 gives a simple font with one byte per character. The text is UTF-8
// and begins with an ASCII label, by which the Arabic line is recognised later.
struct Line {
  const char* font;
  std::int32_t codePage;
  std::string text;
};

// Each script goes the whole way: UTF-8 text is written through its own subset font, the document
// is saved, and poppler has to list the fonts as embedded subsets and extract the same text again.
TEST(TrueTypeDocument, ScriptsOfTheWorldComeBackFromSubsetFonts) {
  ASSERT_INSTALLED(Exists(kDejaVuSans) && Exists(kZenHei) && Exists(kLiberationSans),
                   "fonts-dejavu-core, fonts-wqy-zenhei or fonts-liberation");
  // Literals are split where a hex escape is followed by a letter that is also a hex digit:
  // without the split, \x9F and the e after it would be read as one escape.
  const std::vector<Line> lines = {
      {kLiberationSans, 2, "Latin: Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, \xE2\x82\xAC 12"},
      {kDejaVuSans, 39, "Greek: \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5"},
      {kDejaVuSerif, 39, "Cyrillic: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
      {kZenHei, 39, "CJK: \xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {kDejaVuSans, 39, "Arabic: \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
  };
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  // Content has to be begun before the first WriteLine, which appends to the page's current
  // stream.
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  std::vector<std::unique_ptr<CPDFTrueType>> fonts;
  double y = 740;
  for (const Line& line : lines) {
    // The page is given the address of each font. Holding the fonts by unique_ptr keeps those
    // addresses fixed while the vector grows. Being declared after the document, the fonts are
    // also destroyed before it.
    fonts.push_back(std::make_unique<CPDFTrueType>(static_cast<std::int32_t>(fonts.size()), &pdf));
    ASSERT_EQ(fonts.back()->LoadFromFile(line.font, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, line.codePage), 0)
        << line.font;
    EXPECT_EQ(fonts.back()->IsCIDFont(), line.codePage == 39);
    WriteLine(*page, *fonts.back(), 14, y, line.text);
    // Zero missing glyphs shows that the chosen font covers the line, so a later difference in the
    // extracted text is not caused by a gap in the font.
    EXPECT_EQ(fonts.back()->GetMissingCount(), 0u) << line.text;
    y -= 30;
  }
  const std::string path = Save(pdf, "truetype_scripts.pdf");
  ExpectCleanCheck(path);

  // Every font is embedded as a subset.
  const std::string list = RunTool("pdffonts '" + path + "'");
  std::size_t rows = 0, start = 0;
  for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string row = list.substr(start, end - start);
    // Skips the heading and the rule that pdffonts prints above the fonts. A CID font passes as
    // well, since its type reads CID TrueType.
    if (row.find("TrueType") == std::string::npos) continue;
    EXPECT_EQ(row[6], '+') << row;  // a subset tag of six letters
    // The two words are neighbouring columns, embedded and subset, and both have to say yes.
    EXPECT_NE(row.find("yes yes"), std::string::npos) << row;
    ++rows;
  }
  EXPECT_EQ(rows, lines.size()) << list;

  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  for (const Line& line : lines) {
    if (line.text.compare(0, 7, "Arabic:") == 0) {
      // Readers order right-to-left runs themselves: the letters must be there.
      EXPECT_NE(text.find("\xD8\xB3"), std::string::npos) << text;
      // The first and last letters of the word are looked for separately, so the order in which
      // the reader returns them does not matter.
      EXPECT_NE(text.find("\xD9\x85"), std::string::npos) << text;
      continue;
    }
    EXPECT_NE(text.find(line.text), std::string::npos) << line.text << "\n---\n" << text;
  }
}

// Checks the subset programs themselves, apart from the PDF around them: one from a simple font
// and one from a CID font, each opened by the engine's own reader and by fontTools, which must
// agree on the number of glyphs.
TEST(TrueTypeDocument, SubsetProgramsReadBackWithTheEngineAndFontTools) {
  ASSERT_INSTALLED(Exists(kDejaVuSans) && Exists(kZenHei), "fonts-dejavu-core or fonts-wqy-zenhei");
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  CPDFTrueType simple(0, &pdf), cid(1, &pdf);
  ASSERT_EQ(simple.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 2), 0);
  ASSERT_EQ(cid.LoadFromFile(kZenHei, 1, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 39), 0);
  WriteLine(*page, simple, 12, 700, "Hello \xC3\xA9t\xC3\xA9 fi");
  WriteLine(*page, cid, 12, 680, "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C abc");
  // Saving comes before the loop, which reads the programs that writing the document has left in
  // the output streams of the fonts' readers.
  const std::string path = Save(pdf, "truetype_programs.pdf");
  ExpectCleanCheck(path);

  for (CPDFTrueType* font : {&simple, &cid}) {
    const DRV_FONT::CFontOutput& program = font->Reader()->GetOutputStream();
    ASSERT_GT(program.Size(), 100u);
    // The engine's reader opens the subset as a font file.
    DRV_FONT::CFontStream stream;
    stream.AttachBuffer(program.Data(), program.Size());
    // The reader gets the address of this pointer and sets the glyph map through it, but the test
    // has to delete the map. The inner block ends the reader's life first, so the map is not
    // deleted under a live reader.
    DRV_FONT::IGlyphManager* map = nullptr;
    DRV_FONT::TFontMetrics metrics;
    std::uint32_t cp = 2;
    {
      DRV_FONT::CTrueType reader(&stream, &map, &metrics, nullptr);
      EXPECT_NO_THROW(reader.OpenEmbedded(nullptr, &cp, font->IsCIDFont()));
      EXPECT_EQ(reader.NumGlyphs(), font->Reader()->SubsetGlyphCount());
    }
    delete map;
    const std::string file = std::string(test_build::OutputRoot()) + (font == &cid ? "/subset_cid.ttf" : "/subset_simple.ttf");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.Data()), static_cast<std::streamsize>(program.Size()));
    ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0,
                     "python3-fonttools");
    int status = 0;
    // fontTools parses a table only when it is asked for, so the script touches every table before
    // printing the count. A table it cannot parse raises an exception and shows up as a non-zero
    // status.
    const std::string out = RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f=TTFont('" + file +
                                        "'); [f[t] for t in f.keys()]; print(f['maxp'].numGlyphs)\"",
                                    &status);
    EXPECT_EQ(status, 0) << out;
    // std::stoul stops at the newline after the printed number.
    EXPECT_EQ(std::stoul(out), font->Reader()->SubsetGlyphCount()) << out;
  }
  // The subset of a 17 MB collection member stays small.
  EXPECT_LT(cid.Reader()->GetOutputStream().Size(), 64u * 1024);
}

// Goes from scanning a font file to loading a face by its host record. The record has to lead to
// the right member of the collection, since several faces share one file.
TEST(TrueTypeDocument, HostFontRecordLoadsTheCollectionMember) {
  ASSERT_INSTALLED(Exists(kZenHei), "fonts-wqy-zenhei");
  Tarvoni::CHostFontList list;
  list.AddSearchPath(kZenHei, false);
  list.ScanFiles();
  const Tarvoni::CHostFont* mono = nullptr;
  // Each head starts a chain of records linked by Next, so both loops are needed to reach every
  // face. The list owns the records: the pointer found here is valid only as long as the list
  // lives.
  for (const auto& head : list.List(Tarvoni::fbtTrueType).Heads)
    for (const Tarvoni::CHostFont* r = head.get(); r; r = r->Next.get())
      if (r->PostScriptNameA == "WenQuanYiZenHeiMono") mono = r;
  ASSERT_NE(mono, nullptr);
  CPDF pdf;
  CPDFTrueType font(0, &pdf);
  ASSERT_EQ(font.LoadFromHostFont(Tarvoni::fltSubset, *mono, DRV_FONT::fsRegular, true, 39), 0);
  EXPECT_EQ(font.GetCollectionIndex(), static_cast<std::int32_t>(mono->Index));
  EXPECT_STREQ(font.GetPostScriptName(), "WenQuanYiZenHeiMono");
  EXPECT_TRUE(font.HasNameKey(0, mono->PostScriptKeys[0]));
  CPDFTrueType missing(1, &pdf);
  // A record that names no existing file has to come back as an error code, compared here as a
  // whole, and not as a font without a program.
  Tarvoni::CHostFont gone;
  gone.FilePath = "/no/such/font.ttf";
  EXPECT_EQ(missing.LoadFromHostFont(Tarvoni::fltSubset, gone, DRV_FONT::fsRegular, true, 39),
            DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106));
}

} // namespace

namespace {

TEST(TrueTypeDocument, SimpleFontsOfOtherCodePagesAndWithoutEmbedding) {
  ASSERT_INSTALLED(Exists(kDejaVuSans) && Exists(kLiberationSans),
                   "fonts-dejavu-core or fonts-liberation");
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  // Code page 1250 (Central European): embedded with its own ToUnicode map.
  CPDFTrueType central(0, &pdf), plain(1, &pdf);
  // Both fonts are loaded with the embedding argument false. This one is still expected to have a
  // font file, while the one loaded with code page 2 is not.
  ASSERT_EQ(central.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, false, 0), 0);
  EXPECT_TRUE(central.HasFontFile());
  ASSERT_EQ(plain.LoadFromFile(kLiberationSans, 0, Tarvoni::fltSubset, DRV_FONT::fsBold, false, 2), 0);
  EXPECT_FALSE(plain.HasFontFile());
  // The line needs Polish letters that code page 1252 lacks, so it can come back intact only if
  // the font's own code page is used for both the codes and the ToUnicode map.
  WriteLine(*page, central, 12, 700, "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84");
  WriteLine(*page, plain, 12, 680, "Plain \xC3\xA4\xC3\xB6\xC3\xBC");
  const std::string path = Save(pdf, "truetype_codepages.pdf");
  ExpectCleanCheck(path);
  const std::string list = RunTool("pdffonts '" + path + "'");
  // The space after the name rules out a longer name such as one with a style suffix.
  EXPECT_NE(list.find("DejaVuSans "), std::string::npos) << list;
  // Not embedded: no subset tag; a bold request of a regular program keeps
  // the program's name (the weight of the program decides the suffix).
  const std::size_t row = list.find("\nLiberationSans ");
  // The newline in the search puts the name at the start of its row, which a subset tag would
  // prevent. The next search starts at this row, so the row of an earlier font cannot satisfy it.
  ASSERT_NE(row, std::string::npos) << list;
  EXPECT_NE(list.find(" no  no ", row), std::string::npos) << list;
  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  EXPECT_NE(text.find("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Plain \xC3\xA4\xC3\xB6\xC3\xBC"), std::string::npos) << text;
}

} // namespace

namespace {

// A subset that cannot be written (a composite naming a component past the
// glyph count) costs the font its embedded program, not the document: the
// code is logged and the font is written without a font file.
TEST(TrueTypeDocument, FailedSubsetLeavesTheFontUnembedded) {
  ASSERT_INSTALLED(Exists(kDejaVuSans), "fonts-dejavu-core");
  // The installed font is copied into memory and only the copy is altered. The buffer is declared
  // before the document and the font, so it outlives both.
  std::vector<std::uint8_t> program;
  {
    std::ifstream in(kDejaVuSans, std::ios::binary);
    program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    DRV_FONT::CFontStream stream;
    stream.AttachBuffer(program.data(), static_cast<std::uint32_t>(program.size()));
    DRV_FONT::IGlyphManager* map = nullptr;
    DRV_FONT::TFontMetrics metrics;
    std::uint32_t cp = 2;
    {
      DRV_FONT::CTrueType reader(&stream, &map, &metrics, nullptr);
      ASSERT_EQ(reader.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false), 0);
      const DRV_FONT::TGlyphLocation& loc = reader.Locations()[map->GetGlyph(0xC1)];
      // Glyph offsets count from the start of the glyf table, so the table's own offset is added
      // to get a position in the file: a table at 1000 and a glyph at 200 give byte 1200.
      const std::size_t at = reader.Table(DRV_FONT::ttGlyf).Offset + loc.Offset;
      // A glyph begins with its contour count, a signed 16-bit number that is negative for a
      // composite, hence the high byte 0xFF. The check is fatal because in a simple glyph the
      // bytes changed below mean something else.
      ASSERT_EQ(program[at], 0xFF);  // a composite
      // The glyph header takes 10 bytes and the component's flags 2, so the component index sits
      // at bytes 12 and 13, high byte first.
      program[at + 12] = 0xFF;       // its first component: glyph 0xFFF0
      program[at + 13] = 0xF0;
    }
    delete map;
  }
  CPDF pdf;
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);
  CPDFTrueType font(0, &pdf);
  // Loading still has to succeed with the altered program; the failure belongs to the writing of
  // the subset in Save.
  ASSERT_EQ(font.LoadFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0, Tarvoni::fltSubset,
                                DRV_FONT::fsRegular, true, 2),
            0);
  // The text must contain the accented A, whose glyph was altered: a glyph that is not used would
  // not be brought into the subset and nothing would fail.
  WriteLine(*page, font, 12, 700, "\xC3\x81" "B");
  std::string path;
  ASSERT_NO_THROW(path = Save(pdf, "truetype_failed_subset.pdf"));
  ExpectCleanCheck(path);
  bool logged = false;
  // The whole log is searched, so the entry may stand at any position among others.
  for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
    logged = logged || std::strcmp(pdf.ErrLog().Entry(i)->Message, "Error reading TrueType font!") == 0;
  EXPECT_TRUE(logged);
  const std::string list = RunTool("pdffonts '" + path + "'");
  const std::size_t row = list.find("DejaVuSans");
  ASSERT_NE(row, std::string::npos) << list;
  EXPECT_NE(list.find(" no  ", row), std::string::npos) << list;
  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  // Extraction depends on the codes and their mapping to characters, not on the outlines, so the
  // text has to survive the loss of the program.
  EXPECT_NE(text.find("\xC3\x81" "B"), std::string::npos) << text;
}

// The load type decides which glyph records exist before any text is written. No text is written
// in this test, so every record counted or found comes from loading alone.
TEST(TrueTypeDocument, LoadTypesCompleteTheEncoding) {
  ASSERT_INSTALLED(Exists(kDejaVuSans), "fonts-dejavu-core");
  CPDF pdf;
  // Form-field font: every code of the encoding at once, no subset tag, and
  // a resource name after the font with its style.
  CPDFTrueType field(0, &pdf);
  ASSERT_EQ(field.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltFullEncoding, DRV_FONT::fsRegular, true, 2), 0);
  EXPECT_TRUE(field.IsEncodingComplete());
  EXPECT_TRUE(field.IsFieldFont());
  EXPECT_EQ(field.SubsetTag()[0], 0);
  EXPECT_GT(field.GetGlyphRecordCount(), 200);
  ASSERT_NE(field.GetOwnName(), nullptr);
  EXPECT_STREQ(field.GetOwnName(), "/DejaVuSans");
  // Completing the code range starts at 32 and ends at 255.
  CPDFTrueType range(1, &pdf);
  ASSERT_EQ(range.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltCompleteRange, DRV_FONT::fsRegular, true, 2), 0);
  EXPECT_TRUE(range.IsEncodingComplete());
  EXPECT_NE(range.Glyphs()->FindByCode(0xE9), nullptr);
  EXPECT_NE(range.Glyphs()->FindByCode(0x41), nullptr);
  // A subset font starts with the records of code 0 and of the space.
  CPDFTrueType subset(2, &pdf);
  ASSERT_EQ(subset.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 2), 0);
  // Fatal, because the next two checks index both records.
  ASSERT_EQ(subset.GetGlyphRecordCount(), 2);
  EXPECT_EQ((*subset.Glyphs())[0].Code, 0);
  EXPECT_EQ((*subset.Glyphs())[1].Code, 32);
  // Six letters and the plus sign make seven characters.
  EXPECT_EQ(std::strlen(subset.SubsetTag()), 7u);
  ASSERT_NE(subset.GetOwnName(), nullptr);
  // Only the prefix is compared. A subset font gets a generated resource name, unlike the
  // form-field font above, which is named after its family.
  EXPECT_EQ(std::strncmp(subset.GetOwnName(), "/FT", 3), 0);
}

// A CID font measures a content string by its two-byte codes, the glyph
// ids of its records: no byte is a space, and the character spacing goes
// with every byte.
TEST(TrueTypeDocument, CIDCodeStringsAreMeasuredByTheirGlyphIds) {
  ASSERT_INSTALLED(Exists(kDejaVuSans), "fonts-dejavu-core");
  CPDF pdf;
  CPDFTrueType font(0, &pdf);
  ASSERT_EQ(font.LoadFromFile(kDejaVuSans, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 39), 0);  // cpUnicode
  ASSERT_TRUE(font.IsCIDFont());
  font.SetFontSize(10);
  DOCDRV::CStream out(64);
  const std::uint16_t text[] = {'A'};
  std::uint32_t length = 1, spaces = 0;
  double width = 0;
  ASSERT_GE(font.WriteTextW(out, text, length, width, 0, 0, 100, spaces), 0);
  const DRV_FONT::TGlyph* a = font.Glyphs()->FindByUnicode('A');
  ASSERT_NE(a, nullptr);
  // This and the next check secure the premise of the byte string below: the code of A differs
  // from 0x0020, and no record answers to 0x0020.
  ASSERT_LT(a->GlyphID, 0x20);
  ASSERT_EQ(font.Glyphs()->FindByGlyph(0x20), nullptr);
  // The code 0x0020 is a glyph id without record, not a space: it adds
  // neither a width nor the word spacing.
  const std::uint8_t codes[] = {std::uint8_t(a->GlyphID >> 8), std::uint8_t(a->GlyphID), 0x00, 0x20, 0x00};
  // At size 10 a width in thousandths of the size is multiplied by 0.01. With a width of 684, A
  // gives 6.84, and four bytes at a spacing of 1.0 add 4.0, together 10.84. If the byte 0x20 were
  // taken for a space, the word spacing of 5.0 would show up in the sum.
  EXPECT_NEAR(font.GetCodeStringWidth(codes, 4, 1.0, 5.0, 100.0), a->Width * 0.01 + 4.0, 1e-5);  // single-precision scale
  // A byte short of a code adds only the character spacing; horizontal
  // scaling applies to the whole.
  EXPECT_NEAR(font.GetCodeStringWidth(codes, 5, 1.0, 5.0, 50.0), (a->Width * 0.01 + 5.0) * 0.5, 1e-5);
  EXPECT_EQ(font.GetCodeStringWidth(codes, 0, 1.0, 5.0, 100.0), 0.0);
}

// A form-field font chosen from a host record is named after the face that
// was loaded, whatever style was asked for.
TEST(TrueTypeDocument, FieldFontNameFollowsTheLoadedFace) {
  ASSERT_INSTALLED(Exists(kDejaVuSans), "fonts-dejavu-core");
  // The weight is held in the bits from 20 upwards and the italic flag in the low bits, so the two
  // are combined with an or. In each case the requested style differs from that of the face, so a
  // name built from the request would not match.
  struct Case {
    const char* face;
    std::uint32_t recordStyle, requested;
    const char* name;
  };
  const Case cases[] = {
      {"DejaVu Sans:style=Bold", 700u << 20, 400u << 20, "/DejaVuSans,Bold"},
      {"DejaVu Sans:style=Bold Oblique", (700u << 20) | DRV_FONT::fsItalic, 400u << 20, "/DejaVuSans,BoldItalic"},
      {"DejaVu Sans:style=Oblique", (400u << 20) | DRV_FONT::fsItalic, 700u << 20, "/DejaVuSans,Italic"},
      {"DejaVu Sans:style=Book", 400u << 20, (700u << 20) | DRV_FONT::fsItalic, "/DejaVuSans"},
  };
  CPDF pdf;
  std::int32_t handle = 0;
  for (const Case& c : cases) {
    Tarvoni::CHostFont record;
    record.FilePath = test_fonts::FontFile(c.face);
    record.Style = c.recordStyle;
    CPDFTrueType field(handle++, &pdf);
    ASSERT_EQ(field.LoadFromHostFont(Tarvoni::fltFullEncoding, record, c.requested, true, 2), 0) << c.face;
    ASSERT_NE(field.GetOwnName(), nullptr);
    EXPECT_STREQ(field.GetOwnName(), c.name) << c.face;
  }
}

// Only the spaces of the family name are left out of a form-field font's
// name; a no-break space is a character of the name.
TEST(TrueTypeDocument, FieldFontNameDropsOnlyTheSpaces) {
  const std::string font = std::string(test_build::OutputRoot()) + "/no_break_family.ttf";
  int status = 0;
  // The arguments set name records by their number: 1 family, 2 style, 4 full name, 6 PostScript
  // name. Only the family holds the no-break space, so the expected name can come from no other
  // record.
  const std::string made = RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR "/font/make_named_font.py' '" + font +
                                       "' '1=No\u00A0Break Sans' 2=Regular '4=No Break Sans' 6=NoBreakSans",
                                   &status);
  ASSERT_EQ(status, 0) << made;
  CPDF pdf;
  CPDFTrueType field(0, &pdf);
  ASSERT_EQ(field.LoadFromFile(font.c_str(), 0, Tarvoni::fltFullEncoding, DRV_FONT::fsRegular, true, 2), 0);
  ASSERT_NE(field.GetOwnName(), nullptr);
  // The ordinary space before Sans is gone, while U+00A0 stays as the single byte A0, not as its
  // two UTF-8 bytes.
  EXPECT_STREQ(field.GetOwnName(), "/No\xA0" "BreakSans");
}

} // namespace

namespace {

// Text through predefined CMaps: UTF-16 codes of UniGB-UTF16-H and
// Shift-JIS codes of 90ms-RKSJ-H.
TEST(TrueTypeDocument, CIDFontsEncodedByPredefinedCMaps) {
  const char* cmaps = "/usr/share/poppler/cMap";
  ASSERT_INSTALLED(Exists(kZenHei) && Exists(cmaps), "fonts-wqy-zenhei or poppler-data");
  CPDF pdf;
  ASSERT_GT(pdf.SetCMapDirA(cmaps, Tarvoni::lcmRecursive), 200);
  // The files are found by name in the directory set just before, so that call has to come first.
  // The result is an index into the CMaps of the document's font sources.
  const std::int32_t gb = pdf.LoadCMap("UniGB-UTF16-H", false);
  const std::int32_t sjis = pdf.LoadCMap("90ms-RKSJ-H", false);
  // Both checks are fatal because the values are cast to an unsigned index below, where a negative
  // one would become huge.
  ASSERT_GE(gb, 0);
  ASSERT_GE(sjis, 0);
  Tarvoni::CFontSources& sources = pdf.FontSources();
  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 612, 792});
  ASSERT_EQ(page->BeginContent(pdf, 4096), 0);

  CPDFTrueType chinese(0, &pdf), japanese(1, &pdf), embedded(2, &pdf);
  // The font receives a pointer to a CMap pair held by the document, along with its index. The
  // fonts are declared after the document and so are destroyed before it.
  ASSERT_EQ(chinese.LoadFromFileWithCMap(kZenHei, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, false,
                                         &sources.CMaps[static_cast<std::size_t>(gb)]->Pair, gb),
            0);
  ASSERT_EQ(japanese.LoadFromFileWithCMap(kZenHei, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, false,
                                          &sources.CMaps[static_cast<std::size_t>(sjis)]->Pair, sjis),
            0);
  ASSERT_EQ(embedded.LoadFromFileWithCMap(kZenHei, 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true,
                                          &sources.CMaps[static_cast<std::size_t>(gb)]->Pair, gb),
            0);
  EXPECT_EQ(chinese.GetTextMode(), DRV_FONT::tmExtCMap);
  EXPECT_EQ(chinese.GetCMapIndex(), gb);
  EXPECT_FALSE(chinese.HasFontFile());
  EXPECT_TRUE(embedded.HasFontFile());

  WriteLine(*page, chinese, 14, 700, "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95");
  WriteLine(*page, embedded, 14, 640, "\xE4\xBD\xA0\xE5\xA5\xBD");
  // Shift-JIS bytes: "nihongo" in kanji.
  page->AddResource(&japanese);
  // This line repeats the steps of WriteLine by hand, because that helper passes UTF-16 to
  // WriteTextW, while here the Shift-JIS bytes themselves go to WriteTextA.
  DOCDRV::CStream& out = *page->CurrentStream();
  char head[96];
  std::snprintf(head, sizeof(head), "BT %s 14 Tf 40 670 Td (", Tarvoni::CurrentName(&japanese));
  out.Write(head, static_cast<std::uint32_t>(std::strlen(head)));
  japanese.SetFontSize(14);
  const char sjisText[] = "\x93\xfa\x96\x7b\x8c\xea";
  // The length counts bytes: three characters of two bytes each.
  std::uint32_t length = 6, spaces = 0;
  double width = 0;
  ASSERT_GE(japanese.WriteTextA(out, sjisText, length, width, 0, 0, 100, spaces), 0);
  out.Write(") Tj ET\n", 8);
  EXPECT_EQ(japanese.GetMissingCount(), 0u);

  const std::string path = Save(pdf, "truetype_cmaps.pdf");
  ExpectCleanCheck(path);
  const std::string list = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(list.find("UniGB-UTF16-H"), std::string::npos) << list;
  EXPECT_NE(list.find("90ms-RKSJ-H"), std::string::npos) << list;
  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  EXPECT_NE(text.find("\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95"), std::string::npos) << text;
  EXPECT_NE(text.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos) << text;
  EXPECT_NE(text.find("\xE4\xBD\xA0\xE5\xA5\xBD"), std::string::npos) << text;
}

// GB2312 text in a font that maps its codes in a (3,3) subtable and also
// has Unicode subtables, in which the same values are Hangul syllables: the
// codes reach the Chinese glyphs (their widths tell), and the ToUnicode map
// gives the Chinese characters back.
TEST(TrueTypeDocument, DoubleByteCodePageTextReachesItsOwnGlyphsAndCharacters) {
  constexpr std::int32_t cpGB2312 = 59;
  const std::string font = std::string(test_build::OutputRoot()) + "/gb2312_codes.ttf";
  int status = 0;
  const std::string made = RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                   "/tarvoni/fonts/make_double_byte_font.py' '" + font + "' 'GB Codes'",
                                   &status);
  ASSERT_EQ(status, 0) << made;
  const std::string path = std::string(test_build::OutputRoot()) + "/gb2312_text.pdf";
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.LoadFontExA(font.c_str(), 0, 0, 10, true, cpGB2312), 0) << pdf.GetErrorMessage();
  // One single-byte letter followed by two double-byte codes, D6D0 and CEC4. The length of 5
  // passed below counts bytes, not the three characters.
  const char text[] = "a\xD6\xD0\xCE\xC4";
  // 500 + 600 + 700 font units at size 10; the Hangul glyphs give 500 + 300 + 400.
  EXPECT_NEAR(pdf.GetTextWidthA(text, 5), 18.0, 1e-4);
  ASSERT_EQ(pdf.WriteTextA(50, 700, text, 5), 0);
  // Starting at -1 makes the check fail if the call leaves the value untouched.
  std::int32_t missing = -1;
  pdf.GetMissingGlyphs(&missing);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  ExpectCleanCheck(path);
  // Compared as a whole and not searched, so stray characters fail too. The newline and the form
  // feed are what pdftotext puts after the line and the page.
  EXPECT_EQ(RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -"), "a\xE4\xB8\xAD\xE6\x96\x87\n\f");
}

} // namespace

}  // namespace truetype_document_test
