// Fonts without program in conversions to PDF/A: imported fonts that name
// a standard font (or an alias such as Arial) get the installed URW program
// embedded, the engine's standard fonts are replaced by it, and a font of
// another name is the installed TrueType font of that name (host font list)
// or what the font-not-found callback gives, embedded. The
// files pass the clauses of pdfa_clauses.h (pdffonts shows every font
// embedded) and draw in pdftoppm like the source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "page_compare.h"
#include "pdfa_clauses.h"
#include "render_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace conformance_fonts_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_2b = 2;
constexpr std::int32_t coDefault = 0x10FFFF;
constexpr std::uint32_t kNonEmbeddedFont = 0xDFFFFECCu;
constexpr std::int32_t kCp1252 = 2;
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kNimbusSans = test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1");
const char* const kTrueTypeFolder = test_fonts::TrueTypeFamiliesFolder();
const char* const kLiberationSans = test_fonts::FontFile("Liberation Sans:style=Regular");
const char* const kDejaVuSans = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kWidths =
    "/FirstChar 32 /LastChar 126 /Widths [278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 "
    "556 556 556 556 556 556 556 278 278 584 584 584 556 1015 667 667 722 722 667 611 778 722 278 500 667 556 833 "
    "722 778 667 778 722 667 611 722 667 944 667 667 611 278 278 278 469 556 333 556 556 500 556 556 278 556 556 "
    "222 222 500 222 833 556 556 556 556 333 500 278 556 500 722 500 500 500 334 260 334 584]";

// A font without program of a name that is none of the standard fonts, as
// files carry it: its widths and its descriptor (the object given).
std::string DescribedFont(const std::string& name, int descriptor) {
  return "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /Encoding /WinAnsiEncoding " + kWidths +
         " /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
}

std::string Descriptor(const std::string& name) {
  return "<< /Type /FontDescriptor /FontName /" + name +
         " /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
         "/StemV 80 >>";
}

// A one-page file whose text uses the font dictionaries given (named /F1,
// /F2 ...; objects 5 on), each a line of its own; further objects follow.
std::string FileWithFonts(const std::vector<std::string>& fonts, const std::vector<std::string>& more = {}) {
  std::string names, content;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    names += "/F" + n + " " + std::to_string(5 + i) + " 0 R ";
    content += "BT /F" + n + " 18 Tf 20 " + std::to_string(260 - 40 * static_cast<int>(i)) +
               " Td (Sphinx of black quartz, judge my vow) Tj ET\n";
  }
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << " + names + ">> >> >>",
      impfont_test::Stream("", content),
  };
  bodies.insert(bodies.end(), fonts.begin(), fonts.end());
  bodies.insert(bodies.end(), more.begin(), more.end());
  return impfont_test::BuildPdf(bodies);
}

// Imports the file, converts it with the callback given and writes it;
// the conversion's result.
// The callback gets the engine object as its data.
std::int32_t Convert(const std::string& source, const std::string& out,
                     Tarvoni::TOnFontNotFoundProc callback = nullptr, const char* fontFolder = nullptr) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  if (fontFolder) {
    EXPECT_GT(pdf.AddFontSearchPathA(fontFolder, true), 0);
  }
  EXPECT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault, &pdf, callback, nullptr);
  if (result >= 0) {
    if (result > 0) {
      EXPECT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    EXPECT_EQ(pdf.CloseFile(), 0);
  }
  return result;
}

// Share of pixels that differ by more than a quarter of the range.
double DifferingShare(const std::string& a, const std::string& b, const std::string& stem) {
  const engineobj_test::GrayPage first = engineobj_test::RenderGray(a, 1, stem + "-a");
  const engineobj_test::GrayPage second = engineobj_test::RenderGray(b, 1, stem + "-b");
  if (first.pixels.empty() || first.pixels.size() != second.pixels.size()) return 1.0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < first.pixels.size(); ++i)
    if (std::abs(first.pixels[i] - second.pixels[i]) > 64) ++differing;
  return static_cast<double>(differing) / static_cast<double>(first.pixels.size());
}

// The start of a pikepdf script over the file given as its argument: h is
// the form an imported page draws (the page when it draws none), and
// program(f) gives a font's name and whether its program is embedded.
const char* const kPageFormScript =
    "/usr/bin/python3 -c \"import pikepdf,sys\n"
    "def program(f):\n"
    " d = f.get('/FontDescriptor', {})\n"
    " return str(f.BaseFont)[1:].split('+')[-1] + ' ' + str(any(k in d for k in ('/FontFile', '/FontFile2', '/FontFile3')))\n"
    "with pikepdf.open(sys.argv[1]) as p:\n"
    " h = p.pages[0].obj\n"
    " while '/XObject' in h.Resources: h = h.Resources.XObject[list(h.Resources.XObject.keys())[0]]\n";

std::string Violations(const std::string& path) {
  std::string list;
  for (const std::string& v : pdfa_clauses::Violations(path, 2)) list += v + "\n";
  return list;
}

} // namespace

// Fonts that name a standard font or an alias of one: embedded, the text
// drawn as before (at most 1% of the pixels differ).
TEST(ConformanceFonts, StandardNamedFontsGetTheirProgramEmbedded) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_fonts_source.pdf");
  engineobj_test::WriteFile(
      source, FileWithFonts({
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding " +
                      std::string(kWidths) + " /FontDescriptor 9 0 R >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [32 /space 83 "
                  "/Sacute] >> >>"},
                 {"<< /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox [-628 -376 2000 1010] "
                  "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 136 >>"}));
  const std::string out = TmpPath("conformance_fonts_a2b.pdf");
  EXPECT_GE(Convert(source, out), 0);
  EXPECT_EQ(Violations(out), "");
  const std::string fonts = test_tools::RunTool("pdffonts '" + out + "'");
  for (const char* name : {"Helvetica", "Times-Italic", "Arial,Bold", "Courier"})
    EXPECT_NE(fonts.find(name), std::string::npos) << name << " in\n" << fonts;
  EXPECT_LT(DifferingShare(source, out, "conformance_fonts"), 0.01);
  // The descriptor made for Times-Italic, which had none, takes the italic
  // angle of the embedded program, fraction and all.
  EXPECT_EQ(test_tools::RunTool(std::string(kPageFormScript) +
                                " for k in h.Resources.Font.keys():\n"
                                "  f = h.Resources.Font[k]\n"
                                "  if str(f.BaseFont).endswith('Times-Italic'): print(float(f.FontDescriptor.ItalicAngle))\" '" +
                                out + "'"),
            "-15.5\n");
}

// A font that only a graphics state sets (/Font) is selected with Tf in
// the converted content and listed among the page's fonts, where the
// conversion embeds it; the state no longer names it.
TEST(ConformanceFonts, TheFontOfAGraphicsStateIsListedAndEmbedded) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_state_font_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ExtGState << /GS1 5 0 R >> >> >>",
                  impfont_test::Stream("", "BT /GS1 gs 20 200 Td (Sphinx of black quartz) Tj ET"),
                  "<< /Type /ExtGState /Font [6 0 R 18] >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
              }));
  const std::string out = TmpPath("conformance_state_font_a2b.pdf");
  EXPECT_GE(Convert(source, out), 0);
  EXPECT_EQ(Violations(out), "");
  // In the content that shows the text (the imported page's form): per
  // font its name and whether a program is embedded, per graphics state
  // whether it names a font, then the text operators.
  EXPECT_EQ(test_tools::RunTool(
                std::string(kPageFormScript) +
                " r = h.Resources\n"
                " for k in r.get('/Font', {}).keys(): print(program(r.Font[k]))\n"
                " for k in r.ExtGState.keys(): print('/Font' in r.ExtGState[k])\n"
                " print(*[str(op) for _, op in pikepdf.parse_content_stream(h) if str(op) in ('gs', 'Tf')])\" '" +
                out + "'"),
            "Helvetica True\nFalse\ngs Tf\n");
  EXPECT_NE(test_tools::RunTool("pdftotext '" + out + "' -").find("Sphinx of black quartz"), std::string::npos);
}

// The glyph procedures of a Type 3 font whose resources the import kept as
// a copy show text in a font that Tf selects and in one a graphics state
// sets: both get their program embedded, and both texts stay.
TEST(ConformanceFonts, FontsOfType3GlyphProceduresAreEmbedded) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_glyph_fonts_source.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> >>",
          impfont_test::Stream("", "BT /T3 40 Tf 20 100 Td (ab) Tj ET"),
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
          "/Widths [1000 1000] /Resources << /Font << /F9 9 0 R >> /ExtGState << /GS1 8 0 R >> >> >>",
          impfont_test::Stream("", "1000 0 d0 BT /F9 300 Tf 0 100 Td (Sphinx) Tj ET"),
          impfont_test::Stream("", "1000 0 d0 BT /GS1 gs 0 400 Td (Quartz) Tj ET"),
          "<< /Type /ExtGState /Font [10 0 R 300] >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
      }));
  const std::string out = TmpPath("conformance_glyph_fonts_a2b.pdf");
  EXPECT_GE(Convert(source, out), 0);
  EXPECT_EQ(Violations(out), "");
  // Per font of the Type 3 font's resources (its own or its state's): its
  // name and whether a program is embedded; then the strings each glyph
  // procedure shows.
  EXPECT_EQ(test_tools::RunTool(
                std::string(kPageFormScript) +
                " t3 = h.Resources.Font[list(h.Resources.Font.keys())[0]]; r = t3.Resources\n"
                " fonts = [r.Font[k] for k in r.Font.keys()] + [r.ExtGState[k].Font[0] for k in r.ExtGState.keys()]\n"
                " for f in fonts: print(program(f))\n"
                " for k in sorted(t3.CharProcs.keys()):\n"
                "  print(k, *[bytes(o[0]).decode() for o, op in pikepdf.parse_content_stream(t3.CharProcs[k]) if str(op) == 'Tj'])\" '" +
                out + "'"),
            "Helvetica True\nTimes-Roman True\n/a Sphinx\n/b Quartz\n");
  EXPECT_EQ(test_tools::RunTool("qpdf --check '" + out + "' >/dev/null 2>&1; echo $?"), "0\n");
}

// The engine's own standard fonts are written as the installed program.
TEST(ConformanceFonts, EngineStandardFontsAreReplaced) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  const std::string plain = TmpPath("conformance_stdfont_plain.pdf");
  const std::string out = TmpPath("conformance_stdfont_a2b.pdf");
  for (const std::string& path : {plain, out}) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 18, false, kCp1252), 0);
    ASSERT_EQ(pdf.WriteTextA(40, 700, "Sphinx of black quartz, judge my vow"), 0);
    ASSERT_GE(pdf.SetFontA("Times", 2, 18, false, kCp1252), 0);
    ASSERT_EQ(pdf.WriteTextA(40, 660, "Sphinx of black quartz, judge my vow"), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    if (path == out) {
      const std::int32_t result = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
      ASSERT_GE(result, 0);
      if (result > 0) {
        ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
      }
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
  EXPECT_EQ(Violations(out), "");
  EXPECT_LT(DifferingShare(plain, out, "conformance_stdfont"), 0.01);
}

namespace {

// A copy of Liberation Sans under another family and PostScript name.
void WriteRenamedFont(const std::string& path, const std::string& family,
                      const std::string& postScript) {
  test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; "
      "f = TTFont('" + std::string(kLiberationSans) + "'); "
      "n = f['name']; n.names = [r for r in n.names if r.nameID not in (16, 17)]; "
      "[setattr(r, 'string', {1: '" +
      family + "', 4: '" + family + "', 6: '" + postScript +
      "'}.get(r.nameID, r.toUnicode())) for r in n.names]; f.save('" + path + "')\"");
}

// The name of the one font pdffonts lists.
std::string OnlyFontName(const std::string& pdf) {
  const std::string rows = test_tools::RunTool("(pdffonts '" + pdf + "' 2>/dev/null | tail -n +3)");
  return rows.substr(0, rows.find(' '));
}

}  // namespace

// Before its installed program, a standard font of the engine is replaced
// by a host font of its design: one with its PostScript name first, else
// one of the family name hosts know it by (Arial for Helvetica). Without
// either the installed program stays.
TEST(ConformanceFonts, StandardFontsTakeAHostFontFirst) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0,
                   "python3-fonttools");
  const std::string both = TmpPath("host_fonts_both"), arialOnly = TmpPath("host_fonts_arial"),
                    none = TmpPath("host_fonts_none");
  for (const std::string& folder : {both, arialOnly, none})
    std::system(("mkdir -p '" + folder + "'").c_str());
  WriteRenamedFont(both + "/helvetica.ttf", "Host Helvetica", "Helvetica");
  WriteRenamedFont(both + "/arial.ttf", "Arial", "ArialMT");
  WriteRenamedFont(arialOnly + "/arial.ttf", "Arial", "ArialMT");
  const struct {
    std::string folder;
    const char* font;  // the replacement pdffonts lists, after the subset tag
  } cases[] = {{both, "HostHelvetica"}, {arialOnly, "Arial"}, {none, "NimbusSans-Regular"}};
  for (const auto& c : cases) {
    const std::string out = TmpPath("conformance_host_font_" + std::string(c.font) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 18, false, kCp1252), 0);
    ASSERT_EQ(pdf.WriteTextA(40, 700, "Sphinx of black quartz, judge my vow"), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    // The host fonts come after the text, which the standard font wrote.
    EXPECT_GE(pdf.AddFontSearchPathA(c.folder.c_str(), false), 0);
    const std::int32_t result =
        pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
    ASSERT_GE(result, 0) << c.font;
    if (result > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    const std::string name = OnlyFontName(out);
    EXPECT_EQ(name.size() > 7 && name[6] == '+' ? name.substr(7) : name, c.font) << name;
    EXPECT_EQ(Violations(out), "") << c.font;
    EXPECT_NE(test_tools::RunTool("(pdftotext '" + out + "' - 2>/dev/null)")
                  .find("Sphinx of black quartz, judge my vow"),
              std::string::npos)
        << c.font;
  }
}

// A font of another name: refused without a callback; the callback hears
// its name and gives a replacement file, which is then embedded.
TEST(ConformanceFonts, OtherFontsTakeTheCallersReplacement) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  const std::string source = TmpPath("conformance_otherfont_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("Frutiger", 6)}, {Descriptor("Frutiger")}));
  EXPECT_EQ(static_cast<std::uint32_t>(Convert(source, TmpPath("conformance_otherfont_refused.pdf"))),
            kNonEmbeddedFont);

  static std::string heard;
  const std::string out = TmpPath("conformance_otherfont_a2b.pdf");
  EXPECT_GE(Convert(source, out,
                    [](const void* data, const void* font, const char* name, std::int32_t, std::int32_t,
                       bool) -> std::int32_t {
                      heard = name;
                      auto* pdf = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
                      return pdf->ReplaceFontExA(font, kNimbusSans, true);
                    }),
            0);
  EXPECT_EQ(heard, "Frutiger");
  EXPECT_EQ(Violations(out), "");
  EXPECT_LT(DifferingShare(source, out, "conformance_otherfont"), 0.01);
}

// A conversion refused for a font without program ends the document with
// the font's code; the file opened for it holds nothing of the older file.
TEST(ConformanceFonts, RefusedConversionEndsTheDocumentWithTheFontsCode) {
  const std::string source = TmpPath("conformance_refused_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("Frutiger", 6)}, {Descriptor("Frutiger")}));
  const std::string out = TmpPath("conformance_refused.pdf");
  engineobj_test::WriteFile(out, "an older file");
  EXPECT_EQ(static_cast<std::uint32_t>(Convert(source, out)), kNonEmbeddedFont);
  std::ifstream left(out, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(left)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept.find("an older file"), std::string::npos);
}

// A replacement whose em is not 1000 units: the widths the dictionary gets
// and the advances the program gets are in their own units each. The
// program is NimbusSans-Regular.t1 with its /FontMatrix halved (an em of
// 2000 units, the glyphs' advances unchanged in units). A font without
// /Widths is described by its name alone; Frutiger names no standard font,
// so it is read as Helvetica and gets the installed program of that (an em
// of 1000 units, the dictionary its advances) without asking the callback.
TEST(ConformanceFonts, ReplacementsOfAnotherEmTakeWidthsInThousandths) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  static std::string program;
  program = TmpPath("conformance_em2000.pfa");
  int status = 0;
  test_tools::RunTool("t1disasm '" + std::string(kNimbusSans) +
                          "' | sed 's#/FontMatrix \\[[^]]*\\]#/FontMatrix [0.0005 0 0 0.0005 0 0]#' | t1asm -a > '" +
                          program + "'",
                      &status);
  ASSERT_EQ(status, 0) << "t1utils";
  // "i" (code 105): the dictionary asks 222 thousandths, 444 units of the
  // replacement; Helvetica's is 222 of 1000.
  const struct {
    bool widths;
    const char* expected;
    int asked;
  } cases[] = {{false, "width 222 advance 222\n", 0}, {true, "width 222 advance 444\n", 1}};
  static int asked = 0;
  for (const auto& c : cases) {
    asked = 0;
    const std::string stem = std::string("conformance_em2000_") + (c.widths ? "widths" : "none");
    const std::string source = TmpPath(stem + "_source.pdf");
    engineobj_test::WriteFile(source, FileWithFonts({"<< /Type /Font /Subtype /Type1 /BaseFont /Frutiger "
                                                     "/Encoding /WinAnsiEncoding " +
                                                     std::string(c.widths ? kWidths : "") + " /FontDescriptor 6 0 R >>"},
                                                    {Descriptor("Frutiger")}));
    const std::string out = TmpPath(stem + ".pdf");
    ASSERT_GE(Convert(source, out,
                      [](const void* data, const void* font, const char*, std::int32_t, std::int32_t,
                         bool) -> std::int32_t {
                        ++asked;
                        auto* pdf = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
                        return pdf->ReplaceFontExA(font, program.c_str(), true);
                      }),
              0)
        << c.widths;
    EXPECT_EQ(asked, c.asked) << c.widths;
    // The width of "i" the dictionary gives and the advance its program
    // gives, read with fontTools (the program is embedded without the
    // trailer of zeros that reader looks for: one is added).
    const std::string script =
        "/usr/bin/python3 -c \"import pikepdf,sys,tempfile\n"
        "from fontTools import t1Lib\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        " h = p.pages[0].obj\n"
        " while '/XObject' in h.Resources: h = h.Resources.XObject[list(h.Resources.XObject.keys())[0]]\n"
        " f = h.Resources.Font[list(h.Resources.Font.keys())[0]]\n"
        " w = f.Widths[105 - int(f.FirstChar)]\n"
        " t = tempfile.NamedTemporaryFile(suffix='.pfa')\n"
        " t.write(f.FontDescriptor.FontFile.read_bytes() + b'\\n' + b'0' * 512 + b'\\ncleartomark\\n'); t.flush()\n"
        " font = t1Lib.T1Font(t.name); font.parse()\n"
        " cs = font['CharStrings'][font['Encoding'][105]]; cs.decompile()\n"
        " print('width %g advance %g' % (float(w), cs.program[1]))\n"
        "\" '" + out + "' 2>&1";
    EXPECT_EQ(test_tools::RunTool(script, &status), c.expected) << c.widths;
    EXPECT_EQ(Violations(out), "") << c.widths;
  }
}

// A callback that gives no replacement ends the run: -1 cancels it, any
// other result leaves the font without program.
TEST(ConformanceFonts, CallbackWithoutReplacementEndsTheRun) {
  const std::string source = TmpPath("conformance_callback_refusal_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("Frutiger", 6)}, {Descriptor("Frutiger")}));
  static std::int32_t answer = 0;
  const struct {
    std::int32_t Answer;
    std::uint32_t Code;
  } kCases[] = {{-1, 0xDDFFFF28u}, {-5, kNonEmbeddedFont}, {0, kNonEmbeddedFont}};
  for (const auto& c : kCases) {
    answer = c.Answer;
    EXPECT_EQ(static_cast<std::uint32_t>(Convert(source, TmpPath("conformance_callback_refusal.pdf"),
                                                 [](const void*, const void*, const char*, std::int32_t,
                                                    std::int32_t, bool) -> std::int32_t { return answer; })),
              c.Code)
        << c.Answer;
  }
}

// An error the callback meets inside the run ends it, as every error
// inside the steps does, even when a later call of the callback succeeds:
// the document is freed and the run returns the error made fatal. The
// caller's error mode (here: ignore all) is back afterwards.
TEST(ConformanceFonts, ErrorsInsideTheCallbackEndTheRun) {
  ASSERT_INSTALLED(FileExists(kNimbusSans), "fonts-urw-base35");
  const std::string source = TmpPath("conformance_callback_error_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("Frutiger", 6)}, {Descriptor("Frutiger")}));
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(TmpPath("conformance_callback_error.pdf").c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  const std::int32_t result = pdf.CheckConformance(
      ctPDFA_2b, coDefault, &pdf, [](const void* data, const void* font, const char*, std::int32_t, std::int32_t,
                                     bool) -> std::int32_t {
        auto* engine = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
        engine->ReplaceFontA(font, "No Such Family Xyz", 0, true);  // "Font not found!", a warning
        return engine->ReplaceFontExA(font, kNimbusSans, true);
      },
      nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(result), 0xDDFFFF8Cu);
  EXPECT_FALSE(pdf.HasDocument());
  EXPECT_EQ(pdf.GetErrorMode(), 0);
}

// TrueType fonts without program whose names are installed: fontconfig
// knows them by their names (DejaVu Sans, its default family, included),
// so no fonts folder is needed; with the fonts folder registered each gets
// its installed program embedded whole as /FontFile2 (with /Widths the
// program's advances follow them, without it the widths come from the
// program), and the text draws as poppler draws the source with the same
// installed fonts.
TEST(ConformanceFonts, InstalledTrueTypeFontsAreEmbedded) {
  ASSERT_INSTALLED(FileExists(kLiberationSans), "fonts-liberation");
  ASSERT_INSTALLED(FileExists(kDejaVuSans), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_installed_source.pdf");
  engineobj_test::WriteFile(
      source, FileWithFonts({DescribedFont("LiberationSans", 8), DescribedFont("DejaVuSans", 9),
                             DescribedFont("ABCDEF+LiberationSans-Regular", 10)},
                            {Descriptor("LiberationSans"), Descriptor("DejaVuSans"),
                             Descriptor("ABCDEF+LiberationSans-Regular")}));
  const std::string byName = TmpPath("conformance_installed_by_name.pdf");
  EXPECT_GE(Convert(source, byName), 0);
  EXPECT_EQ(Violations(byName), "");
  const std::string out = TmpPath("conformance_installed_a2b.pdf");
  EXPECT_GE(Convert(source, out, nullptr, kTrueTypeFolder), 0);
  EXPECT_EQ(Violations(out), "");
  const std::string fonts = test_tools::RunTool("pdffonts '" + out + "'");
  for (const char* name : {"LiberationSans ", "DejaVuSans ", "ABCDEF+LiberationSans-Regular "}) {
    const std::size_t row = fonts.find(name);
    ASSERT_NE(row, std::string::npos) << name << " in\n" << fonts;
    const std::string line = fonts.substr(row, fonts.find('\n', row) - row);
    EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
  }
  EXPECT_LT(DifferingShare(source, out, "conformance_installed"), 0.01);

  // Without /Widths or descriptor the name alone describes the font, and
  // DejaVuSans names no standard font: it is read as Helvetica and gets
  // the installed program of that, the dictionary its advances.
  const std::string bare = TmpPath("conformance_installed_bare.pdf");
  engineobj_test::WriteFile(bare, FileWithFonts({"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans "
                                                 "/Encoding /WinAnsiEncoding >>"}));
  const std::string bareOut = TmpPath("conformance_installed_bare_a2b.pdf");
  EXPECT_GE(Convert(bare, bareOut, nullptr, kTrueTypeFolder), 0);
  EXPECT_EQ(Violations(bareOut), "");
  EXPECT_NE(test_tools::RunTool("pdffonts '" + bareOut + "'").find("Helvetica                            Type 1"),
            std::string::npos);
  const std::string text = pdfa_clauses::QdfText(bareOut);
  EXPECT_NE(text.find("/FirstChar 0"), std::string::npos);
  // "S" (code 83) advances 667 thousandths in Helvetica.
  const std::size_t widths = text.find("/Widths [");
  ASSERT_NE(widths, std::string::npos);
  const std::vector<std::string> values = page_compare::Lines(text.substr(widths + 9, text.find(']', widths) - widths - 9));
  ASSERT_GT(values.size(), 83u);
  EXPECT_NEAR(std::atof(values[83].c_str()), 667, 0.01) << values[83];
}

// A TrueType file the callback gives as replacement is embedded as well.
TEST(ConformanceFonts, TrueTypeReplacementsAreEmbedded) {
  ASSERT_INSTALLED(FileExists(kLiberationSans), "fonts-liberation");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = TmpPath("conformance_ttreplace_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("Frutiger", 6)}, {Descriptor("Frutiger")}));
  const std::string out = TmpPath("conformance_ttreplace_a2b.pdf");
  EXPECT_GE(Convert(source, out,
                    [](const void* data, const void* font, const char*, std::int32_t, std::int32_t,
                       bool) -> std::int32_t {
                      auto* pdf = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
                      return pdf->ReplaceFontExA(font, kLiberationSans, true);
                    }),
            0);
  EXPECT_EQ(Violations(out), "");
  const std::string fonts = test_tools::RunTool("pdffonts '" + out + "'");
  EXPECT_NE(fonts.find("Frutiger                             TrueType          WinAnsi          yes"),
            std::string::npos)
      << fonts;
}

} // namespace conformance_fonts_test

namespace conformance_fonts_test {

// An installed TrueType program that names the font but whose licence
// forbids embedding (OS/2 fsType 2, restricted) cannot be embedded: the
// conversion is refused, and without embedding the font stays as it was.
TEST(ConformanceFonts, InstalledFontsThatForbidEmbeddingAreRefused) {
  ASSERT_INSTALLED(FileExists(kLiberationSans), "fonts-liberation");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string folder = TmpPath("conformance_restricted_fonts");
  test_tools::RunTool("mkdir -p '" + folder + "'");
  const std::string program = folder + "/RestrictSans.ttf";
  test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; "
      "f = TTFont('" + std::string(kLiberationSans) + "'); "
      "n = f['name']; n.names = [r for r in n.names if r.nameID not in (16, 17)]; "
      "[setattr(r, 'string', {1: 'RestrictSans', 4: 'RestrictSans', 6: 'RestrictSans'}.get(r.nameID, r.toUnicode())) "
      "for r in n.names]; f['OS/2'].fsType = 2; f.save('" + program + "')\"");
  ASSERT_TRUE(FileExists(program));
  const std::string source = TmpPath("conformance_restricted_source.pdf");
  engineobj_test::WriteFile(source, FileWithFonts({DescribedFont("RestrictSans", 6)}, {Descriptor("RestrictSans")}));
  // "Font embedding is required but not allowed ...", reported as fatal.
  EXPECT_EQ(static_cast<std::uint32_t>(Convert(source, TmpPath("conformance_restricted.pdf"), nullptr, folder.c_str())),
            0xCFFFFEABu);
}

// A composite font without its CID font program cannot be given one by a
// replacement: the run ends with "Non embedded CID font found!" without
// asking the font-not-found callback.
TEST(ConformanceFonts, CompositeFontsWithoutProgramAreNotOfferedToTheCallback) {
  const std::string source = TmpPath("conformance_cid_source.pdf");
  engineobj_test::WriteFile(
      source, FileWithFonts({"<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchCIDFont /Encoding /Identity-H "
                             "/DescendantFonts [6 0 R] >>"},
                            {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchCIDFont /CIDToGIDMap /Identity "
                             "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
                             "/FontDescriptor 7 0 R >>",
                             "<< /Type /FontDescriptor /FontName /NoSuchCIDFont /Flags 32 /FontBBox [0 -200 1000 900] "
                             "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"}));
  static int calls = 0;
  calls = 0;
  EXPECT_EQ(static_cast<std::uint32_t>(Convert(source, TmpPath("conformance_cid.pdf"),
                                               [](const void*, const void*, const char*, std::int32_t, std::int32_t,
                                                  bool) -> std::int32_t {
                                                 ++calls;
                                                 return -1;
                                               })),
            0xDFFFFEBEu);
  EXPECT_EQ(calls, 0);
}

} // namespace conformance_fonts_test
