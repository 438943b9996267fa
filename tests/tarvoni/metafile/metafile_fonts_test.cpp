// Logical fonts of metafiles matched to installed fonts: faces that are not
// installed fall back by pitch and family, stock fonts by their pitch,
// weights given in hundreds, bold and italic a face lacks emulated, and
// glyphs no font has reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "emf_test_util.h"

namespace metafile_fonts_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 200;
constexpr std::uint32_t emrSelectObject = 37, emrExtCreateFontIndirectW = 82, emrExtTextOutW = 84,
                        emrSetBkMode = 18;

struct LogicalFont {
  const char* face = "";
  std::int32_t height = 40;
  std::int32_t weight = 400;
  bool italic = false;
  std::uint8_t charSet = 0;
  std::uint8_t pitchFamily = 0;
};

// The logical font, selected as object 1.
void SelectFont(RecordWriter& w, const LogicalFont& f) {
  std::vector<std::uint16_t> name(32, 0);
  for (std::size_t i = 0; f.face[i] && i < 31; ++i) name[i] = static_cast<std::uint8_t>(f.face[i]);
  std::vector<std::uint32_t> p = {1,
                                  static_cast<std::uint32_t>(-f.height),
                                  0,
                                  0,
                                  0,
                                  static_cast<std::uint32_t>(f.weight),
                                  (f.italic ? 1u : 0u) | (static_cast<std::uint32_t>(f.charSet) << 24),
                                  static_cast<std::uint32_t>(f.pitchFamily) << 24};
  const std::vector<std::uint32_t> packed = Packed16(name);
  p.insert(p.end(), packed.begin(), packed.end());
  w.Record(emrExtCreateFontIndirectW, p).Record(emrSelectObject, {1});
}

// ExtTextOutW of the UTF-16 text at (x, y), top-left aligned.
void TextAt(RecordWriter& w, std::int32_t x, std::int32_t y, const std::vector<std::uint16_t>& text) {
  std::vector<std::uint32_t> p = {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(text.size()), 76, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint32_t> packed = Packed16(text);
  p.insert(p.end(), packed.begin(), packed.end());
  w.Record(emrExtTextOutW, p);
}

std::vector<std::uint16_t> Units(const std::string& text) { return {text.begin(), text.end()}; }

// A folder that holds DejaVu Serif in its regular face only.
const std::string& SerifFolder() {
  static const std::string folder = [] {
    const std::string dir = Tmp("serif-folder");
    mkdir(dir.c_str(), 0755);
    std::ifstream in(test_fonts::FontFile("DejaVu Serif:style=Book"), std::ios::binary);
    std::ofstream out(dir + "/DejaVuSerif.ttf", std::ios::binary);
    out << in.rdbuf();
    return dir;
  }();
  return folder;
}

// The text ("Sample" unless given) in the logical font, converted with the
// serif folder registered.
Converted SampleFromFolder(const std::string& name, const LogicalFont& font, std::uint32_t flags = 0,
                           const std::string& text = "Sample") {
  RecordWriter w(kW, kH);
  w.Record(emrSetBkMode, {1});
  SelectFont(w, font);
  TextAt(w, 20, 20, Units(text));
  const Bytes emf = w.Finish();
  Converted c;
  c.pdf = Tmp(name + ".pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, c.pdf.c_str());
  EXPECT_GE(Tarvoni::AddFontSearchPathA(pdf, SerifFolder().c_str(), false), 0);
  Tarvoni::SetPageWidth(pdf, kW);
  Tarvoni::SetPageHeight(pdf, kH);
  Tarvoni::Append(pdf);
  Tarvoni::SetPageCoords(pdf, 1);
  Tarvoni::SetMetaConvFlags(pdf, flags);
  c.insert = Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0, kW, kH);
  if (const char* message = Tarvoni::GetErrorMessage(pdf)) c.error = message;
  c.closed = Tarvoni::EndPage(pdf) == 1 && Tarvoni::CloseFile(pdf) == 1;
  Tarvoni::DeletePDF(pdf);
  EXPECT_EQ(c.insert, 1) << c.error;
  EXPECT_NE(Text(c.pdf).find(text), std::string::npos) << name;
  return c;
}

// The text "Sample" in the font (or the stock font), converted.
Converted Sample(const std::string& name, const LogicalFont* font, std::uint32_t stockFont = 0,
                 std::uint32_t flags = 0) {
  RecordWriter w(kW, kH);
  w.Record(emrSetBkMode, {1});
  if (font) SelectFont(w, *font);
  if (stockFont) w.Record(emrSelectObject, {0x80000000u | stockFont});
  TextAt(w, 20, 20, Units("Sample"));
  const Converted c = Convert(name, w.Finish(), kW, kH, flags);
  EXPECT_EQ(c.insert, 1) << c.error;
  EXPECT_NE(Text(c.pdf).find("Sample"), std::string::npos) << name;
  return c;
}

std::string Fonts(const std::string& pdf) { return test_tools::RunTool("pdffonts '" + pdf + "'"); }

// The font program's name pdffonts gives (the subset prefix dropped), of the
// only font of the file.
std::string FontName(const std::string& pdf) {
  const std::string list = Fonts(pdf);
  const std::size_t rule = list.find("\n---");
  if (rule == std::string::npos) return list;
  std::size_t at = list.find('\n', rule + 1);
  if (at == std::string::npos) return list;
  std::string name = list.substr(at + 1, list.find(' ', at + 1) - at - 1);
  if (name.size() > 7 && name[6] == '+') name = name.substr(7);
  return name;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The kind of face a font program's name tells: fixed pitch, serif or sans.
std::string Kind(const std::string& font) {
  if (Contains(font, "Courier") || Contains(font, "Mono")) return "fixed";
  if (Contains(font, "Times") || Contains(font, "Serif")) return "serif";
  if (Contains(font, "Helvetica") || Contains(font, "Arial") || Contains(font, "Sans")) return "sans";
  return font;
}

} // namespace

// A face that is not installed takes a face of its pitch and family.
TEST(MetafileFonts, MissingFaceFallsBackByPitchAndFamily) {
  struct Case {
    const char* name;
    std::uint8_t pitchFamily;
    const char* kind;
  } cases[] = {
      {"fixed", 0x01, "fixed"},          // FIXED_PITCH, any family
      {"modern", 0x30 | 0x02, "fixed"},  // FF_MODERN, variable pitch
      {"roman", 0x10 | 0x02, "serif"},   // FF_ROMAN
      {"script", 0x40, "serif"},         // FF_SCRIPT
      {"swiss", 0x20 | 0x02, "sans"},    // FF_SWISS
      {"any", 0x00, "sans"},             // FF_DONTCARE
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogicalFont f;
    f.face = "No Such Face Tarvoni";
    f.pitchFamily = k.pitchFamily;
    const Converted c = Sample(std::string("fallback-") + k.name, &f);
    EXPECT_EQ(Kind(FontName(c.pdf)), k.kind) << Fonts(c.pdf);
  }
}

// OEM_FIXED_FONT, ANSI_FIXED_FONT and SYSTEM_FIXED_FONT are Courier New, the
// other stock fonts Arial.
TEST(MetafileFonts, StockFontsByPitch) {
  for (const std::uint32_t stock : {10u, 11u, 12u, 13u, 16u}) {
    SCOPED_TRACE(stock);
    const Converted c = Sample("stock-" + std::to_string(stock), nullptr, stock);
    const bool fixed = stock == 10 || stock == 11 || stock == 16;
    EXPECT_EQ(Kind(FontName(c.pdf)), fixed ? "fixed" : "sans") << Fonts(c.pdf);
  }
}

// Weights 1 to 10 are hundreds: 7 is bold.
TEST(MetafileFonts, SmallWeightsAreHundreds) {
  LogicalFont f;
  f.face = "Arial";
  f.weight = 7;
  const Converted c = Sample("weight-7", &f);
  EXPECT_TRUE(Contains(FontName(c.pdf), "Bold")) << Fonts(c.pdf);
}

// A face without bold or italic asked for weight 700 and italic is drawn
// in its regular face, filled and stroked and slanted, as the engine's own
// text emulates them.
TEST(MetafileFonts, BoldAndItalicAFaceLacksAreEmulated) {
  LogicalFont f;
  f.face = "DejaVu Serif";
  f.weight = 700;
  f.italic = true;
  const Converted c = SampleFromFolder("emulated", f);
  // The regular program (the name tells the style asked for).
  EXPECT_EQ(FontName(c.pdf).rfind("DejaVuSerif", 0), 0u) << Fonts(c.pdf);
  EXPECT_FALSE(Contains(FontName(c.pdf), "Bold")) << Fonts(c.pdf);
  const std::string content = Content(c.pdf);
  // Filled and stroked.
  EXPECT_TRUE(Contains(content, "\n2 Tr\n")) << content;
  const std::size_t tm = content.find(" Tm\n");
  ASSERT_NE(tm, std::string::npos) << content;
  // The text matrix a b c d e f: c is the slant, tan 15 degrees of a.
  const std::size_t line = content.rfind('\n', tm) + 1;
  double m[6] = {};
  ASSERT_EQ(std::sscanf(content.c_str() + line, "%lf %lf %lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]),
            6)
      << content;
  EXPECT_NEAR(m[2], m[0] * 0.2679491, 0.01) << content;

  // The same font at its own weight and upright is drawn plainly: filled
  // only (the first text object names its mode, which is 0).
  f.weight = 400;
  f.italic = false;
  const Converted plain = SampleFromFolder("not-emulated", f);
  const std::string plainContent = Content(plain.pdf);
  std::size_t modes = 0, fillModes = 0;
  for (std::size_t at = 0; (at = plainContent.find(" Tr\n", at)) != std::string::npos; ++at) ++modes;
  for (std::size_t at = 0; (at = plainContent.find("\n0 Tr\n", at)) != std::string::npos; ++at) ++fillModes;
  EXPECT_EQ(modes, fillModes) << plainContent;
}

// Bold a face lacks thickens its letters by the outline of the weight it
// lacks, 0.3 of a logical unit: at 24 units the letters stay open, a
// little darker than the same run at weight 400 (slanted or upright alike),
// where an outline grown with the size fills them in.
TEST(MetafileFonts, EmulatedBoldKeepsTheLettersOpen) {
  for (const bool italic : {false, true}) {
    SCOPED_TRACE(italic ? "italic" : "upright");
    LogicalFont f;
    f.face = "DejaVu Serif";
    f.height = 24;
    f.italic = italic;
    const std::string suffix = italic ? "-italic" : "";
    const Converted regular = SampleFromFolder("open-regular" + suffix, f, 0, "ooo");
    f.weight = 700;
    const Converted bold = SampleFromFolder("open-bold" + suffix, f, 0, "ooo");
    ASSERT_TRUE(Contains(Content(bold.pdf), "\n2 Tr\n")) << Content(bold.pdf);
    // Four pixels a unit: the counters of the letters are some 20 pixels wide.
    const auto picture = [](const std::string& pdf) {
      return rendered_page::DrawPicture("pdftoppm -r 288 -f 1 -l 1 -singlefile '" + pdf + "' '{out}'", pdf);
    };
    const rendered_page::Raster thin = picture(regular.pdf), thick = picture(bold.pdf);
    const auto dark = [](const rendered_page::Raster& r, int& x0, int& y0, int& x1, int& y1) {
      long n = 0;
      x0 = r.width, y0 = r.height, x1 = -1, y1 = -1;
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          const rendered_page::Rgb c = r.At(x + 0.5, y + 0.5);
          if (c.r + c.g + c.b >= 3 * 128) continue;
          ++n;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      return n;
    };
    int x0, y0, x1, y1;
    const long thinInk = dark(thin, x0, y0, x1, y1);
    ASSERT_GT(thinInk, 500) << "the regular run is drawn";
    const long thickInk = dark(thick, x0, y0, x1, y1);
    EXPECT_GT(thickInk, thinInk) << "bold is darker";
    EXPECT_LT(thickInk, thinInk * 3 / 2) << "bold keeps the letters' shapes";
    // The middle letter's counter, at the middle of the ink, stays white.
    const rendered_page::Rgb middle = thick.At((x0 + x1) / 2.0 + 0.5, (y0 + y1) / 2.0 + 0.5);
    EXPECT_TRUE(rendered_page::Near(middle, rendered_page::Rgb{255, 255, 255}, 40)) << rendered_page::Str(middle);
  }
}

// A character that no installed font has is reported after the conversion,
// as the engine's own text reports it.
TEST(MetafileFonts, MissingGlyphsAreReported) {
  RecordWriter w(kW, kH);
  LogicalFont f;
  f.face = "Arial";
  SelectFont(w, f);
  TextAt(w, 20, 20, {'A', 0x0FFF, 'B'});  // an unassigned code point
  const Converted c = Convert("missing-glyph", w.Finish(), kW, kH);
  EXPECT_EQ(c.insert, 1) << c.error;
  EXPECT_TRUE(Contains(c.error, "Glyphs not found!")) << c.error;
}

// mfNoUnicode: the fonts are 8-bit fonts (WinAnsi), not Unicode CID fonts;
// with mfNoFontEmbedding too they are referenced, not embedded (a Unicode
// CID font is always embedded).
TEST(MetafileFonts, NoUnicodeAndNoFontEmbeddingFlags) {
  LogicalFont f;
  f.face = "DejaVu Serif";
  const Converted unicode = SampleFromFolder("unicode", f), ansi = SampleFromFolder("ansi", f, 0x8000),
                  referenced = SampleFromFolder("referenced", f, 0x8000 | 128);
  EXPECT_TRUE(Contains(Fonts(unicode.pdf), "Identity-H")) << Fonts(unicode.pdf);
  EXPECT_TRUE(Contains(Fonts(ansi.pdf), "WinAnsi")) << Fonts(ansi.pdf);
  EXPECT_TRUE(Contains(Fonts(ansi.pdf), " yes ")) << Fonts(ansi.pdf);
  const std::string list = Fonts(referenced.pdf);
  EXPECT_TRUE(Contains(list, "WinAnsi")) << list;
  EXPECT_FALSE(Contains(list, " yes ")) << list;
}

}  // namespace metafile_fonts_test
