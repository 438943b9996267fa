// Windows metafiles put together record by record convert like enhanced
// ones: shapes stand where the records put them, in the file's window,
// objects take the lowest free slot, text comes back from pdftotext,
// bitmaps show their pixels, regions fill and clip; damaged files fail
// with a clear error in bounded time.
#include <gtest/gtest.h>

#include <chrono>

#include "emf_test_util.h"
#include "wmf_test_util.h"
#include "test_build.h"

namespace metafile_wmf_test {

using namespace emftest;
using namespace wmftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr std::uint16_t wmfSetMapMode = 0x0103, wmfSetWindowOrg = 0x020B, wmfSetWindowExt = 0x020C,
                        wmfSelectObject = 0x012D, wmfDeleteObject = 0x01F0, wmfCreatePen = 0x02FA,
                        wmfCreateBrush = 0x02FC, wmfCreateFont = 0x02FB, wmfRectangle = 0x041B, wmfEllipse = 0x0418,
                        wmfPolygon = 0x0324, wmfPolyPolygon = 0x0538, wmfTextOut = 0x0521, wmfExtTextOut = 0x0A32,
                        wmfDIBStretchBlt = 0x0B41, wmfStretchDIB = 0x0F43, wmfStretchBlt = 0x0B23,
                        wmfCreateRegion = 0x06FF, wmfFillRegion = 0x0228, wmfIntersectClipRect = 0x0416,
                        wmfSaveDC = 0x001E, wmfRestoreDC = 0x0127, wmfSetTextAlign = 0x012E, wmfLineTo = 0x0213;
constexpr std::uint32_t kSrcCopy = 0xCC0020;
constexpr int kW = 400, kH = 300;

std::vector<std::uint16_t> Brush(std::uint32_t color) { return {0, Lo(color), Hi(color), 0}; }
const std::vector<std::uint16_t> kNullPen = {5, 0, 0, 0, 0};
// Rectangles and ellipses take bottom, right, top, left.
std::vector<std::uint16_t> Box(int l, int t, int r, int b) { return {S(b), S(r), S(t), S(l)}; }

// A 2 x 2 bitmap of 24 bits, rows bottom-up: blue and white below, red and
// green above.
std::vector<std::uint16_t> FourColours() {
  std::vector<std::uint16_t> p = {40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // B G R B G R pad pad, one row each.
  const std::uint8_t rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  for (int i = 0; i < 16; i += 2) p.push_back(static_cast<std::uint16_t>(rows[i] | (rows[i + 1] << 8)));
  return p;
}

Rgb Pixel(const rendered_page::Raster& page, int x, int yDown) { return page.At(x + 0.5, page.height - yDown - 0.5); }

struct Probe {
  int x, y;
  Rgb want;
};

void ExpectPixels(const std::string& pdf, const std::vector<Probe>& probes) {
  const rendered_page::Raster page = Render(pdf);
  ASSERT_EQ(page.width, kW);
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(Pixel(page, p.x, p.y), p.want, 12))
        << "at " << p.x << "," << p.y << ": " << Str(Pixel(page, p.x, p.y)) << " want " << Str(p.want);
}

void ExpectConverted(const Converted& c) {
  ASSERT_EQ(c.insert, 1) << c.error;
  ASSERT_TRUE(c.closed);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
}

} // namespace

// Objects take the lowest free slot: the green brush lands where the
// deleted red one was, and the polygon selecting that slot is green.
TEST(WindowsMetafile, ShapesStandWhereTheRecordsPutThem) {
  WmfWriter w({0, 0, kW, kH}, 72, 3);
  w.Rec(wmfCreateBrush, Brush(0x0000FF)).Rec(wmfSelectObject, {0});
  w.Rec(wmfCreatePen, kNullPen).Rec(wmfSelectObject, {1});
  w.Rec(wmfRectangle, Box(20, 20, 120, 100));
  w.Rec(wmfCreateBrush, Brush(0xFF0000)).Rec(wmfSelectObject, {2}).Rec(wmfDeleteObject, {0});
  w.Rec(wmfEllipse, Box(200, 20, 300, 120));
  w.Rec(wmfCreateBrush, Brush(0x00FF00)).Rec(wmfSelectObject, {0});
  w.Rec(wmfPolygon, {3, 50, 200, 150, 200, 100, 290});
  const Converted c = Convert("wmf-shapes", w.Finish(), kW, kH);
  ExpectConverted(c);
  ExpectPixels(c.pdf, {{70, 60, kRed}, {250, 70, kBlue}, {100, 240, kGreen}, {350, 250, kWhite}, {10, 10, kWhite},
                       {205, 25, kWhite}});
}

// Without a placeable header the file's window is the picture, here with
// y running up; the engine's units per inch give its size.
TEST(WindowsMetafile, WindowWithoutPlaceableHeaderMapsOntoTheFrame) {
  auto picture = [] {
    WmfWriter w({}, 0, 2);
    w.Rec(wmfSetMapMode, {8}).Rec(wmfSetWindowOrg, {1000, 0}).Rec(wmfSetWindowExt, {S(-1000), 2000});
    w.Rec(wmfCreateBrush, Brush(0x0000FF)).Rec(wmfSelectObject, {0});
    w.Rec(wmfRectangle, Box(0, 1000, 1000, 500));
    return w.Finish();
  }();
  const Converted c = Convert("wmf-window", picture, kW, kH);
  ExpectConverted(c);
  // 2000 x 1000 units stretched onto 400 x 300: the top-left quarter is red.
  ExpectPixels(c.pdf, {{100, 75, kRed}, {300, 75, kWhite}, {100, 225, kWhite}});

  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::TRectL frame{};
  ASSERT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, picture.data(), static_cast<std::uint32_t>(picture.size()), &frame), 1);
  EXPECT_EQ(frame.Right - frame.Left, 60);  // 2000 units at 2400 an inch, in points
  EXPECT_EQ(frame.Bottom - frame.Top, 30);
  ASSERT_EQ(Tarvoni::SetWMFPixelPerInch(pdf, 3000), 1);
  ASSERT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, picture.data(), static_cast<std::uint32_t>(picture.size()), &frame), 1);
  EXPECT_EQ(frame.Right - frame.Left, 48);
  Tarvoni::DeletePDF(pdf);
}

// A file that sets no window: the engine's default extent, else what it draws.
TEST(WindowsMetafile, DefaultExtentStandsInForAMissingWindow) {
  WmfWriter w({}, 0, 1);
  w.Rec(wmfRectangle, Box(100, 100, 580, 340));
  const Bytes picture = w.Finish();
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::TRectL frame{};
  ASSERT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, picture.data(), static_cast<std::uint32_t>(picture.size()), &frame), 1);
  EXPECT_EQ(frame.Right - frame.Left, 14);  // 480 units drawn
  EXPECT_EQ(frame.Bottom - frame.Top, 7);
  ASSERT_EQ(Tarvoni::SetWMFDefExtent(pdf, 4800, 2400), 1);
  ASSERT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, picture.data(), static_cast<std::uint32_t>(picture.size()), &frame), 1);
  EXPECT_EQ(frame.Right - frame.Left, 144);
  EXPECT_EQ(frame.Bottom - frame.Top, 72);
  Tarvoni::DeletePDF(pdf);
}

TEST(WindowsMetafile, TextComesBack) {
  WmfWriter w({0, 0, kW, kH}, 72, 2);
  w.Rec(wmfCreateFont, FontParams(-30, "Arial")).Rec(wmfSelectObject, {0});
  w.Rec(wmfSetTextAlign, {24});
  std::vector<std::uint16_t> p = {5};
  for (std::uint16_t word : TextWords("Hello")) p.push_back(word);
  p.insert(p.end(), {60, 20});
  w.Rec(wmfTextOut, p);
  const std::string second = "Windows metafile";
  p = {150, 20, static_cast<std::uint16_t>(second.size()), 2, 20, 120, 300, 160};  // ETO_OPAQUE with its rectangle
  for (std::uint16_t word : TextWords(second)) p.push_back(word);
  w.Rec(wmfExtTextOut, p);
  const Converted c = Convert("wmf-text", w.Finish(), kW, kH);
  ExpectConverted(c);
  const std::string text = Text(c.pdf);
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
  EXPECT_NE(text.find("Windows metafile"), std::string::npos) << text;
}

// DIBStretchBlt and StretchDIB carry device-independent bitmaps,
// StretchBlt a device bitmap of the older format (monochrome here).
TEST(WindowsMetafile, BitmapsShowTheirPixels) {
  WmfWriter w({0, 0, kW, kH}, 72, 2);
  std::vector<std::uint16_t> p = {Lo(kSrcCopy), Hi(kSrcCopy), 2, 2, 0, 0, 200, 200, 0, 0};
  const std::vector<std::uint16_t> dib = FourColours();
  p.insert(p.end(), dib.begin(), dib.end());
  w.Rec(wmfDIBStretchBlt, p);
  p = {Lo(kSrcCopy), Hi(kSrcCopy), 0, 2, 2, 0, 0, 200, 200, 0, 200};
  p.insert(p.end(), dib.begin(), dib.end());
  w.Rec(wmfStretchDIB, p);
  // A 16 x 2 monochrome bitmap, top row clear, bottom row set, over green:
  // its clear bits take the text colour.
  w.Rec(0x0209, {Lo(0xFF0000), Hi(0xFF0000)});
  w.Rec(wmfCreateBrush, Brush(0x00FF00)).Rec(wmfSelectObject, {0}).Rec(wmfCreatePen, kNullPen).Rec(wmfSelectObject, {1});
  w.Rec(wmfRectangle, Box(0, 200, 200, 300));
  w.Rec(wmfStretchBlt, {Lo(kSrcCopy), Hi(kSrcCopy), 2, 16, 0, 0, 100, 200, 200, 0, 0, 16, 2, 2, 0x0101, 0x0000,
                        0xFFFF});
  const Converted c = Convert("wmf-bitmaps", w.Finish(), kW, kH);
  ExpectConverted(c);
  ExpectPixels(c.pdf, {{50, 50, kRed},
                       {150, 50, kGreen},
                       {50, 150, kBlue},
                       {150, 150, kWhite},
                       {250, 50, kRed},
                       {350, 150, kWhite},
                       {100, 220, kBlue},
                       {300, 250, kWhite}});
}

// A region of two rectangles filled with a brush of the table; a clip
// rectangle keeps a later fill inside it until the save level ends.
TEST(WindowsMetafile, RegionsFillAndClipRectanglesClip) {
  WmfWriter w({0, 0, kW, kH}, 72, 3);
  w.Rec(wmfCreateBrush, Brush(0x0000FF));
  // Two scans: (20..80 x 20..60) and (20..80, 120..180 x 60..100).
  w.Rec(wmfCreateRegion, {0, 6, 0, 0, 0, 2, 4, 20, 20, 180, 100, 2, 20, 60, 20, 80, 2, 4, 60, 100, 20, 80, 120, 180, 4});
  w.Rec(wmfFillRegion, {1, 0});
  w.Rec(wmfCreateBrush, Brush(0xFF0000)).Rec(wmfSelectObject, {2});
  w.Rec(wmfSaveDC, {}).Rec(wmfIntersectClipRect, Box(250, 150, 350, 250)).Rec(wmfRectangle, Box(200, 100, 400, 300));
  w.Rec(wmfRestoreDC, {S(-1)}).Rec(wmfRectangle, Box(0, 250, 60, 300));
  const Converted c = Convert("wmf-regions", w.Finish(), kW, kH);
  ExpectConverted(c);
  ExpectPixels(c.pdf, {{50, 40, kRed},
                       {50, 80, kRed},
                       {150, 80, kRed},
                       {100, 80, kWhite},
                       {150, 40, kWhite},
                       {300, 200, kBlue},
                       {220, 120, kWhite},
                       {380, 280, kWhite},
                       {30, 280, kBlue}});
}

// Damaged and hostile files fail with an error that says what is wrong,
// quickly, and leave the page as it was.
TEST(WindowsMetafile, DamagedFilesFailClearly) {
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"record beyond the file", WmfWriter({0, 0, 100, 100}, 72, 1).Raw(5000, wmfRectangle, {1, 2, 3, 4}).Finish(),
       "Buffer length is shorter than expected!"},
      {"record of size 0", WmfWriter({0, 0, 100, 100}, 72, 1).Raw(0, wmfRectangle, {}).Finish(),
       "Buffer length is shorter than expected!"},
      {"no end record", WmfWriter({0, 0, 100, 100}, 72, 1).Rec(wmfRectangle, Box(1, 1, 9, 9)).Unfinished(),
       "Buffer length is shorter than expected!"},
      {"polygon count beyond the record", WmfWriter({0, 0, 100, 100}, 72, 1).Rec(wmfPolygon, {30000, 1, 1, 5, 5}).Finish(),
       "Buffer length is shorter than expected!"},
      {"polygon counts beyond the record",
       WmfWriter({0, 0, 100, 100}, 72, 1).Rec(wmfPolyPolygon, {2, 0xFFFF, 0xFFFF, 1, 1, 5, 5}).Finish(),
       "Buffer length is shorter than expected!"},
      {"text beyond the record", WmfWriter({0, 0, 100, 100}, 72, 1).Rec(wmfTextOut, {4000, 0x4141, 5, 5}).Finish(),
       "Buffer length is shorter than expected!"},
      {"object index outside the table", WmfWriter({0, 0, 100, 100}, 72, 2).Rec(wmfSelectObject, {7}).Finish(),
       "Invalid handle!"},
      {"more objects than the table holds",
       WmfWriter({0, 0, 100, 100}, 72, 1).Rec(wmfCreateBrush, Brush(0)).Rec(wmfCreateBrush, Brush(0)).Finish(),
       "Invalid handle!"},
      {"header of the wrong size", [] {
         Bytes b = WmfWriter({}, 0, 1).Finish();
         b[2] = 8;
         return b;
       }(),
       "Unknown metafile format!"},
  };
  for (const auto& t : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Converted c = Convert("wmf-damaged", t.file, 100, 100);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_build::TimeLimit(10)) << t.name;
    EXPECT_EQ(c.insert, 0) << t.name;
    EXPECT_NE(c.error.find(t.message), std::string::npos) << t.name << ": " << c.error;
    EXPECT_TRUE(c.closed) << t.name;
    EXPECT_EQ(Content(c.pdf).find(" cm\n"), std::string::npos) << t.name;
  }
  // Deep save levels and many records stay bounded.
  WmfWriter deep({0, 0, 100, 100}, 72, 1);
  for (int i = 0; i < 5000; ++i) deep.Rec(wmfSaveDC, {});
  const Converted c = Convert("wmf-deep", deep.Finish(), 100, 100);
  EXPECT_EQ(c.insert, 0);
  EXPECT_NE(c.error.find("Stack overflow!"), std::string::npos) << c.error;
  // A palette that announces more entries than it holds keeps those it has.
  ExpectConverted(
      Convert("wmf-palette", WmfWriter({0, 0, 100, 100}, 72, 1).Rec(0x00F7, {0x300, 200, 0x00FF, 0}).Finish(), 100, 100));
  WmfWriter many({0, 0, 100, 100}, 72, 1);
  for (int i = 0; i < 100000; ++i) many.Rec(wmfLineTo, {S(i % 100), S(i % 97)});
  const auto start = std::chrono::steady_clock::now();
  ExpectConverted(Convert("wmf-many", many.Finish(), 100, 100));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_build::TimeLimit(20));
}

}  // namespace metafile_wmf_test
