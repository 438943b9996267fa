// EMF+ records in GDI comments, put together record by record: a file
// without a GDI rendition is drawn from them (fills, pens, paths, text,
// transformations, save levels, clip rectangles, bitmaps); a file with one keeps
// its GDI drawing; damaged EMF+ records are passed over.
#include <gtest/gtest.h>

#include <chrono>

#include "emf_test_util.h"
#include "test_build.h"

namespace metafile_emf_plus_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t kVersion = 0xDBC01002u;

std::uint32_t F(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// One EMF+ record: type, flags, data words.
struct Plus {
  std::uint16_t type, flags;
  std::vector<std::uint32_t> data;
};

// The records in one GDI comment (EMR_GDICOMMENT with the "EMF+" mark).
void Comment(RecordWriter& w, const std::vector<Plus>& records) {
  std::vector<std::uint32_t> p = {0, 0x2B464D45u};
  for (const Plus& r : records) {
    p.push_back(static_cast<std::uint32_t>(r.type) | (static_cast<std::uint32_t>(r.flags) << 16));
    p.push_back(static_cast<std::uint32_t>(12 + 4 * r.data.size()));
    p.push_back(static_cast<std::uint32_t>(4 * r.data.size()));
    p.insert(p.end(), r.data.begin(), r.data.end());
  }
  p[0] = static_cast<std::uint32_t>(4 * (p.size() - 1));
  w.Record(70, p);
}

std::vector<std::uint32_t> Utf16(const std::string& text) {
  std::vector<std::uint16_t> units(text.begin(), text.end());
  return Packed16(units);
}

Plus Header() { return {0x4001, 1, {kVersion, 1, 81, 81}}; }
Plus SolidBrush(std::uint8_t id, std::uint32_t argb) { return {0x4008, static_cast<std::uint16_t>(0x100 | id), {kVersion, 0, argb}}; }
Plus FillRect(std::uint32_t argb, float x, float y, float w, float h) {
  return {0x400A, 0x8000, {argb, 1, F(x), F(y), F(w), F(h)}};
}

std::vector<Plus> Picture() {
  std::vector<Plus> r = {Header(), SolidBrush(0, 0xFFFF0000u), {0x400A, 0, {0, 1, F(20), F(20), F(100), F(80)}}};
  // Blue moved 200 to the right inside a save level; the translation ends with it.
  r.push_back({0x4025, 0, {7}});
  r.push_back({0x402D, 0, {F(200), F(0)}});
  r.push_back(FillRect(0xFF0000FFu, 0, 20, 100, 80));
  r.push_back({0x4026, 0, {7}});
  // A green pen 6 wide, a line across.
  r.push_back({0x4008, 0x201, {kVersion, 0, 0, 0, F(6), kVersion, 0, 0xFF00FF00u}});
  r.push_back({0x400D, 1, {2, F(20), F(220), F(380), F(220)}});
  // The same pen along a Bezier curve above it, and along a path of curves.
  r.push_back({0x4019, 1, {4, F(20), F(203), F(150), F(203), F(250), F(203), F(380), F(203)}});
  // A clip rectangle keeps the yellow fill inside it.
  r.push_back({0x4032, 0x100, {F(20), F(110), F(100), F(60)}});
  r.push_back(FillRect(0xFFFFFF00u, 0, 100, 200, 90));
  r.push_back({0x4031, 0, {}});
  // A closed path filled black.
  r.push_back({0x4008, 0x302, {kVersion, 4, 0, F(250), F(110), F(350), F(110), F(350), F(170), F(250), F(170), 0x81010100u}});
  r.push_back({0x4014, 0x8002, {0xFF000000u}});
  // Text in Arial 24 units high.
  std::vector<std::uint32_t> font = {kVersion, F(24), 2, 0, 0, 5};
  const std::vector<std::uint32_t> face = Utf16("Arial");
  font.insert(font.end(), face.begin(), face.end());
  r.push_back({0x4008, 0x603, font});
  std::vector<std::uint32_t> text = {0xFF000000u, 0xFFFFFFFFu, 9, F(20), F(250), F(300), F(40)};
  const std::vector<std::uint32_t> chars = Utf16("Plus text");
  text.insert(text.end(), chars.begin(), chars.end());
  r.push_back({0x401C, 0x8003, text});
  // A 2 x 2 bitmap of ARGB pixels, top row red and green, bottom row blue
  // and transparent, onto 80 x 60 units.
  r.push_back({0x4008, 0x504, {kVersion, 1, 2, 2, 8, 0x0026200Au, 0, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0}});
  r.push_back({0x401B, 4, {0xFFFFFFFFu, 2, F(0), F(0), F(2), F(2), 3, F(300), F(236), F(380), F(236), F(300), F(296)}});
  r.push_back({0x4002, 0, {}});
  return r;
}

Rgb Pixel(const rendered_page::Raster& page, int x, int yDown) { return page.At(x + 0.5, page.height - yDown - 0.5); }

} // namespace

TEST(EmfPlus, FileWithoutGdiRenditionIsDrawnFromItsRecords) {
  RecordWriter w(kW, kH);
  Comment(w, Picture());
  const Converted c = Convert("emfplus", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  const struct {
    int x, y;
    Rgb want;
  } probes[] = {{70, 60, kRed},          {250, 60, kBlue},    {340, 60, kWhite},  {200, 220, kGreen},
                {200, 232, kWhite},      {200, 203, kGreen},  {200, 211, kWhite},      {60, 140, {255, 255, 0}}, {160, 140, kWhite}, {300, 140, kBlack},
                {60, 105, kWhite},       {320, 250, kRed},    {360, 250, kGreen}, {320, 282, kBlue},
                {360, 282, kWhite}};
  for (const auto& p : probes)
    EXPECT_TRUE(Near(Pixel(page, p.x, p.y), p.want, 12))
        << p.x << "," << p.y << ": " << Str(Pixel(page, p.x, p.y)) << " want " << Str(p.want);
  EXPECT_NE(Text(c.pdf).find("Plus text"), std::string::npos) << Text(c.pdf);
  // Every path operator has its current point: poppler reports none amiss.
  const std::string complaints =
      test_tools::RunTool("pdftoppm -r 10 -singlefile '" + c.pdf + "' '" + c.pdf + ".check'");
  EXPECT_EQ(complaints.find("Syntax Error"), std::string::npos) << complaints;
}

// GDI+ writes most files twice; then the GDI records draw and the EMF+
// ones are passed over, so nothing is drawn twice.
TEST(EmfPlus, FileWithGdiRenditionKeepsItsGdiDrawing) {
  RecordWriter w(kW, kH);
  Comment(w, Picture());
  w.Record(39, {1, 0, 0xFF0000, 0}).Record(37, {1}).Record(43, {10, 10, 150, 110});
  const Converted c = Convert("emfplus-dual", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_TRUE(Near(Pixel(page, 70, 60), kBlue, 12)) << Str(Pixel(page, 70, 60));
  EXPECT_TRUE(Near(Pixel(page, 300, 140), kWhite, 12)) << Str(Pixel(page, 300, 140));
}

// Object ids past the table, counts beyond the record, records longer than
// their comment and unbalanced save levels draw nothing and end quickly.
TEST(EmfPlus, DamagedRecordsArePassedOver) {
  RecordWriter w(kW, kH);
  std::vector<Plus> r = {Header(), SolidBrush(0, 0xFFFF0000u)};
  r.push_back({0x400A, 0x3F, {63, 0x7FFFFFFFu, F(0), F(0), F(10), F(10)}});
  r.push_back({0x400D, 0xFF, {2, F(0), F(0), F(10), F(10)}});
  r.push_back({0x4014, 0x8030, {0xFF000000u}});
  r.push_back({0x400C, 0x8000, {0xFF000000u, 0xFFFFFFF0u, F(0), F(0)}});
  for (int i = 0; i < 3000; ++i) r.push_back({0x4025, 0, {static_cast<std::uint32_t>(i)}});
  r.push_back({0x4026, 0, {123456}});
  r.push_back(FillRect(0xFF0000FFu, 50, 50, 100, 100));
  Comment(w, r);
  // An EMF+ record that claims more than its comment holds.
  w.Record(70, {20, 0x2B464D45u, 0x8000400Au, 5000, 4000, 0xFF00FF00u});
  const auto start = std::chrono::steady_clock::now();
  const Converted c = Convert("emfplus-damaged", w.Finish(), kW, kH);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_build::TimeLimit(10));
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_TRUE(Near(Pixel(page, 100, 100), kBlue, 12)) << Str(Pixel(page, 100, 100));
  EXPECT_TRUE(Near(Pixel(page, 5, 5), kWhite, 12)) << Str(Pixel(page, 5, 5));
}


// A bitmap object too large for one record comes in parts (the first
// announce the whole size): put together, it is drawn like one.
TEST(EmfPlus, ObjectInSeveralRecordsIsPutTogether) {
  const std::vector<std::uint32_t> bitmap = {kVersion, 1, 2, 2, 8, 0x0026200Au, 0,
                                             0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
  std::vector<std::uint32_t> first = {static_cast<std::uint32_t>(4 * bitmap.size())};
  first.insert(first.end(), bitmap.begin(), bitmap.begin() + 6);
  const std::vector<std::uint32_t> rest(bitmap.begin() + 6, bitmap.end());
  RecordWriter w(kW, kH);
  Comment(w, {Header(), {0x4008, 0x8505, first}, {0x4008, 0x505, rest},
              {0x401B, 5, {0xFFFFFFFFu, 2, F(0), F(0), F(2), F(2), 3, F(100), F(100), F(180), F(100), F(100), F(160)}},
              {0x4002, 0, {}}});
  const Converted c = Convert("emfplus-parts", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_TRUE(Near(Pixel(page, 120, 114), kRed, 12)) << Str(Pixel(page, 120, 114));
  EXPECT_TRUE(Near(Pixel(page, 160, 114), kGreen, 12)) << Str(Pixel(page, 160, 114));
  EXPECT_TRUE(Near(Pixel(page, 120, 146), kBlue, 12)) << Str(Pixel(page, 120, 146));
}

// A bitmap object holding a PNG stream (a compressed bitmap) is drawn
// with its pixels: top row red and green, bottom row blue and black.
TEST(EmfPlus, CompressedBitmapIsDrawn) {
  std::vector<std::uint32_t> bitmap = {kVersion, 1, 2, 2, 0, 0, 1};
  const std::vector<std::uint32_t> png = {
      0x474E5089u, 0x0A1A0A0Du, 0x0D000000u, 0x52444849u, 0x02000000u, 0x02000000u, 0x00000208u,
      0x9AD4FD00u, 0x00000073u, 0x41444910u, 0x639C7854u, 0xC0C0CFF8u, 0x0260C200u, 0x02F41900u,
      0x5641ABFEu, 0x000000BCu, 0x4E454900u, 0x6042AE44u, 0x00000082u};
  bitmap.insert(bitmap.end(), png.begin(), png.end());
  RecordWriter w(kW, kH);
  Comment(w, {Header(), {0x4008, 0x506, bitmap},
              {0x401B, 6, {0xFFFFFFFFu, 2, F(0), F(0), F(2), F(2), 3, F(100), F(100), F(180), F(100), F(100), F(160)}},
              {0x4002, 0, {}}});
  const Converted c = Convert("emfplus-png", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_TRUE(Near(Pixel(page, 120, 114), kRed, 12)) << Str(Pixel(page, 120, 114));
  EXPECT_TRUE(Near(Pixel(page, 160, 114), kGreen, 12)) << Str(Pixel(page, 160, 114));
  EXPECT_TRUE(Near(Pixel(page, 120, 146), kBlue, 12)) << Str(Pixel(page, 120, 146));
  EXPECT_TRUE(Near(Pixel(page, 160, 146), kBlack, 12)) << Str(Pixel(page, 160, 146));
}

}  // namespace metafile_emf_plus_test

namespace metafile_emf_plus_test {

// A path gradient brush runs from its surrounding colour at the boundary
// to its centre colour, through the preset colours of its blend; without a
// blend the colours mix evenly. The fill stays inside the shape filled.
TEST(EmfPlus, PathGradientRunsFromBoundaryToCentre) {
  RecordWriter w(kW, kH);
  std::vector<Plus> r = {Header()};
  // Square boundary 20..180 x 70..230, centre (100, 150): white at the
  // centre, blue at the boundary, red half way (preset colours).
  r.push_back({0x4008, 0x101, {kVersion, 3, 0x04, 0, 0xFFFFFFFFu, F(100), F(150), 1, 0xFF0000FFu, 4, F(20), F(70),
                               F(180), F(70), F(180), F(230), F(20), F(230), 3, F(0), F(0.5f), F(1), 0xFF0000FFu,
                               0xFFFF0000u, 0xFFFFFFFFu}});
  // Right: black centre, green boundary, no blend; only the upper half
  // of the square is filled.
  r.push_back({0x4008, 0x102, {kVersion, 3, 0, 0, 0xFF000000u, F(300), F(150), 1, 0xFF00FF00u, 4, F(220), F(70),
                               F(380), F(70), F(380), F(230), F(220), F(230)}});
  r.push_back({0x400A, 0, {1, 1, F(20), F(70), F(160), F(160)}});
  r.push_back({0x400A, 0, {2, 1, F(220), F(70), F(160), F(80)}});
  r.push_back({0x4002, 0, {}});
  Comment(w, r);
  const Converted c = Convert("emfplus-path-gradient", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  const struct {
    int x, y;
    Rgb want;
    int tolerance;
  } probes[] = {{100, 150, kWhite, 24},       {60, 150, kRed, 24},        {140, 150, kRed, 24},
                {100, 110, kRed, 24},         {22, 150, kBlue, 24},       {300, 110, {0, 128, 0}, 24},
                {222, 100, kGreen, 24},       {300, 190, kWhite, 8},      {10, 150, kWhite, 8}};
  for (const auto& p : probes)
    EXPECT_TRUE(Near(Pixel(page, p.x, p.y), p.want, p.tolerance))
        << p.x << "," << p.y << ": " << Str(Pixel(page, p.x, p.y)) << " want " << Str(p.want);
}

// A pen's custom end cap (a filled arrow in units of the pen width) is
// drawn at the end of the line, which stops where the arrow begins.
TEST(EmfPlus, CustomLineCapIsDrawnAtTheLineEnd) {
  // The cap: tip at (0, 0), base 2 widths back and 2 widths to each side,
  // inset 2; the pen: red, 6 wide. Drawn once as it is, once under a world
  // transform that doubles x: the line runs twice as far, and the cap is
  // shaped after the transform, square, 12 units a cap unit (the pen's
  // width along x), not stretched along the line alone.
  const std::vector<std::uint32_t> cap = {kVersion, 0, 1, 0, F(2), 0, 0, 0, F(10), F(1), 0, 0, 0, 0,
                                          40, kVersion, 3, 0, F(2), F(-2), F(0), F(0), F(-2), F(-2), 0x00810100u};
  std::vector<std::uint32_t> pen = {kVersion, 0, 0x1000, 0, F(6), static_cast<std::uint32_t>(4 * cap.size())};
  pen.insert(pen.end(), cap.begin(), cap.end());
  pen.insert(pen.end(), {kVersion, 0, 0xFFFF0000u});
  const struct {
    const char* name;
    float scaleX, fromX, toX;
    std::vector<std::pair<int, int>> red, white;
  } cases[] = {
      {"plain", 1, 220, 380, {{300, 150}, {372, 150}, {372, 145}, {372, 155}}, {{300, 157}, {378, 141}, {386, 150}}},
      {"stretched", 2, 110, 190, {{300, 150}, {362, 150}, {362, 135}, {362, 165}, {370, 145}},
       {{300, 157}, {362, 128}, {362, 172}, {386, 150}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordWriter w(kW, kH);
    std::vector<Plus> r = {Header()};
    r.push_back({0x402A, 0, {F(k.scaleX), 0, 0, F(1), 0, 0}});
    r.push_back({0x4008, 0x202, pen});
    r.push_back({0x400D, 2, {2, F(k.fromX), F(150), F(k.toX), F(150)}});
    r.push_back({0x4002, 0, {}});
    Comment(w, r);
    const Converted c = Convert(std::string("emfplus-custom-cap-") + k.name, w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    for (const bool red : {true, false})
      for (const auto& p : red ? k.red : k.white)
        EXPECT_TRUE(Near(Pixel(page, p.first, p.second), red ? kRed : kWhite, 40))
            << p.first << "," << p.second << ": " << Str(Pixel(page, p.first, p.second));
  }
}

} // namespace metafile_emf_plus_test

namespace metafile_emf_plus_test {

// A hatch brush fills with a hatch pattern: foreground lines over its
// background colour, or over what lies below when the background is
// transparent.
TEST(EmfPlus, HatchBrushFillsWithAHatchPattern) {
  RecordWriter w(kW, kH);
  std::vector<Plus> r = {Header()};
  r.push_back({0x4008, 0x101, {kVersion, 1, 4, 0xFFFF0000u, 0xFFFFFF00u}});  // red cross hatch on yellow
  r.push_back({0x4008, 0x102, {kVersion, 1, 0, 0xFF0000FFu, 0x00000000u}});  // blue horizontal, no background
  r.push_back({0x400A, 0, {1, 1, F(20), F(20), F(160), F(160)}});
  r.push_back({0x400A, 0, {2, 1, F(220), F(20), F(160), F(160)}});
  r.push_back({0x4002, 0, {}});
  Comment(w, r);
  const Converted c = Convert("emfplus-hatch", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  int yellow = 0, reddish = 0, white = 0, bluish = 0;
  for (int y = 30; y < 170; ++y)
    for (int x = 30; x < 170; ++x) {
      const Rgb left = Pixel(page, x, y), right = Pixel(page, x + 200, y);
      yellow += Near(left, {255, 255, 0}, 8);
      reddish += left.r > 200 && left.g < 200 && left.b < 60;
      white += Near(right, kWhite, 8);
      bluish += right.b > 200 && right.r < 230;
    }
  EXPECT_GT(yellow, 140 * 140 / 6);
  EXPECT_GT(reddish, 140 * 10);
  EXPECT_GT(white, 140 * 140 / 4);
  EXPECT_GT(bluish, 140 * 10);
  EXPECT_EQ(bluish + white, 140 * 140);
  EXPECT_NE(Content(c.pdf).find("/Pattern cs"), std::string::npos);
}

} // namespace metafile_emf_plus_test

namespace metafile_emf_plus_test {

// An open polyline of a pen stays open: no line runs back to its start.
TEST(EmfPlus, OpenLinesAreNotClosed) {
  RecordWriter w(kW, kH);
  std::vector<Plus> r = {Header()};
  r.push_back({0x4008, 0x201, {kVersion, 0, 0, 0, F(4), kVersion, 0, 0xFF000000u}});
  r.push_back({0x400D, 1, {3, F(20), F(20), F(200), F(20), F(200), F(200)}});
  r.push_back({0x4002, 0, {}});
  Comment(w, r);
  const Converted c = Convert("emfplus-open-lines", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  const rendered_page::Raster page = Render(c.pdf);
  EXPECT_TRUE(Near(Pixel(page, 110, 20), kBlack, 40)) << Str(Pixel(page, 110, 20));
  EXPECT_TRUE(Near(Pixel(page, 200, 110), kBlack, 40)) << Str(Pixel(page, 200, 110));
  EXPECT_TRUE(Near(Pixel(page, 110, 110), kWhite, 8)) << Str(Pixel(page, 110, 110));
}

} // namespace metafile_emf_plus_test

namespace metafile_emf_plus_test {

namespace {

struct Probe {
  int x, y;
  Rgb want;
  int tolerance;
};

void ExpectProbes(const rendered_page::Raster& page, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(Pixel(page, p.x, p.y), p.want, p.tolerance))
        << p.x << "," << p.y << ": " << Str(Pixel(page, p.x, p.y)) << " want " << Str(p.want);
}

// Draws the records in one comment, converts and renders the page (and
// gives the content when asked).
rendered_page::Raster DrawPlus(const std::string& name, const std::vector<Plus>& body, std::string* content = nullptr) {
  RecordWriter w(kW, kH);
  std::vector<Plus> r = {Header()};
  r.insert(r.end(), body.begin(), body.end());
  r.push_back({0x4002, 0, {}});
  Comment(w, r);
  const Converted c = Convert(name, w.Finish(), kW, kH);
  EXPECT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  if (content) *content = Content(c.pdf);
  return Render(c.pdf);
}

} // namespace

// A linear gradient brush runs across its rectangle through its preset
// colours; turned by its transform it runs down the page, mirrored every
// other repetition (TileFlipX); with gamma correction the colours mix in
// linear light, so the middle of black to white is lighter than half grey.
TEST(EmfPlus, LinearGradientRunsAcrossItsRectangle) {
  const std::vector<Plus> body = {
      // Left: red, green, blue at 0, 0.5, 1 across x 20..180.
      {0x4008, 0x101, {kVersion, 4, 0x04, 0, F(20), F(70), F(160), F(160), 0xFFFF0000u, 0xFF0000FFu, 0, 0, 3, F(0),
                       F(0.5f), F(1), 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
      // Right: black to green over 40 units, turned to run down the page.
      {0x4008, 0x102, {kVersion, 4, 0x02, 1, F(0), F(0), F(40), F(40), 0xFF000000u, 0xFF00FF00u, 0, 0, F(0), F(1),
                       F(-1), F(0), F(300), F(0)}},
      // Bottom: black to white, gamma corrected.
      {0x4008, 0x103, {kVersion, 4, 0x80, 0, F(20), F(240), F(160), F(40), 0xFF000000u, 0xFFFFFFFFu, 0, 0}},
      {0x400A, 0, {1, 1, F(20), F(70), F(160), F(160)}},
      {0x400A, 0, {2, 1, F(220), F(70), F(160), F(160)}},
      {0x400A, 0, {3, 1, F(20), F(240), F(160), F(40)}},
  };
  const rendered_page::Raster page = DrawPlus("emfplus-linear", body);
  ExpectProbes(page, {{22, 150, kRed, 24},
                      {100, 150, kGreen, 24},
                      {178, 150, kBlue, 24},
                      {60, 100, {128, 128, 0}, 24},
                      {300, 80, kBlack, 24},
                      {300, 100, {0, 128, 0}, 24},
                      {300, 120, kGreen, 24},
                      {300, 140, {0, 128, 0}, 24},
                      {300, 160, kBlack, 24},
                      {100, 260, {186, 186, 186}, 12},
                      {10, 150, kWhite, 4},
                      {200, 150, kWhite, 4}});
}

// A texture brush tiles its image through the brush transform (here ten
// units a pixel, from the rectangle's corner): plainly, mirrored across x
// every other tile (TileFlipX), or once (Clamp).
TEST(EmfPlus, TextureBrushTilesItsImage) {
  // A 2 x 2 ARGB image: red, green over blue, yellow.
  const std::vector<std::uint32_t> image = {kVersion, 1, 2, 2, 8, 0x0026200Au, 0,
                                            0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  const auto texture = [&](std::uint16_t id, std::uint32_t wrap, float x, float y) {
    std::vector<std::uint32_t> data = {kVersion, 2, 0x02, wrap, F(10), 0, 0, F(10), F(x), F(y)};
    data.insert(data.end(), image.begin(), image.end());
    return Plus{0x4008, static_cast<std::uint16_t>(0x100 | id), data};
  };
  const std::vector<Plus> body = {
      texture(1, 0, 20, 20),  texture(2, 1, 220, 20), texture(3, 4, 20, 200),
      {0x400A, 0, {1, 1, F(20), F(20), F(160), F(160)}},
      {0x400A, 0, {2, 1, F(220), F(20), F(160), F(160)}},
      {0x400A, 0, {3, 1, F(20), F(200), F(160), F(80)}},
      // The first brush again: its pattern is used again.
      {0x400A, 0, {1, 1, F(200), F(200), F(20), F(20)}},
  };
  std::string content;
  const rendered_page::Raster page = DrawPlus("emfplus-texture", body, &content);
  // One pattern for each tiled brush; the clamped image is drawn once.
  std::size_t patterns = 0;
  for (std::size_t at = 0; (at = content.find("/PatternType 1", at)) != std::string::npos; ++at) ++patterns;
  EXPECT_EQ(patterns, 2u);
  const Rgb yellow{255, 255, 0};
  ExpectProbes(page, {{25, 25, kRed, 24},     {35, 25, kGreen, 24},   {25, 35, kBlue, 24},   {35, 35, yellow, 24},
                      {45, 25, kRed, 24},     {175, 175, yellow, 24}, {225, 25, kRed, 24},   {235, 25, kGreen, 24},
                      {245, 25, kGreen, 24},  {255, 25, kRed, 24},    {245, 35, yellow, 24}, {25, 205, kRed, 24},
                      {35, 215, yellow, 24},  {60, 205, kWhite, 8},   {60, 260, kWhite, 8},  {200, 100, kWhite, 8}});
}

// Focus scales: the gradient ends at the boundary scaled about the centre
// point, and the centre colour fills what that inner boundary holds.
TEST(EmfPlus, PathGradientFocusScalesHoldTheCentreColour) {
  // Square 20..180 x 70..230, centre (100, 150): white centre, blue
  // boundary, focus scales of one half: white from 60..140 x 110..190.
  const std::vector<Plus> body = {
      {0x4008, 0x101, {kVersion, 3, 0x40, 0, 0xFFFFFFFFu, F(100), F(150), 1, 0xFF0000FFu, 4, F(20), F(70), F(180),
                       F(70), F(180), F(230), F(20), F(230), 2, F(0.5f), F(0.5f)}},
      {0x400A, 0, {1, 1, F(20), F(70), F(160), F(160)}},
  };
  const rendered_page::Raster page = DrawPlus("emfplus-focus", body);
  ExpectProbes(page, {{100, 150, kWhite, 12},
                      {70, 150, kWhite, 12},
                      {100, 120, kWhite, 12},
                      {40, 150, {128, 128, 255}, 24},
                      {100, 90, {128, 128, 255}, 24},
                      {22, 150, kBlue, 24}});
}

} // namespace metafile_emf_plus_test
