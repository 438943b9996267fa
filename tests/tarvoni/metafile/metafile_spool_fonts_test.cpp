// Fonts that spool files carry in GDI comments: a whole TrueType file in a
// "FONT" comment is embedded and the glyph-index text after it is drawn
// with it (pdffonts names it, pdftotext reads the run, pdftoppm shows ink
// where it stands); damaged font comments leave the text in the logical
// font, and the flag that ignores embedded fonts does so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "emf_test_util.h"
#include "font_files.h"
#include "test_requirements.h"

namespace metafile_spool_fonts_test {

using namespace emftest;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrGdiComment = 70;
const char* const kFontFile = test_fonts::FontFile("DejaVu Sans:style=Book");

// The glyph indexes of text in the font (fontTools reads its cmap).
std::vector<std::uint16_t> GlyphIds(const std::string& text) {
  std::istringstream in(test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + std::string(kFontFile) +
      "'); c = f.getBestCmap(); print(*[f.getGlyphID(c[ord(x)]) for x in '" + text + "'])\""));
  std::vector<std::uint16_t> ids;
  for (unsigned id; in >> id;) ids.push_back(static_cast<std::uint16_t>(id));
  return ids;
}

// A "FONT" comment of an engine font holding the file's bytes; files
// gives the count the record states (its extra sizes are zero).
void SpoolFont(RecordWriter& w, const Bytes& font, std::uint32_t files = 1) {
  std::vector<std::uint32_t> p = {0, 0, 0x544F4E46u, 2, 0, 0, files};
  p.push_back(static_cast<std::uint32_t>(font.size()));
  for (std::uint32_t i = 1; i < files; ++i) p.push_back(0);
  if (files % 2) p.push_back(0);  // the size table is padded to 8 bytes
  for (std::size_t i = 0; i < font.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && i + k < font.size(); ++k) v |= static_cast<std::uint32_t>(font[i + k]) << (8 * k);
    p.push_back(v);
  }
  p[0] = static_cast<std::uint32_t>(4 * p.size() - 4);  // data size: all after itself
  p[4] = static_cast<std::uint32_t>(font.size() + 8);   // spool record size
  w.Record(emrGdiComment, p);
}

// A "FONT" comment of a subset font (type 7) or of delta glyphs (type 8)
// with its two identifiers.
void SubsetComment(RecordWriter& w, std::uint32_t type, const Bytes& program, std::uint32_t id) {
  std::vector<std::uint32_t> p = {0, 0, 0x544F4E46u, type, static_cast<std::uint32_t>(program.size() + 8), id, 0};
  for (std::size_t i = 0; i < program.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && i + k < program.size(); ++k)
      v |= static_cast<std::uint32_t>(program[i + k]) << (8 * k);
    p.push_back(v);
  }
  p[0] = static_cast<std::uint32_t>(4 * p.size() - 4);
  w.Record(emrGdiComment, p);
}

std::string Fonts(const std::string& pdf) { return test_tools::RunTool("pdffonts '" + pdf + "'"); }

// Dark pixels in the box (page coordinates, y from the top).
int Ink(const rendered_page::Raster& page, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const rendered_page::Rgb c = page.At(x, kH - y);  // the raster counts rows from the bottom
      if (c.r < 128 && c.g < 128 && c.b < 128) ++dark;
    }
  return dark;
}

} // namespace

TEST(MetafileSpoolFonts, EngineFontInACommentDrawsTheGlyphText) {
  const Bytes font = ReadFile(kFontFile);
  ASSERT_GT(font.size(), 1000u);
  const std::vector<std::uint16_t> glyphs = GlyphIds("Hi");
  ASSERT_EQ(glyphs.size(), 2u);
  RecordWriter w(kW, kH);
  SelectLogicalFont(w, "Arial");
  SpoolFont(w, font);
  GlyphText(w, 50, 50, glyphs);
  const Converted c = Convert("spool-font", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  EXPECT_NE(Fonts(c.pdf).find("DejaVuSans"), std::string::npos) << Fonts(c.pdf);
  EXPECT_NE(Text(c.pdf).find("Hi"), std::string::npos) << Text(c.pdf);
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_GT(Ink(page, 50, 50, 110, 95), 50);
  EXPECT_EQ(Ink(page, 150, 150, 350, 280), 0);
}

TEST(MetafileSpoolFonts, DamagedOrIgnoredFontCommentsLeaveTheLogicalFont) {
  const Bytes font = ReadFile(kFontFile);
  ASSERT_GT(font.size(), 1000u);
  const std::vector<std::uint16_t> glyphs = GlyphIds("Hi");
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    RecordWriter w(kW, kH);
    SelectLogicalFont(w, "Arial");
    if (variant == 0) SpoolFont(w, Bytes(font.begin(), font.begin() + 600));  // a cut font file
    if (variant == 1) SpoolFont(w, Bytes(64, 0x5A), 100000);  // a file count beyond the record
    if (variant == 2) SpoolFont(w, font);
    GlyphText(w, 50, 50, glyphs);
    const Converted c = Convert("spool-font-bad-" + std::to_string(variant), w.Finish(), kW, kH,
                                variant == 2 ? 0x8000000u : 0u);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    EXPECT_EQ(Fonts(c.pdf).find("DejaVuSans"), std::string::npos) << Fonts(c.pdf);
  }
}

} // namespace metafile_spool_fonts_test

namespace metafile_spool_fonts_test {

// A subset font in a comment takes the full font's glyph numbering and
// serves the glyph-index text in its face; delta glyphs in a later comment
// merge into it. The subset font has a family name of its own, so no
// installed font can stand in for it.
TEST(MetafileSpoolFonts, SubsetAndDeltaFontCommentsServeTheTextAfterThem) {
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const Bytes first = GdiSubsetFont("comment-subset", "Ham", "", "Spool Subset Test");
  const Bytes delta = GdiSubsetFont("comment-delta", "burg", "", "Spool Subset Test");
  ASSERT_GT(first.size(), 100u);
  ASSERT_GT(delta.size(), 100u);
  for (const bool withDelta : {false, true}) {
    SCOPED_TRACE(withDelta);
    RecordWriter w(kW, kH);
    SelectLogicalFont(w, "Spool Subset Test");
    SubsetComment(w, 7, first, 42);
    GlyphText(w, 50, 50, LiberationGlyphIds("Ham"));
    if (withDelta) {
      SubsetComment(w, 8, delta, 42);
      GlyphText(w, 50, 150, LiberationGlyphIds("Hamburg"));
      // The logical font selected again finds the merged font by name.
      SelectLogicalFont(w, "Spool Subset Test");
      GlyphText(w, 50, 220, LiberationGlyphIds("burg"));
    }
    const Converted c = Convert(withDelta ? "comment-delta" : "comment-subset", w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    EXPECT_NE(Fonts(c.pdf).find("SpoolSubsetTest"), std::string::npos) << Fonts(c.pdf);
    const std::string text = Text(c.pdf);
    EXPECT_NE(text.find("Ham"), std::string::npos) << text;
    if (withDelta) {
      EXPECT_NE(text.find("Hamburg"), std::string::npos) << text;
      EXPECT_NE(text.find("burg\n"), std::string::npos) << text;
    }
    const rendered_page::Raster page = Render(c.pdf);
    EXPECT_GT(Ink(page, 50, 50, 150, 95), 50);
  }
  // Delta glyphs without their subset font, and a damaged subset, are
  // passed over: the text stays in the fallback font, nothing fails.
  RecordWriter w(kW, kH);
  SelectLogicalFont(w, "Spool Subset Test");
  SubsetComment(w, 8, delta, 7);
  SubsetComment(w, 7, GdiSubsetFont("comment-bad", "Ham", "0,9,8,7", "Spool Subset Test"), 9);
  GlyphText(w, 50, 50, LiberationGlyphIds("Ham"));
  const Converted c = Convert("comment-orphan", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  EXPECT_EQ(Fonts(c.pdf).find("SpoolSubsetTest"), std::string::npos) << Fonts(c.pdf);
}

} // namespace metafile_spool_fonts_test
