// Type 1 fonts for new text written into documents through the engine: every
// packaged URW program found in a font folder, checked with qpdf, pdffonts,
// pdftotext and t1disasm, and rendered against the same text set by mutool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_type1.h"
#include "rendered_page.h"
#include "test_requirements.h"
#include "tiny_type1.h"
#include "font_files.h"

namespace type1_document_test {

using namespace engineobj_test;

namespace {

const std::string kUrw = test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1");
constexpr std::int32_t cp1252 = 2;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The PostScript names of the packaged programs, from their file names.
std::vector<std::string> PackagedFonts() {
  std::vector<std::string> names;
  for (const std::string& path : Lines(RunTool("ls " + kUrw + "/*.t1"))) {
    const std::size_t slash = path.rfind('/');
    names.push_back(path.substr(slash + 1, path.size() - slash - 4));
  }
  return names;
}

bool IsSymbolFont(const std::string& name) { return name == "D050000L" || name == "StandardSymbolsPS"; }

struct Errors {
  std::vector<std::string> messages;
  static std::int32_t Record(const void* data, std::int32_t, const char* message, std::int32_t) {
    static_cast<Errors*>(const_cast<void*>(data))->messages.push_back(message);
    return 0;
  }
};

class Type1Document : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_INSTALLED(FileExists(kUrw + "/NimbusSans-Regular.t1"), "fonts-urw-base35");
    pdf.SetOnErrorProc(&errors, &Errors::Record);
  }
  std::string Begin(const std::string& name, double width = 612, double height = 792) {
    const std::string path = TmpPath("type1_" + name + ".pdf");
    EXPECT_GE(pdf.CreateNewPDFA(path.c_str()), 0);
    EXPECT_GT(pdf.AddFontSearchPathA(kUrw.c_str(), false), 30);
    EXPECT_GE(pdf.Append(), 0);
    pdf.SetPageWidth(width);
    pdf.SetPageHeight(height);
    return path;
  }
  void Finish(const std::string& path) {
    EXPECT_GE(pdf.EndPage(), 0);
    EXPECT_GE(pdf.CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  }

  Tarvoni::CPDF pdf;
  Errors errors;
};

TEST_F(Type1Document, EveryPackagedProgramWritesTextThatComesBack) {
  const std::vector<std::string> fonts = PackagedFonts();
  ASSERT_EQ(fonts.size(), 35u);
  const std::string path = Begin("all");
  pdf.SetFontSelMode(Tarvoni::smPostScriptName);
  double y = 770;
  for (const std::string& name : fonts) {
    ASSERT_GE(pdf.SetFontA(name.c_str(), 0, 11, true, cp1252), 0) << name;
    DRV_FONT::IFont* font = pdf.FontManager().CurrentFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontType(), DRV_FONT::ftType1) << name;
    EXPECT_STREQ(font->GetPostScriptName(), name.c_str());
    // Symbol fonts show their own codes: letters become Greek or dingbats.
    const std::string line = IsSymbolFont(name) ? "abgdpqrs" : name + " \xE4\xF6\xFC \x80 fl 0123";
    EXPECT_GE(pdf.WriteTextA(40, y, line.c_str()), 0) << name;
    y -= 21;
  }
  Finish(path);

  // One embedded, unsubsetted Type 1 font per program; the glyph names are
  // standard ones, so the encoding gives the characters without a ToUnicode
  // map (the text below is extracted from them).
  const std::vector<std::string> table = Lines(RunTool("pdffonts '" + path + "'"));
  std::size_t rows = 0;
  for (const std::string& row : table) {
    if (row.find("Type 1") == std::string::npos) continue;
    std::istringstream fields(row);
    std::string name, type1, type2, encoding, emb, sub, uni;
    fields >> name >> type1 >> type2 >> encoding >> emb >> sub >> uni;
    EXPECT_EQ(type1 + " " + type2, "Type 1") << row;
    EXPECT_EQ(emb, "yes") << row;
    EXPECT_EQ(sub, "no") << row;
    EXPECT_EQ(uni, "no") << row;
    ++rows;
  }
  EXPECT_EQ(rows, 35u);

  const std::string text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i] == "D050000L") continue;  // dingbats have no characters of their own
    if (fonts[i] == "StandardSymbolsPS") {
      // alpha beta gamma delta pi theta rho sigma
      EXPECT_NE(text.find("\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCF\x80\xCE\xB8\xCF\x81\xCF\x83"), std::string::npos)
          << text;
      continue;
    }
    const std::string expected = fonts[i] + " \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC fl 0123";
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
  }
}

TEST_F(Type1Document, EmbeddedProgramDisassemblesCleanly) {
  const std::string path = Begin("embedded");
  ASSERT_GE(pdf.SetFontA("Nimbus Roman", DRV_FONT::fsItalic, 14, true, cp1252), 0);
  EXPECT_STREQ(pdf.FontManager().CurrentFont()->GetPostScriptName(), "NimbusRoman-Italic");
  EXPECT_GE(pdf.WriteTextA(50, 100, "Embedded Type 1"), 0);
  Finish(path);
  // The font file stream (numbers of the qdf copy), uncompressed, holds the program as a PFA file
  // without trailer; t1disasm reads it and finds every glyph.
  const std::string qdf = path + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
  const std::string doc = ReadFile(qdf);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(doc, m, std::regex("/FontFile ([0-9]+) 0 R")));
  const std::string program = TmpPath("embedded_program.pfa");
  int status = 0;
  RunTool("qpdf --show-object=" + m[1].str() + " --filtered-stream-data '" + qdf + "' > '" + program + "'", &status);
  ASSERT_EQ(status, 0);
  const std::string dict = RunTool("qpdf --show-object=" + m[1].str() + " '" + qdf + "'");
  EXPECT_NE(dict.find("/Length3 0"), std::string::npos) << dict;
  ASSERT_INSTALLED(RunTool("command -v t1disasm").find("t1disasm") != std::string::npos, "t1utils");
  const std::string ours = RunTool("t1disasm '" + program + "'", &status);
  ASSERT_EQ(status, 0) << ours.substr(0, 400);
  EXPECT_EQ(ours.find("unknown"), std::string::npos);
  const std::string theirs = RunTool("t1disasm '" + kUrw + "/NimbusRoman-Italic.t1'");
  const std::size_t a = ours.find("/CharStrings"), b = theirs.find("/CharStrings");
  ASSERT_NE(a, std::string::npos);
  EXPECT_TRUE(ours.compare(a, ours.find("closefile", a) - a, theirs, b, theirs.find("closefile", b) - b) == 0);
}

// The same text set by mutool from the same program renders alike.
TEST_F(Type1Document, RendersLikeMutoolWithTheSameProgram) {
  const char* fonts[] = {"NimbusSans-Regular", "C059-BdIta", "URWBookman-Light"};
  const std::string sample = "Quick zephyrs blow, vexing daft Jim 1984";
  for (const char* name : fonts) {
    Tarvoni::CPDF doc;
    doc.SetOnErrorProc(&errors, &Errors::Record);
    const std::string ours = TmpPath(std::string("render_ours_") + name + ".pdf");
    ASSERT_GE(doc.CreateNewPDFA(ours.c_str()), 0);
    ASSERT_GT(doc.AddFontSearchPathA(kUrw.c_str(), false), 30);
    ASSERT_GE(doc.Append(), 0);
    doc.SetPageWidth(400);
    doc.SetPageHeight(60);
    doc.SetFontSelMode(Tarvoni::smPostScriptName);
    doc.SetPageCoords(0);  // bottom-up, as in the mutool content
    ASSERT_GE(doc.SetFontA(name, 0, 18, true, cp1252), 0);
    ASSERT_GE(doc.WriteTextA(10, 20, sample.c_str()), 0);
    ASSERT_GE(doc.EndPage(), 0);
    ASSERT_GE(doc.CloseFile(), 0);

    const std::string content = TmpPath(std::string("render_") + name + ".txt");
    WriteFile(content, "%%MediaBox 0 0 400 60\n%%Font F1 " + kUrw + "/" + name + ".t1\nBT /F1 18 Tf 10 20 Td (" +
                           sample + ") Tj ET\n");
    const std::string theirs = TmpPath(std::string("render_theirs_") + name + ".pdf");
    int status = 0;
    const std::string made = RunTool("mutool create -o '" + theirs + "' '" + content + "'", &status);
    ASSERT_EQ(status, 0) << made;
    RunTool("pdftoppm -r 100 -gray '" + ours + "' '" + ours + "'");
    RunTool("pdftoppm -r 100 -gray '" + theirs + "' '" + theirs + "'");
    const std::string a = ReadFile(ours + "-1.pgm"), b = ReadFile(theirs + "-1.pgm");
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0, inked = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
      if (d > 48 || d < -48) ++differing;
      if (static_cast<unsigned char>(b[i]) < 128) ++inked;
    }
    EXPECT_GT(inked, 1000u) << name;
    EXPECT_LT(differing, inked / 50) << name << ": " << differing << " of " << inked;
  }
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Type1Document, CodePagesAndSymbolicPrograms) {
  Begin("codepages");
  pdf.SetFontSelMode(Tarvoni::smPostScriptName);
  // CJK code pages are not for Type 1 programs.
  EXPECT_LT(pdf.SetFontA("NimbusSans-Regular", 0, 11, true, 40), 0);
  ASSERT_FALSE(errors.messages.empty());
  EXPECT_NE(errors.messages.back().find("Unicode is not supported with Type1 fonts!"), std::string::npos)
      << errors.messages.back();
  errors.messages.clear();
  // Unicode text goes through 1252; the dingbats keep their own codes.
  ASSERT_GE(pdf.SetFontA("NimbusSans-Regular", 0, 11, true, 39), 0);
  EXPECT_EQ(pdf.FontManager().CurrentFont()->GetEncodingCodePage(), cp1252);
  ASSERT_GE(pdf.SetFontA("D050000L", 0, 11, true, cp1252), 0);
  DRV_FONT::IFont* dingbats = pdf.FontManager().CurrentFont();
  EXPECT_TRUE(dingbats->IsSymbolic());
  EXPECT_EQ(dingbats->GetDescriptorFlags() & 4u, 4u);
  // Code 33 is a1 in the program's own encoding.
  auto* type1 = static_cast<Tarvoni::CPDFType1*>(dingbats);
  DRV_FONT::CGlyphOutline outline;
  double advance = 0;
  ASSERT_EQ(type1->GetCodeOutline(33, outline, advance), 0);
  EXPECT_FALSE(outline.IsEmpty());
  EXPECT_EQ(advance, 974);
}

// The encoding of the font of the text "AB" as pikepdf reads it ("/name",
// or the /Differences of its dictionary) and the descriptor's flags.
std::string EncodingAndFlags(const std::string& path) {
  return RunTool("/usr/bin/python3 -c \"import pikepdf\n"
                 "p = pikepdf.open('" + path + "')\n"
                 "r = p.pages[0].Resources.Font\n"
                 "for f in (r[k] for k in r.keys()):\n"
                 " e = f.get('/Encoding')\n"
                 " e = str(e) if isinstance(e, pikepdf.Name) else [str(x) for x in e.Differences]\n"
                 " print(e, int(f.FontDescriptor.Flags))\"");
}

// A symbolic program (its own encoding) names the glyph of every code it
// shows in an encoding dictionary of its own.
TEST_F(Type1Document, SymbolicProgramsNameTheirGlyphsInAnEncoding) {
  const std::string path = Begin("symbolic_encoding");
  ASSERT_GE(pdf.LoadFontExA((kUrw + "/D050000L.t1").c_str(), 0, 0, 20, true, cp1252), 0);
  ASSERT_GE(pdf.WriteTextA(40, 700, "AB"), 0);
  Finish(path);
  EXPECT_EQ(EncodingAndFlags(path), "['32', '/space', '65', '/a10', '/a29'] 4\n");
}

// A program named ZapfDingbats or Dingbats (also behind a subset tag) is a
// symbol font whatever encoding it declares: its codes show the glyphs of
// that encoding, named in an encoding dictionary, and its descriptor says
// it is symbolic.
TEST_F(Type1Document, ProgramsNamedDingbatsAreSymbolFonts) {
  const std::string program = ReadFile(kUrw + "/NimbusSans-Regular.t1");
  const std::string name = "/FontName /NimbusSans-Regular def";
  ASSERT_NE(program.find(name), std::string::npos);
  const struct {
    const char* label;
    const char* fontName;
    const char* written;
  } cases[] = {
      {"plain", "NimbusSans-Regular", "/WinAnsiEncoding 32\n"},
      {"dingbats", "Dingbats", "['32', '/space', '65', '/A', '/B'] 4\n"},
      {"tagged", "ABCDEF+Dingbats", "['32', '/space', '65', '/A', '/B'] 4\n"},
      {"zapf", "ZapfDingbats", "['32', '/space', '65', '/A', '/B'] 4\n"},
  };
  for (const auto& c : cases) {
    Tarvoni::CPDF document;
    document.SetOnErrorProc(&errors, &Errors::Record);
    std::string renamed = program;
    renamed.replace(renamed.find(name), name.size(), std::string("/FontName /") + c.fontName + " def");
    const std::string path = TmpPath(std::string("type1_named_") + c.label + ".pdf");
    ASSERT_GE(document.CreateNewPDFA(path.c_str()), 0);
    ASSERT_GE(document.Append(), 0);
    ASSERT_GE(document.LoadFont(renamed.data(), static_cast<std::uint32_t>(renamed.size()), 0, 20, true, cp1252), 0)
        << c.label;
    ASSERT_GE(document.WriteTextA(40, 700, "AB"), 0);
    ASSERT_GE(document.EndPage(), 0);
    ASSERT_GE(document.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(path, &report)) << report;
    EXPECT_EQ(EncodingAndFlags(path), c.written) << c.label;
    EXPECT_EQ(RunTool("pdftotext -q '" + path + "' - | tr -d '\\f\\n'"), "AB") << c.label;
  }
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

// A form field's Type 1 font gives its codes the characters of
// PDFDocEncoding, written as the document's fixed encoding of field fonts.
TEST_F(Type1Document, FieldFontsUsePDFDocEncoding) {
  const std::string path = Begin("field_font");
  const std::int32_t field = pdf.CreateTextField("f1", -1, false, 0, 50, 700, 200, 20);
  ASSERT_GE(field, 0);
  pdf.SetFontSelMode(Tarvoni::smPostScriptName);
  ASSERT_GE(pdf.SetFieldFontA(field, "NimbusSans-Regular", 0, 12, true, cp1252), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "Euro \x80 caf\xE9", nullptr, Tarvoni::taLeft), 0);
  Finish(path);
  EXPECT_EQ(RunTool("pdftotext -enc UTF-8 -q '" + path + "' - | tr -d '\\f\\n'"), "Euro \xE2\x82\xAC caf\xC3\xA9");
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf\n"
                    "p = pikepdf.open('" + path + "')\n"
                    "dr = p.Root.AcroForm.DR.Font\n"
                    "for f in (dr[k] for k in dr.keys()):\n"
                    " if '/FontFile' not in f.get('/FontDescriptor', {}): continue\n"
                    " d = [str(x) for x in f.Encoding.Differences]\n"
                    " w = f.Widths\n"
                    " print(str(f.BaseFont), d[:2], d[-1], len(d), int(f.FirstChar), int(f.LastChar), "
                    "int(w[128 - 32]) > 0, int(w[160 - 32]) > 0)\""),
            "/NimbusSans-Regular ['24', '/breve'] /ydieresis 140 32 255 True True\n");
}

}  // namespace

namespace {

TEST_F(Type1Document, ProgramsLoadedFromFilesAndMemory) {
  const std::string path = Begin("loaded");
  const std::string file = kUrw + "/P052-Roman.t1";
  const std::int32_t handle = pdf.LoadFontExA(file.c_str(), 0, 0, 12, true, cp1252);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(pdf.FontManager().CurrentFont()->GetFontType(), DRV_FONT::ftType1);
  EXPECT_GE(pdf.WriteTextA(40, 100, "From a file"), 0);
  // The same file again gives the same font.
  EXPECT_EQ(pdf.LoadFontExA(file.c_str(), 0, 0, 12, true, cp1252), handle);
  // A program in memory.
  const std::string pfa = ReadFile(kUrw + "/URWGothic-Demi.t1");
  ASSERT_FALSE(pfa.empty());
  const std::int32_t memory = pdf.LoadFont(pfa.data(), static_cast<std::uint32_t>(pfa.size()), 0, 12, true, cp1252);
  ASSERT_GE(memory, 0);
  EXPECT_NE(memory, handle);
  EXPECT_STREQ(pdf.FontManager().CurrentFont()->GetPostScriptName(), "URWGothic-Demi");
  EXPECT_GE(pdf.WriteTextA(40, 130, "From memory"), 0);
  // A damaged program is refused with the reader's message.
  const std::string cut = pfa.substr(0, pfa.size() / 2);
  EXPECT_LT(pdf.LoadFont(cut.data(), static_cast<std::uint32_t>(cut.size()), 0, 12, true, cp1252), 0);
  ASSERT_FALSE(errors.messages.empty());
  EXPECT_NE(errors.messages.back().find("Error reading font!"), std::string::npos) << errors.messages.back();
  errors.messages.clear();
  Finish(path);
  const std::string text = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("From a file"), std::string::npos) << text;
  EXPECT_NE(text.find("From memory"), std::string::npos) << text;
}

// Font files whose eexec line ends in CR LF, in blanks before the line end,
// or in a lone CR before a section whose first byte is a line feed: each is
// found in its folder, takes text and is embedded. Poppler draws the program
// unless its section starts with a byte that looks like white space (which
// encryptors must avoid; poppler skips such bytes after eexec).
TEST(Type1HostFile, EveryEndOfTheEexecLineLoads) {
  const tiny_type1::TParts parts = tiny_type1::Assemble();
  ASSERT_INSTALLED(!parts.Binary.empty(), "t1utils");
  struct Case {
    const char* label;
    const char* lineEnd;
    std::string binary;
    bool popplerDraws;
  };
  const Case cases[] = {
      {"crlf", "\r\n", parts.Binary, true},
      {"blanks", " \t\r\n", parts.Binary, true},
      {"cr_then_lf_byte", "\r", tiny_type1::BinaryStartingWith(parts.Binary, '\n'), false},
  };
  for (const Case& c : cases) {
    const std::string folder = TmpPath(std::string("type1_eexec_") + c.label);
    RunTool("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
    // The binary form, as the .pfa files of many distributions hold it.
    WriteFile(folder + "/TinyEexec.pfa", parts.Clear + c.lineEnd + c.binary + parts.Trailer);
    const std::string path = folder + ".pdf";
    Tarvoni::CPDF pdf;
    Errors errors;
    pdf.SetOnErrorProc(&errors, &Errors::Record);
    ASSERT_GE(pdf.CreateNewPDFA(path.c_str()), 0);
    EXPECT_EQ(pdf.AddFontSearchPathA(folder.c_str(), false), 1) << c.label;
    EXPECT_GE(pdf.Append(), 0);
    pdf.SetPageWidth(200);
    pdf.SetPageHeight(100);
    EXPECT_GE(pdf.SetFontA(tiny_type1::kFontName, 0, 40, true, cp1252), 0)
        << c.label << ": " << (errors.messages.empty() ? "" : errors.messages.back());
    EXPECT_GE(pdf.WriteTextA(20, 40, "AAA"), 0);
    EXPECT_GE(pdf.EndPage(), 0);
    EXPECT_GE(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(path, &report)) << c.label << "\n" << report;
    EXPECT_TRUE(errors.messages.empty()) << c.label << ": " << errors.messages.front();
    const rendered_page::Raster page =
        rendered_page::DrawPicture("pdftoppm -r 72 -singlefile '" + path + "' '{out}'", path);
    // Three boxes of 20 x 28 points.
    int dark = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) dark += page.At(x, y).r < 128;
    EXPECT_EQ(dark > 1500, c.popplerDraws) << c.label;
  }
}

}  // namespace

}  // namespace type1_document_test
