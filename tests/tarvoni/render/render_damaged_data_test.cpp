// Image data and embedded font programs cut short in files that are
// otherwise whole: the rows that decode are drawn as mutool draws them and
// the rows that are lost stay unpainted; text whose program is lost is
// drawn with a substitute font, as mutool draws it; the error log says what
// was lost. (A file cut short itself, without cross-reference table or
// trailer, is refused when it is opened.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "imported_render.h"
#include "test_requirements.h"

namespace render_damaged_data_test {

using ReaderTest::TObject;

std::string Deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

constexpr int kSide = 200;

// An RGB ramp whose every row differs, so that compressed rows cannot be
// told apart by repetition.
std::string Ramp() {
  std::string s;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      s += static_cast<char>(x * 255 / kSide);
      s += static_cast<char>(y * 255 / kSide);
      s += static_cast<char>((x + y) * 127 / (2 * kSide) + 64);
    }
  return s;
}

// One page of w x h points filled by an RGB image of w x h samples, of
// which only `keep` of every ten bytes of the encoded data are there (its
// /Length says so); the file is whole otherwise.
std::string CutImageFile(const std::string& filter, const std::string& data, int keep, int w = kSide,
                         int h = kSide) {
  const std::string size = std::to_string(w) + " " + std::to_string(h);
  const std::string content = "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im0 Do Q";
  const std::string cut = data.substr(0, data.size() * static_cast<std::size_t>(keep) / 10);
  const std::string image = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                            std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8" + filter +
                            " /Length " + std::to_string(cut.size()) + " >>\nstream\n";
  return ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Contents 4 0 R "
          "/Resources << /XObject << /Im0 5 0 R >> >> >>"},
      {4, imported_render::Stream("", content)},
      {5, image + cut + "\nendstream"},
  });
}

// Rows of our picture drawn as mutool draws them (mean difference at most
// 6 levels a channel) and rows left white. mutool pads what is lost with
// black (Flate) or libjpeg's grey; those rows are told apart by our white.
struct RowCount {
  int drawn = 0, white = 0;
};

RowCount CountRows(const render_compare::Picture& ours, const rendered_page::Raster& theirs) {
  RowCount n;
  const std::size_t stride = static_cast<std::size_t>(ours.width) * 3;
  for (int y = 0; y < ours.height && y < theirs.height; ++y) {
    long difference = 0;
    bool white = true;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = ours.data[static_cast<std::size_t>(y) * stride + x];
      const int b = static_cast<unsigned char>(theirs.data[static_cast<std::size_t>(y) * stride + x]);
      difference += std::abs(a - b);
      white = white && a == 255;
    }
    if (white) ++n.white;
    else if (difference <= 6 * static_cast<long>(stride)) ++n.drawn;
  }
  return n;
}

struct CutCase {
  const char* name;
  bool deflated;
};

class CutImage : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutImage, RowsThatDecodeAreDrawnAndTheRestIsLeftWhite) {
  const CutCase& c = GetParam();
  const std::string ramp = Ramp();
  const std::string tag = std::string("cut_image_") + c.name;
  const std::string file = engineobj_test::TmpPath(tag + ".pdf");
  engineobj_test::WriteFile(file, c.deflated ? CutImageFile(" /Filter /FlateDecode", Deflated(ramp), 4)
                                             : CutImageFile("", ramp, 4));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
  const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
  ASSERT_EQ(ours.width, kSide);
  ASSERT_EQ(theirs.width, kSide);
  EXPECT_NE(log.find("The image data ends before its last row"), std::string::npos) << log;
  // About 40% of the rows survive the cut; every row is either drawn as
  // mutool draws it or left white, but for the one the cut ends in.
  const RowCount rows = CountRows(ours, theirs);
  EXPECT_GE(rows.drawn, kSide * 3 / 10) << c.name;
  EXPECT_GE(rows.drawn + rows.white, kSide - 1) << c.name;
  EXPECT_GE(rows.white, kSide / 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Filters, CutImage,
                         ::testing::Values(CutCase{"flate", true}, CutCase{"plain", false}),
                         [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// A photograph of the corpus cut in half: the rows libjpeg decodes are
// drawn as mutool draws them.
TEST(CutImage, HalfAJpegPhotographKeepsTheRowsThatDecode) {
  const std::string photo =
      engineobj_test::ReadFile(std::string(TARVONI_CORPUS_DIR) + "/images/jpeg/go-turns-two-280x360.jpeg");
  NEED_CORPUS(!photo.empty());
  const std::string file = engineobj_test::TmpPath("cut_image_jpeg.pdf");
  engineobj_test::WriteFile(file, CutImageFile(" /Filter /DCTDecode", photo, 5, 280, 360));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, "cut_image_jpeg", 72, &log);
  const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
  ASSERT_EQ(ours.width, 280);
  ASSERT_EQ(theirs.width, 280);
  const RowCount rows = CountRows(ours, theirs);
  EXPECT_GE(rows.drawn, 360 * 4 / 10);
  EXPECT_GE(rows.drawn + rows.white, 360 - 16);  // the JPEG block row the cut ends in
  EXPECT_GE(rows.white, 360 / 3);
  EXPECT_NE(log.find("The image data ends before its last row"), std::string::npos) << log;
}

// A page of text in an embedded TrueType program (Liberation Sans, found
// by fontconfig) of which only the first `keep` bytes are there; with none
// the program's object is missing. The file is whole otherwise.
std::string CutFontFile(const std::string& program, std::size_t keep) {
  std::string widths;
  for (char c = 32; c <= 119; ++c) {
    const std::string wide = c == 'H' ? "722" : c == 'W' ? "944" : c == ' ' ? "278"
                             : c == 'l' ? "222" : c == 'r' ? "333" : "556";
    widths += wide + " ";
  }
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>"},
      {4, imported_render::Stream("", "BT /F1 36 Tf 20 40 Td (Hello World) Tj ET")},
      {5, "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 119 /Widths [" +
              widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
      {6, "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-203 -303 1050 910] "
          "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 /FontFile2 7 0 R >>"},
  };
  if (keep) objects.push_back({7, imported_render::Stream("/Length1 " + std::to_string(program.size()),
                                                          program.substr(0, keep))});
  return ReaderTest::MakePdf(objects);
}

double InkShare(const std::string& data) {
  std::size_t ink = 0;
  for (const char c : data) ink += static_cast<unsigned char>(c) < 128;
  return data.empty() ? 0 : static_cast<double>(ink) / static_cast<double>(data.size());
}

TEST(CutFontProgram, TextIsDrawnWithASubstituteAsMutoolDrawsIt) {
  const std::string path = test_tools::RunTool("fc-match -f '%{file}' 'Liberation Sans:style=Regular'");
  const std::string program = engineobj_test::ReadFile(path);
  ASSERT_GT(program.size(), 1000u) << path;
  // The program's object lost whole, and kept up to its first bytes.
  for (const std::size_t keep : {std::size_t(0), std::size_t(200)}) {
    SCOPED_TRACE(keep);
    const std::string tag = "cut_font_" + std::to_string(keep);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(file, CutFontFile(program, keep));
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
    std::string ourData(ours.data.begin(), ours.data.end());
    const double ourInk = InkShare(ourData), theirInk = InkShare(theirs.data);
    EXPECT_GT(theirInk, 0.02);
    EXPECT_GT(ourInk, theirInk * 0.7);
    EXPECT_LT(ourInk, theirInk * 1.4);
    if (keep) {
      EXPECT_NE(log.find("Error loading embedded TrueType font!"), std::string::npos) << log;
    }
  }
}

// A simple font whose embedded Type 1, CFF or OpenType program is not a
// font: the page is drawn with the standard font its name implies, as
// mutool draws it, and the log names the kind of program that could not
// be loaded, once.
TEST(DamagedFontProgram, LogNamesTheProgramKindAndTheTextIsDrawn) {
  const struct {
    const char* name;
    const char* fileKey;
    const char* fileDict;
    std::string data;
    const char* message;
  } cases[] = {
      {"type1", "/FontFile", "/Length1 100 /Length2 200 /Length3 0", std::string(400, 'x'),
       "Error loading embedded Type1 font!"},
      {"type1c", "/FontFile3", "/Subtype /Type1C", std::string(400, 'x'), "Error loading embedded CFF font!"},
      {"opentype", "/FontFile3", "/Subtype /OpenType", "OTTO" + std::string(400, 'x'),
       "Error loading embedded OpenType font!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::string("damaged_program_") + c.name;
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(
        file, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
                      "/Resources << /Font << /F1 5 0 R >> >> >>"},
                  {4, imported_render::Stream("", "BT /F1 36 Tf 20 40 Td (Hello) Tj ET")},
                  {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 72 /LastChar 111 /Widths [722 "
                      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 556 0 0 0 0 0 0 222 0 0 556] "
                      "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
                  {6, std::string("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 "
                                  "931] /ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 ") +
                          c.fileKey + " 7 0 R >>"},
                  {7, imported_render::Stream(c.fileDict, c.data)},
              }));
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(file, &check)) << check;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
    std::string ourData(ours.data.begin(), ours.data.end());
    const double ourInk = InkShare(ourData), theirInk = InkShare(theirs.data);
    EXPECT_GT(theirInk, 0.01);
    EXPECT_GT(ourInk, theirInk * 0.7);
    EXPECT_LT(ourInk, theirInk * 1.4);
    std::size_t count = 0;
    for (std::size_t at = log.find(c.message); at != std::string::npos; at = log.find(c.message, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
  }
}

// Numbers far outside the range of whole numbers in a graphics state of a
// Type 3 font's own resources (line cap and join) are no values: the glyph
// is drawn as if they were missing.
TEST(HugeResourceNumbers, AType3GlyphIsDrawnAsWithoutThem) {
  const std::string huge = "1000000000000000000000000000000.0";
  const std::string file = engineobj_test::TmpPath("render_huge_type3_numbers.pdf");
  engineobj_test::WriteFile(
      file, imported_render::OnePageFile(
                "BT /F1 100 Tf 50 50 Td (a) Tj ET", "/Font << /F1 5 0 R >>",
                {{5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                     "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /ExtGState << /GS0 << /LC " +
                         huge + " /LJ -" + huge + " >> >> >> >>"},
                 {6, imported_render::Stream("", "1000 0 0 0 1000 1000 d1 /GS0 gs 0 0 1000 1000 re f")}}));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  std::string log;
  const render_compare::Picture ours = imported_render::RenderImported(file, "render_huge_type3_numbers", 72, &log);
  ASSERT_EQ(ours.width, 200);
  ASSERT_EQ(ours.height, 200);
  auto at = [&](int x, int y) { return &ours.data[(static_cast<std::size_t>(ours.height - 1 - y) * ours.width + x) * 3]; };
  EXPECT_EQ(at(100, 100)[0], 0) << log;  // inside the glyph's square
  EXPECT_EQ(at(20, 20)[0], 255) << log;  // outside it
}

}  // namespace render_damaged_data_test
