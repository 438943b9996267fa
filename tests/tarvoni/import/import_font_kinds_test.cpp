// Fonts of imported pages that lean on the standard fonts and composite
// fonts that share their descendant: a name that is no standard font is
// reported and becomes Helvetica, standard fonts named alike are one font written under the
// standard name, composite fonts drawing from one descendant through one
// CMap become one font of the document, simple fonts
// sharing a descriptor and their widths are one font, and a
// composite font without descendant is left out. The fonts join the
// document's font list.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "font_files.h"
#include "hand_made_files.h"
#include "import_fixture.h"

namespace import_font_kinds_test {

using hand_made_files::OnePage;
using hand_made_files::Pike;
using import_fixture::Stream;

class ImportFontKindsTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontKindsTest() : ImportDocumentTest("font_kinds_") {}

  // Imports the page of the two fonts /F1 and /F2 and checks whether they
  // became one font of the document and one object of the written file.
  void ExpectTheTwoFontsShared(const std::string& source, const std::string& output, bool shared) {
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string written = Create(output);
    EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    EXPECT_EQ(Tarvoni::GetFontCount(pdf), shared ? 1 : 2);
    Close(written);
    Tarvoni::CloseImportFile(pdf);
    EXPECT_EQ(Pike(written, "(lambda f: f.F1.objgen == f.F2.objgen)(pdf.pages[0].Resources.Font)"),
              shared ? "True\n" : "False\n");
  }
};

constexpr const char* kInvalidName = "Invalid standard font name!";

// A font without program that leans on the standard metrics (no
// descriptor or no widths of its own) and names no standard font is
// reported and becomes Helvetica, with the widths it gives and without the
// descriptor of the font it named; standard names and their fixed aliases
// keep their font (names merely like them do not), and a described font its
// name.
TEST_F(ImportFontKindsTest, AFontWithoutProgramNamingNoStandardFontIsReportedAndBecomesHelvetica) {
  // Widths for the codes of "Hello".
  std::string widths = "/FirstChar 72 /LastChar 111 /Widths [";
  for (int code = 72; code <= 111; ++code) widths += " 500";
  widths += "]";
  const struct {
    const char* Name;
    std::string Font;
    bool Reported;
    // /Subtype, /BaseFont, the first of the /Widths and the /FontName of
    // the descriptor of the written font.
    const char* Written;
  } cases[] = {
      {"unknown name", "<< /Type /Font /Subtype /Type1 /BaseFont /FooBar >>", true, "/Type1 /Helvetica None None"},
      {"unknown name with widths", "<< /Type /Font /Subtype /Type1 /BaseFont /FooBar " + widths + " >>", true,
       "/Type1 /Helvetica [500] None"},
      {"unknown name, descriptor without widths", "<< /Type /Font /Subtype /TrueType /BaseFont /FooBar "
                                                  "/FontDescriptor 6 0 R >>", true, "/Type1 /Helvetica None None"},
      {"unknown name, descriptor without widths, Type1", "<< /Type /Font /Subtype /Type1 /BaseFont /FooBar "
                                                         "/FontDescriptor 6 0 R >>", true, "/Type1 /Helvetica None None"},
      {"alias", "<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>", false, "/Type1 /Helvetica-Bold None None"},
      {"standard", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", false, "/Type1 /Times-Roman None None"},
      {"standard name of a TrueType font", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial "
                                           "/Encoding /WinAnsiEncoding >>", false, "/Type1 /Helvetica None None"},
      {"family name only", "<< /Type /Font /Subtype /Type1 /BaseFont /Times >>", true, "/Type1 /Helvetica None None"},
      {"style on a standard name", "<< /Type /Font /Subtype /Type1 /BaseFont /Times,Bold >>", true,
       "/Type1 /Helvetica None None"},
      {"other case", "<< /Type /Font /Subtype /Type1 /BaseFont /helvetica >>", true, "/Type1 /Helvetica None None"},
      {"font like Arial", "<< /Type /Font /Subtype /Type1 /BaseFont /ArialMT >>", true, "/Type1 /Helvetica None None"},
      {"other family", "<< /Type /Font /Subtype /Type1 /BaseFont /Verdana >>", true, "/Type1 /Helvetica None None"},
      {"described", "<< /Type /Font /Subtype /TrueType /BaseFont /FooBar " + widths +
                    " /FontDescriptor 6 0 R >>", false, "/TrueType /FooBar [500] /FooBar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "standard" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        ReaderTest::MakePdf(
            {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                 "/Resources << /Font << /F1 5 0 R >> >> >>"},
             {4, Stream("", "BT /F1 12 Tf 20 100 Td (Hello) Tj ET")},
             {5, c.Font},
             {6, "<< /Type /FontDescriptor /FontName /FooBar /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                 "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"}}));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(Logged(kInvalidName), c.Reported);
    EXPECT_EQ(Pike(output,
                   "(lambda f: '%s %s %s %s' % (f.Subtype, f.BaseFont, "
                   "[int(w) for w in f.Widths][:1] if '/Widths' in f else None, "
                   "f.FontDescriptor.FontName if '/FontDescriptor' in f else None))"
                   "(pdf.pages[0].Resources.Font.F1)"),
              std::string(c.Written) + "\n");
    EXPECT_EQ(engineobj_test::RunTool("pdftotext '" + output + "' - 2>/dev/null").substr(0, 5), "Hello");
  }
}

// A described font without program whose codes follow a standard encoding
// is drawn by a font of the document or an installed font of its name when
// that font gives every code the width the file gives; the found font is
// written with its program and keeps the page's codes and text. Other
// widths, or /Differences, keep the font the file describes.
TEST_F(ImportFontKindsTest, AFontWithoutProgramIsDrawnByTheFontOfItsNameAndWidths) {
  const std::string mono = test_fonts::FontFile("DejaVu Sans Mono:style=Book");
  ASSERT_FALSE(mono.empty());
  // Widths for the codes of "Hello" (72 to 111).
  auto widths = [](const std::string& of) {
    std::string text = "/FirstChar 72 /LastChar 111 /Widths [";
    for (int code = 72; code <= 111; ++code) text += " " + of;
    return text + "]";
  };
  // Helvetica's widths of H, e, l and o.
  std::string helvetica = "/FirstChar 72 /LastChar 111 /Widths [";
  for (int code = 72; code <= 111; ++code)
    helvetica += code == 72 ? " 722" : code == 101 || code == 111 ? " 556" : code == 108 ? " 222" : " 0";
  helvetica += "]";
  const std::string monoFont = "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSansMono /FontDescriptor 6 0 R ";
  // DejaVu Sans, found by the names fontconfig knows it under, with no
  // font folder of the caller's.
  const std::string sans = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_FALSE(sans.empty());
  const std::string sansWidths =
      "/FirstChar 72 /LastChar 111 /Widths [751 294 294 655 557 862 748 787 603 787 694 634 610 731 684 988 685 610 "
      "685 390 336 390 837 500 500 612 634 549 634 615 352 634 633 277 277 579 277 974 633 611]";
  auto sansFont = [&](const char* name) {
    return std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + name +
           " /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding " + sansWidths + " >>";
  };
  const struct {
    const char* Name;
    std::string Font;
    // The font the document holds before the import ("": none).
    const char* Loaded;
    // The file of the font drawing the page, or null for the font the file
    // describes; whether the page's font is the one the document held.
    const char* Installed;
    bool Reused;
    // /BaseFont of the written font (without a subset tag), and whether
    // its descriptor carries a program.
    const char* Written;
  } cases[] = {
      {"installed font, equal widths", monoFont + "/Encoding /WinAnsiEncoding " + widths("602") + " >>", "",
       mono.c_str(), false, "/DejaVuSansMono True"},
      {"installed font, other widths", monoFont + "/Encoding /WinAnsiEncoding " + widths("500") + " >>", "", nullptr,
       false, "/DejaVuSansMono False"},
      {"differences", monoFont + "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [72 /H] >> " +
                          widths("602") + " >>", "", nullptr, false, "/DejaVuSansMono False"},
      // A text map that gives a code other text than its encoding keeps the
      // file's font; one that gives the encoding's text does not.
      {"text map of other text", monoFont + "/Encoding /WinAnsiEncoding " + widths("602") + " /ToUnicode 7 0 R >>",
       "", nullptr, false, "/DejaVuSansMono False"},
      {"text map of the encoding's text",
       monoFont + "/Encoding /WinAnsiEncoding " + widths("602") + " /ToUnicode 8 0 R >>", "", mono.c_str(), false,
       "/DejaVuSansMono True"},
      {"PostScript name", sansFont("DejaVuSans"), "", sans.c_str(), false, "/DejaVuSans True"},
      {"PostScript name of a subset", sansFont("ABCDEF+DejaVuSans"), "", sans.c_str(), false, "/DejaVuSans True"},
      {"family name", sansFont("DejaVu#20Sans"), "", sans.c_str(), false, "/DejaVuSans True"},
      {"font of the document", monoFont + "/Encoding /WinAnsiEncoding " + widths("602") + " >>", "DejaVu Sans Mono",
       mono.c_str(), true, "/DejaVuSansMono True"},
      {"standard font of the document", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 6 0 R "
                                        "/Encoding /WinAnsiEncoding " + helvetica + " >>", "Helvetica", nullptr, true,
       "/Helvetica None"},
  };
  const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                                "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <48> ";
  const std::string toUnicodeEnd = " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "described" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        ReaderTest::MakePdf(
            {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                 "/Resources << /Font << /F1 5 0 R >> >> >>"},
             {4, Stream("", "BT /F1 12 Tf 20 100 Td (Hello) Tj ET")},
             {5, c.Font},
             {6, "<< /Type /FontDescriptor /FontName /Described /Flags 32 /FontBBox [0 -200 1000 900] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
             {7, Stream("", toUnicode + "<005A>" + toUnicodeEnd)},
             {8, Stream("", toUnicode + "<0048>" + toUnicodeEnd)}}));
    const std::string output = Create(file + "_out.pdf");
    if (*c.Loaded) {
      ASSERT_EQ(Tarvoni::Append(pdf), 1);
      ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::FontFolder("DejaVu Sans Mono:style=Book"), false), 0);
      ASSERT_GE(Tarvoni::SetFontA(pdf, c.Loaded, 0, 10.0, true, 2), 0) << Tarvoni::GetErrorMessage(pdf);
      ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 10, "Hi"), 1);
      ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    }
    const std::int32_t before = Tarvoni::GetFontCount(pdf);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    EXPECT_GT(Tarvoni::ImportPDFFile(pdf, *c.Loaded ? 2 : 1, 1.0, 1.0), 0);
    // The document's own font draws the page: no font joins the list.
    if (c.Reused) {
      EXPECT_EQ(Tarvoni::GetFontCount(pdf), before);
    }
    std::string paths;
    for (std::int32_t handle = 0; handle < Tarvoni::GetFontCount(pdf); ++handle) {
      Tarvoni::TPDFFontInfo info{};
      info.StructSize = sizeof(info);
      ASSERT_EQ(Tarvoni::GetFontInfoEx(pdf, handle, &info), 1);
      if (info.FontFilePathA && *info.FontFilePathA) paths += std::string(info.FontFilePathA) + "\n";
    }
    if (c.Installed) {
      EXPECT_EQ(paths, std::string(c.Installed) + "\n");
    }
    Close(output);
    Tarvoni::CloseImportFile(pdf);
    const std::string page = *c.Loaded ? "pdf.pages[1]" : "pdf.pages[0]";
    EXPECT_EQ(Pike(output, "(lambda f: '/%s %s' % (str(f.BaseFont)[1:].split('+')[-1], ('/FontFile2' in f.FontDescriptor or '/FontFile' in "
                           "f.FontDescriptor) if '/FontDescriptor' in f else None))(" + page + ".Resources.Font.F1)"),
              std::string(c.Written) + "\n");
    if (c.Reused) {
      EXPECT_EQ(Pike(output, page + ".Resources.Font.F1.objgen == list(pdf.pages[0].Resources.Font.items())[0][1].objgen"),
                "True\n");
    }
    const std::string pageNumber = *c.Loaded ? "2" : "1";
    // The page's font as a reader sees it: embedded when the found font draws it.
    const std::string fonts =
        engineobj_test::RunTool("pdffonts -f " + pageNumber + " -l " + pageNumber + " '" + output + "' 2>/dev/null");
    const std::size_t line = fonts.find(std::string(c.Written + 1, std::strchr(c.Written, ' ')));
    ASSERT_NE(line, std::string::npos) << fonts;
    const std::string row = fonts.substr(line, fonts.find('\n', line) - line);
    // The row ends with the emb, sub and uni columns and the object's number.
    std::istringstream columns(row);
    std::vector<std::string> words{std::istream_iterator<std::string>(columns), std::istream_iterator<std::string>()};
    ASSERT_GE(words.size(), 5u) << fonts;
    EXPECT_EQ(words[words.size() - 5] == "yes", c.Installed != nullptr) << fonts;
    const std::string text =
        engineobj_test::RunTool("pdftotext -f " + pageNumber + " -l " + pageNumber + " '" + output + "' - 2>/dev/null");
    // The text reads as it did in the file.
    const std::string read = engineobj_test::RunTool("pdftotext -f 1 -l 1 '" + source + "' - 2>/dev/null");
    EXPECT_EQ(text, read);
    EXPECT_EQ(text.substr(1, 4), "ello");
  }
}

// A font of a page described by its standard name alone is drawn by the
// standard font of that name the caller made in the same code page: no
// font joins the list, and the page names the caller's font. Another code
// page, an encoding of its own or widths other than the standard ones keep
// the page's own font.
TEST_F(ImportFontKindsTest, AStandardFontOfAPageIsTheCallersStandardFontOfItsCodePage) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont ";
  // Widths of the codes of "Hello" (72 to 111): Helvetica's, or all alike.
  auto widths = [](bool helvetica) {
    std::string text = "/FirstChar 72 /LastChar 111 /Widths [";
    for (int code = 72; code <= 111; ++code)
      text += !helvetica                    ? " 500"
              : code == 72                  ? " 722"
              : code == 101 || code == 111 ? " 556"
              : code == 108                 ? " 222"
                                            : " 0";
    return text + "]";
  };
  const struct {
    const char* Name;
    std::string Font;
    bool Reused;
  } cases[] = {
      {"WinAnsi", font + "/Helvetica /Encoding /WinAnsiEncoding >>", true},
      {"alias", font + "/Arial /Encoding /WinAnsiEncoding >>", true},
      {"standard widths", font + "/Helvetica /Encoding /WinAnsiEncoding " + widths(true) + " >>", true},
      {"no encoding", font + "/Helvetica >>", false},
      {"other widths", font + "/Helvetica /Encoding /WinAnsiEncoding " + widths(false) + " >>", false},
      {"differences", font + "/Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [72 /H] >> >>",
       false},
      {"other font", font + "/Times-Roman /Encoding /WinAnsiEncoding >>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "callers_standard" + std::to_string(&c - cases);
    const std::string source =
        Source(file + ".pdf", ReaderTest::MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                                                       "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
                                                   {4, Stream("", "BT /F1 12 Tf 20 100 Td (Hello) Tj ET")},
                                                   {5, c.Font}}));
    const std::string output = Create(file + "_out.pdf");
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12.0, false, 2), 0) << Tarvoni::GetErrorMessage(pdf);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 10, "Hi"), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::int32_t before = Tarvoni::GetFontCount(pdf);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
    EXPECT_EQ(Tarvoni::GetFontCount(pdf), c.Reused ? before : before + 1);
    Close(output);
    Tarvoni::CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "pdf.pages[1].Resources.Font.F1.objgen == "
                           "list(pdf.pages[0].Resources.Font.items())[0][1].objgen"),
              c.Reused ? "True\n" : "False\n");
    // The text reads as it did in the file.
    EXPECT_EQ(engineobj_test::RunTool("pdftotext -f 2 -l 2 '" + output + "' - 2>/dev/null"),
              engineobj_test::RunTool("pdftotext -f 1 -l 1 '" + source + "' - 2>/dev/null"));
  }
}

// Composite fonts drawing from one descendant through one encoding are one
// font of the document when the import normalises (without it each stays a
// font of its own). Their ToUnicode
// maps become one: a font without a map takes the other's, maps of other
// codes are merged into one map written anew; maps that give a code other
// text (code 0 included) keep their fonts apart.
TEST_F(ImportFontKindsTest, CompositeFontsOfOneDescendantAreOne) {
  const std::string descendant =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> /FontDescriptor 9 0 R /DW 500 >>";
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                          "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar ";
  const struct {
    const char* Name;
    std::uint32_t Flags2;
    const char* FirstToUnicode;   // /ToUnicode entry of the first font
    const char* SecondToUnicode;  // /ToUnicode entry of the second font
    bool Shared;
    const char* Text;  // what the shared font's map gives codes 24 and 25 (hex)
  } cases[] = {
      {"normalised", 2, "/ToUnicode 10 0 R", "", true, "A-"},
      {"normalised, same map", 2, "/ToUnicode 10 0 R", "/ToUnicode 10 0 R", true, "A-"},
      {"normalised, other map", 2, "/ToUnicode 10 0 R", "/ToUnicode 11 0 R", false, ""},
      // The first font takes the second one's map over.
      {"normalised, map taken over", 2, "", "/ToUnicode 11 0 R", true, "B-"},
      {"not normalised", 0, "/ToUnicode 10 0 R", "", false, ""},
      {"not normalised, same map", 0, "/ToUnicode 10 0 R", "/ToUnicode 10 0 R", false, ""},
      {"maps of other codes", 2, "/ToUnicode 10 0 R", "/ToUnicode 12 0 R", true, "AC"},
      {"maps of other codes, normalised", 2, "/ToUnicode 12 0 R", "/ToUnicode 10 0 R", true, "AC"},
      // Code 0 is a code like any other.
      {"other text for code 0", 0, "/ToUnicode 13 0 R", "/ToUnicode 14 0 R", false, ""},
      {"other text for code 0, normalised", 2, "/ToUnicode 13 0 R", "/ToUnicode 14 0 R", false, ""},
      {"same text for code 0", 2, "/ToUnicode 13 0 R", "/ToUnicode 15 0 R", true, "A-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    pdf->SetImportFlags2(c.Flags2);
    const std::string file = "composite" + std::to_string(&c - cases);
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
                {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] " +
                         std::string(c.FirstToUnicode) + " >>"},
                 {6, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] " +
                         std::string(c.SecondToUnicode) + " >>"},
                 {8, descendant},
                 {9, "<< /Type /FontDescriptor /FontName /Cid /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                 {10, Stream("", map + "<0024> <0041> endbfchar endcmap end end")},
                 {11, Stream("", map + "<0024> <0042> endbfchar endcmap end end")},
                 {12, Stream("", map + "<0025> <0043> endbfchar endcmap end end")},
                 {13, Stream("", map + "<0000> <0058> endbfchar 1 beginbfchar <0024> <0041> endbfchar endcmap end end")},
                 {14, Stream("", map + "<0000> <0059> endbfchar endcmap end end")},
                 {15, Stream("", map + "<0000> <0058> endbfchar endcmap end end")}}));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(Pike(output, "(lambda f: f.F1.objgen == f.F2.objgen)(pdf.pages[0].Resources.Font)"),
              c.Shared ? "True\n" : "False\n");
    // Every written font that had a map still maps its codes.
    const bool first = *c.FirstToUnicode != 0, second = *c.SecondToUnicode != 0;
    EXPECT_EQ(Pike(output, "[int('/ToUnicode' in f) for f in (pdf.pages[0].Resources.Font.F1, "
                           "pdf.pages[0].Resources.Font.F2)]"),
              "[" + std::to_string(first || (c.Shared && second)) + ", " +
                  std::to_string(second || (c.Shared && first)) + "]\n");
    if (!c.Shared) continue;
    // The map the shared font is written with, as a reader takes it.
    EXPECT_EQ(Pike(output, "''.join((lambda r: chr(int(r.group(1), 16)) if r else '-')("
                           "__import__('re').search(b'<00' + k + b'> *<([0-9A-Fa-f]{4})>', "
                           "pdf.pages[0].Resources.Font.F1.ToUnicode.read_bytes())) for k in (b'24', b'25'))"),
              std::string(c.Text) + "\n");
  }
}

// Composite fonts encoding their text through embedded CMaps of one name
// are one font when the import normalises and the CMaps are the same;
// a CMap of that name with other mappings keeps its font apart.
TEST_F(ImportFontKindsTest, CompositeFontsThroughEmbeddedCMapsOfOneNameAreOne) {
  auto cmap = [](int firstCID) {
    return Stream("/Type /CMap /CMapName /Custom-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                  "/Supplement 0 >>",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> def /CMapName /Custom-H def /CMapType 1 def "
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> " +
                      std::to_string(firstCID) +
                      " endcidrange endcmap CMapName currentdict /CMap defineresource pop end end");
  };
  const struct {
    const char* Name;
    std::uint32_t Flags2;
    int SecondFirstCID;
    bool Shared;
  } cases[] = {
      {"same CMap program", 2, 0, true},
      {"other mappings", 2, 1, false},
      {"not normalised", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    pdf->SetImportFlags2(c.Flags2);
    const std::string file = "cmap_streams" + std::to_string(&c - cases);
    const std::string composite = "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /DescendantFonts [8 0 R] /Encoding ";
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
                {{5, composite + "10 0 R >>"},
                 {6, composite + "11 0 R >>"},
                 {8, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) "
                     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /DW 500 >>"},
                 {9, "<< /Type /FontDescriptor /FontName /Cid /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                 {10, cmap(0)},
                 {11, cmap(c.SecondFirstCID)}}));
    const std::string output = ImportWhole(source, file + "_out.pdf");
    EXPECT_EQ(Pike(output, "(lambda f: f.F1.objgen == f.F2.objgen)(pdf.pages[0].Resources.Font)"),
              c.Shared ? "True\n" : "False\n");
  }
}

// Standard fonts of a page that draw every code alike are one font: the
// same standard font through the same base encoding, or through the same
// /Differences object, with the same widths. An alias is written under the
// standard name, and a name that is no standard font as Helvetica: the
// plain one, also where the file's descriptor called the font symbolic.
TEST_F(ImportFontKindsTest, StandardFontsNamedAlikeAreOneFont) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont ";
  const std::string source = Source(
      "shared_standard.pdf",
      OnePage("/Resources << /Font << /H1 5 0 R /H2 6 0 R /D1 7 0 R /D2 8 0 R /D3 9 0 R /W1 10 0 R /W2 11 0 R "
              "/A1 12 0 R /A2 13 0 R /U1 14 0 R /U2 15 0 R /P1 16 0 R /S1 17 0 R /S2 18 0 R >> >>",
              {{5, font + "/Times-Roman /Encoding 20 0 R >>"},
               {6, font + "/Times-Roman /Encoding 21 0 R >>"},
               {7, font + "/Courier /Encoding 22 0 R >>"},
               {8, font + "/Courier /Encoding 22 0 R >>"},
               {9, font + "/Courier /Encoding 23 0 R >>"},
               {10, font + "/Helvetica /FirstChar 65 /LastChar 65 /Widths [500] >>"},
               {11, font + "/Helvetica /FirstChar 65 /LastChar 65 /Widths [700] >>"},
               {12, font + "/Arial,Bold >>"},
               {13, font + "/Helvetica-Bold >>"},
               {14, font + "/FooBar >>"},
               {15, font + "/FooBar /FontDescriptor 24 0 R >>"},
               {16, font + "/Helvetica >>"},
               {17, font + "/Symbol /Encoding /WinAnsiEncoding >>"},
               {18, font + "/Symbol /Encoding /WinAnsiEncoding >>"},
               {20, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>"},
               {21, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>"},
               {22, "<< /Type /Encoding /Differences [65 /B] >>"},
               {23, "<< /Type /Encoding /Differences [65 /C] >>"},
               {24, "<< /Type /FontDescriptor /FontName /FooBar /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                    "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"}}));
  const std::string output = ImportWhole(source, "shared_standard_out.pdf");
  EXPECT_EQ(Pike(output, "(lambda f: [f.H1.objgen == f.H2.objgen, f.D1.objgen == f.D2.objgen, "
                         "f.D1.objgen == f.D3.objgen, f.W1.objgen == f.W2.objgen, f.A1.objgen == f.A2.objgen, "
                         "str(f.A1.BaseFont), str(f.U1.BaseFont), f.U1.objgen == f.P1.objgen, "
                         "f.U2.objgen == f.P1.objgen, f.S1.objgen == f.S2.objgen])(pdf.pages[0].Resources.Font)"),
            "[True, True, False, False, True, '/Helvetica-Bold', '/Helvetica', True, True, True]\n");
}

// Font dictionaries sharing one descriptor whose widths are equal are one
// font of the document, written once; other widths keep a font of their own.
TEST_F(ImportFontKindsTest, FontsSharingADescriptorWithEqualWidthsAreOneFont) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Zzqx /Encoding /WinAnsiEncoding "
                           "/FontDescriptor 9 0 R /FirstChar 65 /LastChar 67 ";
  const std::string source = Source(
      "shared_descriptor.pdf",
      OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>",
              {{5, font + "/Widths [667 667 722] >>"},
               {6, font + "/Widths [667 667 722] >>"},
               {7, font + "/Widths [667 600 722] >>"},
               {9, "<< /Type /FontDescriptor /FontName /Zzqx /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                   "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"}}));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("shared_descriptor_out.pdf");
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(Tarvoni::GetFontCount(pdf), 2);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "(lambda f: [f.F1.objgen == f.F2.objgen, f.F1.objgen == f.F3.objgen, "
                         "[int(w) for w in f.F3.Widths]])(pdf.pages[0].Resources.Font)"),
            "[True, False, [667, 600, 722]]\n");
}

// Fonts sharing a descriptor are one font when the kind, the encoding and
// the widths agree: widths less than 3 units apart are equal, the base
// font name does not count (the descriptor names the font). A ToUnicode
// map giving other text keeps a font of its own.
TEST_F(ImportFontKindsTest, FontsSharingADescriptorAreOneWithinTheWidthTolerance) {
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                          "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <005A> endbfchar "
                          "endcmap CMapName currentdict /CMap defineresource pop end end";
  const struct {
    const char* Name;
    const char* Second;  // what the second font gives after /FontDescriptor 9 0 R
    bool Shared;
  } cases[] = {
      {"widths 1 unit apart", "/BaseFont /Zzqx /Widths [668 666 723]", true},
      {"widths 2 units apart", "/BaseFont /Zzqx /Widths [669 665 724]", true},
      {"widths 3 units apart", "/BaseFont /Zzqx /Widths [670 667 722]", false},
      {"other base font name", "/BaseFont /Other /Widths [667 667 722]", true},
      {"map of other text", "/BaseFont /Zzqx /Widths [667 667 722] /ToUnicode 10 0 R", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = "descriptor_tolerance" + std::to_string(&c - cases);
    const std::string font = "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding /FontDescriptor 9 0 R "
                             "/FirstChar 65 /LastChar 67 ";
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
                {{5, font + "/BaseFont /Zzqx /Widths [667 667 722] >>"},
                 {6, font + c.Second + " >>"},
                 {9, "<< /Type /FontDescriptor /FontName /Zzqx /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
                     "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                 {10, Stream("", map)}}));
    ExpectTheTwoFontsShared(source, file + "_out.pdf", c.Shared);
  }
}

// Under the duplicate check, fonts drawing with one embedded program
// through one encoding with equal widths are one font, even with
// descriptors of their own; without the check each stays a font.
TEST_F(ImportFontKindsTest, FontsOfOneProgramAreOneUnderTheDuplicateCheck) {
  const std::string ttf = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  ASSERT_FALSE(ttf.empty());
  const struct {
    const char* Name;
    std::uint32_t Flags2;
    const char* SecondEncoding;
    const char* SecondWidths;
    bool Shared;
  } cases[] = {
      {"duplicate check", 0x10, "/Encoding 11 0 R", "[684 686]", true},
      {"duplicate check, widths 2 units apart", 0x10, "/Encoding 11 0 R", "[686 684]", true},
      {"duplicate check, other widths", 0x10, "/Encoding 11 0 R", "[700 686]", false},
      {"duplicate check, other encoding", 0x10, "/Encoding /MacRomanEncoding", "[684 686]", false},
      {"no duplicate check", 0, "/Encoding 11 0 R", "[684 686]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    pdf->SetImportFlags2(c.Flags2);
    const std::string file = "one_program" + std::to_string(&c - cases);
    const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 66 ";
    const std::string descriptor = "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 "
                                   "/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                                   "/CapHeight 729 /StemV 80 /FontFile2 10 0 R >>";
    const std::string source = Source(
        file + ".pdf",
        OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
                {{5, font + "/Widths [684 686] /Encoding 11 0 R /FontDescriptor 8 0 R >>"},
                 {6, font + "/Widths " + c.SecondWidths + " " + c.SecondEncoding + " /FontDescriptor 9 0 R >>"},
                 {8, descriptor},
                 {9, descriptor},
                 {10, Stream("/Length1 " + std::to_string(ttf.size()), ttf)},
                 {11, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>"}}));
    ExpectTheTwoFontsShared(source, file + "_out.pdf", c.Shared);
  }
}

// A composite font without descendant font has nothing to draw with: the
// page does without it, and nothing is logged.
TEST_F(ImportFontKindsTest, ACompositeFontWithoutDescendantIsLeftOut) {
  const std::string source = Source(
      "no_descendant.pdf",
      OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>",
              {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
               {6, "<< /Type /Font /Subtype /Type0 /BaseFont /Baz /Encoding /Identity-H >>"}}));
  const std::string output = ImportWhole(source, "no_descendant_out.pdf");
  EXPECT_EQ(Pike(output, "sorted(pdf.pages[0].Resources.Font.keys())"), "['/F1']\n");
  EXPECT_TRUE(LogMessages().empty()) << LogMessages().front();
}

// The fonts of imported pages are fonts of the document's list: counted,
// reported by their handles, and fonts loaded later get the handles after
// them.
TEST_F(ImportFontKindsTest, ImportedFontsJoinTheFontList) {
  const std::string source = Source(
      "font_list.pdf",
      OnePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>",
              {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
               {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
               {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}}));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("font_list_out.pdf");
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  // F1 and F2 are one font.
  ASSERT_EQ(Tarvoni::GetFontCount(pdf), 2);
  std::string names;
  for (std::int32_t handle = 0; handle < 2; ++handle) {
    Tarvoni::TPDFFontObj font{};
    ASSERT_EQ(Tarvoni::GetFontEx(pdf, handle, &font), 1);
    names += std::string(font.BaseFont ? font.BaseFont : "(none)") + " ";
  }
  EXPECT_EQ(names, "Times-Roman Courier ");
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10.0, false, 2), 2);
  EXPECT_EQ(Tarvoni::GetFontCount(pdf), 3);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
}

}  // namespace import_font_kinds_test
