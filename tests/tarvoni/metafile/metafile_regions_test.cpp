// Clip offsets, meta regions, region frames, widened paths and palette
// colours of hand-made metafiles land where GDI puts them: each picture is
// converted one unit to the point and sampled.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "emf_test_util.h"
#include "hand_made_metafiles.h"
#include "test_build.h"

namespace metafile_regions_test {

using namespace emftest;
using rendered_page::Rgb;

namespace {

struct TSample {
  double x, y;  // metafile units, y down
  Rgb color;
};

const Rgb kPurple{128, 0, 128}, kOrange{255, 128, 0}, kYellow{255, 255, 0}, kDarkGreen{0, 192, 0};

}  // namespace

TEST(MetafileRegions, HandMadePicturesPaintWhereGdiPaints) {
  const struct {
    const char* name;
    std::vector<TSample> samples;
  } cases[] = {
      // The clip (10..90) moved by (60, 40).
      {"offset-clip", {{110, 90, kRed}, {75, 55, kRed}, {30, 30, kWhite}, {160, 140, kWhite}}},
      // The meta region (20..120, 20..180) survives the reset of the clip
      // and limits the later clip rectangle (60..200).
      {"meta-region", {{70, 60, kDarkGreen}, {150, 60, kWhite}, {90, 150, kBlue}, {40, 150, kWhite},
                       {150, 150, kWhite}}},
      // A band 12 wide and 6 high inside the L-shaped region.
      {"frame-region", {{25, 60, kPurple}, {60, 22, kPurple}, {60, 60, kWhite}, {140, 140, kWhite},
                        {150, 97, kPurple}, {97, 150, kPurple}, {40, 40, kWhite}}},
      // The line from (30, 40) to (170, 160) stroked by the black 24 unit
      // pen it was widened with.
      {"widened-path", {{100, 100, kBlack}, {95, 106, kBlack}, {85, 117, kWhite}, {150, 60, kWhite}}},
      // The escape clip (50..150, 60..140) cuts the later fill.
      {"escape-clip", {{100, 100, kRed}, {55, 65, kRed}, {30, 100, kWhite}, {100, 160, kWhite}}},
      // Palette indexes are system colours whatever palette is selected:
      // the pen's 0 is black, the brush's 1 dark red.
      {"palette-colours", {{31, 100, kBlack}, {100, 100, Rgb{128, 0, 0}}, {10, 100, kWhite}}},
      // The bitmap brush tiles from the device's origin, upright; the
      // monochrome brush takes the background colour (set bits) and the
      // text colour (clear bits) of the moment it paints.
      {"pattern-brushes", {{20, 20, kRed}, {28, 20, kGreen}, {20, 28, kBlue}, {100, 100, kRed}, {108, 108, kBlue},
                           {130, 18, kYellow}, {130, 22, kPurple}, {150, 110, kPurple}, {20, 130, kYellow},
                           {20, 134, kDarkGreen}, {120, 60, kWhite}}},
      // The bitmap pen's band (32..64) in the brush's tiles; the hatched
      // pen's band (120..160) in blue lines over the white background.
      {"pattern-pens", {{20, 36, kRed}, {28, 36, kGreen}, {20, 44, kBlue}, {100, 60, kBlue}, {100, 90, kWhite},
                        {100, 28, kWhite}}},
  };
  std::map<std::string, Bytes> made;
  for (auto& m : hand_made::Metafiles()) made[m.first] = std::move(m.second);
  for (const auto& t : cases) {
    ASSERT_TRUE(made.count(t.name)) << t.name;
    const Converted c = Convert(std::string("regions-") + t.name, made[t.name], 200, 200);
    ASSERT_EQ(c.insert, 1) << t.name << ": " << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << t.name << ": " << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    for (const TSample& s : t.samples) {
      const Rgb got = page.At(s.x, 200 - s.y);
      EXPECT_TRUE(rendered_page::Near(got, s.color, 12))
          << t.name << " at (" << s.x << ", " << s.y << "): " << rendered_page::Str(got) << " instead of "
          << rendered_page::Str(s.color);
    }
  }
}

}  // namespace metafile_regions_test

namespace metafile_regions_test {

// One pattern per brush and colours: the monochrome brush painted in two
// text colours makes two, the bitmap brush one; the flags that disable
// bitmap and standard patterns leave none.
TEST(MetafileRegions, PatternsAreMadeOncePerBrushAndColours) {
  std::map<std::string, Bytes> made;
  for (auto& m : hand_made::Metafiles()) made[m.first] = std::move(m.second);
  const struct {
    const char* name;
    std::uint32_t flags;
    std::size_t patterns;
  } cases[] = {{"pattern-brushes", 0, 3},    {"pattern-pens", 0, 2},     {"hatched-brushes", 0, 6},
               {"pattern-brushes", 1024, 0}, {"pattern-pens", 1024, 1},  {"hatched-brushes", 512, 0}};
  for (const auto& t : cases) {
    const Converted c = Convert(std::string("patterns-") + t.name + "-" + std::to_string(t.flags), made[t.name], 200,
                                200, t.flags);
    ASSERT_EQ(c.insert, 1) << t.name << ": " << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << t.name << ": " << qpdf;
    const std::string content = Content(c.pdf);
    std::size_t n = 0;
    for (std::size_t at = content.find("/PatternType 1"); at != std::string::npos;
         at = content.find("/PatternType 1", at + 1))
      ++n;
    EXPECT_EQ(n, t.patterns) << t.name << " with flags " << t.flags;
  }
}

}  // namespace metafile_regions_test

namespace metafile_regions_test {

namespace {

// The pattern objects of a file, and per page the objects its pattern
// resources name (pikepdf).
std::string PatternObjects(const std::string& pdf) {
  return test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf, sys\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "n = 0\n"
      "for o in p.objects:\n"
      "    try:\n"
      "        n += o.get('/PatternType') == 1\n"
      "    except Exception:\n"
      "        pass\n"
      "print(n)\n"
      "for page in p.pages:\n"
      "    names = page.Resources.get('/Pattern', pikepdf.Dictionary())\n"
      "    print(' '.join(sorted('%d' % names[k].objgen[0] for k in names.keys())))\n"
      "\" '" + pdf + "'");
}

}  // namespace

// Patterns go into the document once: the same metafile inserted again on
// the same page and on the next one paints with the patterns the first
// insertion made, and both pages name the same pattern objects.
TEST(MetafileRegions, LaterInsertionsPaintWithTheSamePatterns) {
  std::map<std::string, Bytes> made;
  for (auto& m : hand_made::Metafiles()) made[m.first] = std::move(m.second);
  const struct {
    const char* name;
    std::size_t patterns;
    TSample sample;
  } cases[] = {{"pattern-brushes", 3, {20, 20, rendered_page::Rgb{255, 0, 0}}},
               {"pattern-pens", 2, {20, 36, rendered_page::Rgb{255, 0, 0}}},
               {"hatched-brushes", 6, {-1, -1, {}}}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const Bytes& emf = made[t.name];
    const std::string path = Tmp(std::string("patterns-again-") + t.name + ".pdf");
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, path.c_str());
    Tarvoni::SetPageWidth(pdf, 200);
    Tarvoni::SetPageHeight(pdf, 200);
    Tarvoni::SetCompressionFilter(pdf, 0);  // lossless bitmaps
    for (int page = 0; page < 2; ++page) {
      Tarvoni::Append(pdf);
      Tarvoni::SetPageCoords(pdf, 1);
      for (int again = 0; again < 2 - page; ++again)
        ASSERT_EQ(Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0,
                                            200, 200),
                  1);
      ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    }
    ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
    Tarvoni::DeletePDF(pdf);
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(path, &qpdf)) << qpdf;
    std::istringstream lines(PatternObjects(path));
    std::string count, first, second;
    std::getline(lines, count);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(count, std::to_string(t.patterns));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    if (t.sample.x >= 0) {
      test_tools::RunTool("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + path + "' '" + path + ".p2'");
      const rendered_page::Raster page = rendered_page::ReadPPM(path + ".p2.ppm");
      const Rgb got = page.At(t.sample.x, 200 - t.sample.y);
      EXPECT_TRUE(rendered_page::Near(got, t.sample.color, 12)) << rendered_page::Str(got);
    }
  }
}

}  // namespace metafile_regions_test

namespace metafile_regions_test {

// A clip selection without region data changes nothing but RGN_COPY's
// reset, and the drawing goes on after it; a region filled or framed with
// a brush that is not in the object table (never made, deleted, past the
// table) is not painted, while one of the table's brushes paints.
TEST(MetafileRegions, RecordsThatNameNoRegionOrNoBrush) {
  constexpr std::uint32_t emrDeleteObject = 40, emrFillRgn = 71, emrFrameRgn = 72, emrExtSelectClipRgn = 75;
  const auto fill = [](std::uint32_t brush) {
    return std::vector<std::uint32_t>{60, 60, 140, 140, 48, brush, 32, 1, 1, 16, 60, 60, 140, 140, 60, 60, 140, 140};
  };
  const auto frame = [](std::uint32_t brush) {
    return std::vector<std::uint32_t>{60, 60, 140, 140, 48, brush, 10, 10, 32, 1, 1, 16,
                                      60, 60, 140, 140, 60, 60, 140, 140};
  };
  const struct {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint32_t> params;
    Rgb inside;
  } cases[] = {
      {"clip-and-without-region", emrExtSelectClipRgn, {0, 1}, kRed},
      {"clip-diff-without-region", emrExtSelectClipRgn, {0, 4}, kRed},
      {"fill-made-brush", emrFillRgn, fill(4), kGreen},
      {"fill-unmade-brush", emrFillRgn, fill(5), kRed},
      {"fill-deleted-brush", emrFillRgn, fill(3), kRed},
      {"fill-brush-past-table", emrFillRgn, fill(9), kRed},
      {"frame-made-brush", emrFrameRgn, frame(4), kGreen},
      {"frame-deleted-brush", emrFrameRgn, frame(3), kRed},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // Brush 3 (blue) is made and deleted, brush 4 (green) made, brush 2
    // (red) selected; the upper half of the page is painted red, then the
    // record plays and the lower quarter is painted red.
    RecordWriter w = hand_made::records::Picture();
    w.Record(39, {3, 0, 0xFF0000, 0}).Record(emrDeleteObject, {3});
    w.Record(39, {4, 0, 0x00FF00, 0});
    hand_made::records::Brush(w, 0x0000FF);
    w.Record(43, {0, 0, 200, 100});
    w.Record(t.type, t.params);
    w.Record(43, {0, 150, 200, 200});
    const Converted c = Convert(std::string("no-region-or-brush-") + t.name, w.Finish(), 200, 200);
    ASSERT_EQ(c.insert, 1) << c.error;
    EXPECT_EQ(c.error, "");
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    for (const TSample& s : {TSample{65, 80, t.inside}, TSample{100, 175, kRed}}) {
      const Rgb got = page.At(s.x, 200 - s.y);
      EXPECT_TRUE(rendered_page::Near(got, s.color, 12))
          << "(" << s.x << ", " << s.y << "): " << rendered_page::Str(got) << " instead of "
          << rendered_page::Str(s.color);
    }
  }
}

}  // namespace metafile_regions_test

namespace metafile_regions_test {

// Regions of many rectangles (a clip selection and a framed region of
// 20000 each) convert in moments, and the clip holds every rectangle.
TEST(MetafileRegions, RegionsOfManyRectanglesConvertQuickly) {
  constexpr std::uint32_t kColumns = 200, kRows = 100, kCount = kColumns * kRows;
  // Rectangles 2 x 2 units on a grid of 4 x 3 units over (0, 0)-(800, 300).
  std::vector<std::uint32_t> region = {32, 1, kCount, 16 * kCount, 0, 0, 800, 300};
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const std::uint32_t x = (i % kColumns) * 4, y = (i / kColumns) * 3;
    region.insert(region.end(), {x, y, x + 2, y + 2});
  }
  const std::uint32_t dataSize = static_cast<std::uint32_t>(4 * region.size());
  RecordWriter w(800, 300);
  std::vector<std::uint32_t> frame = {0, 0, 800, 300, dataSize, 0x80000004u, 1, 1};
  frame.insert(frame.end(), region.begin(), region.end());
  std::vector<std::uint32_t> clip = {dataSize, 1};
  clip.insert(clip.end(), region.begin(), region.end());
  w.Record(72, frame);  // FrameRgn with the black stock brush
  w.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1}).Record(37, {0x80000008u});
  w.Record(75, clip).Record(43, {0, 0, 800, 300});  // ExtSelectClipRgn (RGN_AND), red rectangle
  const auto start = std::chrono::steady_clock::now();
  const Converted c = Convert("many-rectangles", w.Finish(), 800, 300);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, test_build::TimeLimit(10));
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  // Inside a rectangle of the last row and column red; between them white.
  for (const TSample& s : {TSample{797, 298, kRed}, TSample{1, 1, kRed}, TSample{401, 151, kRed},
                           TSample{799, 150, kWhite}, TSample{403.5, 100.5, kWhite}}) {
    const Rgb got = page.At(s.x, 300 - s.y);
    EXPECT_TRUE(rendered_page::Near(got, s.color, 12))
        << "(" << s.x << ", " << s.y << "): " << rendered_page::Str(got) << " instead of "
        << rendered_page::Str(s.color);
  }
}

}  // namespace metafile_regions_test

namespace metafile_regions_test {

namespace {

constexpr std::uint32_t kBlackBrush = 0x80000004u, kNullPen = 0x80000008u;

// ExtSelectClipRgn of the rectangles (left, top, right, bottom each).
std::vector<std::uint32_t> ClipRegion(std::uint32_t mode, const std::vector<std::int32_t>& rects) {
  const std::uint32_t n = static_cast<std::uint32_t>(rects.size() / 4);
  std::vector<std::uint32_t> p = {32 + 16 * n, mode, 32, 1, n, 16 * n, 0, 0, 100, 100};
  for (std::int32_t v : rects) p.push_back(static_cast<std::uint32_t>(v));
  return p;
}

RecordWriter BlackPicture() {
  RecordWriter w(100, 100);
  w.Record(37, {kBlackBrush}).Record(37, {kNullPen});
  return w;
}

} // namespace

// How clip records reach the page: a copy without region data closes the
// clips of every save level (a restored level writes its own again); a
// rectangle over the whole plane clips nothing; a clip of one rectangle is
// written as that rectangle; a path of a single closed curve clips.
TEST(MetafileRegions, ClipRecordsWriteTheRegionInForce) {
  constexpr std::uint32_t emrIntersectClipRect = 30, emrSaveDC = 33, emrRestoreDC = 34, emrRectangle = 43,
                          emrExtSelectClipRgn = 75;
  std::vector<TPictureCase> cases;
  {
    RecordWriter w = BlackPicture();
    w.Record(emrIntersectClipRect, {10, 10, 90, 90}).Record(emrSaveDC, {});
    w.Record(emrIntersectClipRect, {20, 20, 80, 80});
    w.RawRecord(emrExtSelectClipRgn, 16, {0, 5});
    w.Record(emrRectangle, {0, 0, 50, 100});
    w.Record(emrRestoreDC, {static_cast<std::uint32_t>(-1)});
    w.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1});
    w.Record(emrRectangle, {50, 0, 100, 100});
    cases.push_back({"clip-reset-all-levels", w.Finish(), 100, {}, {},
                     {{5, 50, kBlack}, {15, 50, kBlack}, {60, 50, kRed}, {95, 50, kWhite}, {60, 95, kWhite}}});
  }
  {
    RecordWriter w = BlackPicture();
    w.Record(emrExtSelectClipRgn, ClipRegion(1, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
    w.Record(emrRectangle, {0, 0, 100, 100});
    cases.push_back({"clip-whole-plane", w.Finish(), 100, {}, {"W n", "W* n"}, {{50, 50, kBlack}}});
  }
  {
    RecordWriter w = BlackPicture();
    w.Record(emrIntersectClipRect, {10, 10, 50, 50}).Record(emrRectangle, {0, 0, 100, 100});
    cases.push_back({"clip-one-rectangle", w.Finish(), 100, {"q\n10 10 40 40 re\nW n\n"}, {"W* n"},
                     {{30, 30, kBlack}, {70, 70, kWhite}}});
  }
  {
    // A path of one curve that comes back to its start encloses a drop
    // shape: it clips like any closed figure.
    constexpr std::uint32_t emrPolyBezierTo = 5, emrMoveToEx = 27, emrBeginPath = 59, emrEndPath = 60,
                            emrCloseFigure = 61, emrSelectClipPath = 67;
    RecordWriter w = BlackPicture();
    w.Record(emrBeginPath, {}).Record(emrMoveToEx, {50, 10});
    w.Record(emrPolyBezierTo, {0, 0, 100, 100, 3, static_cast<std::uint32_t>(-30), 110, 130, 110, 50, 10});
    w.Record(emrCloseFigure, {}).Record(emrEndPath, {}).Record(emrSelectClipPath, {5});
    w.Record(emrRectangle, {0, 0, 100, 100});
    cases.push_back({"clip-one-closed-curve", w.Finish(), 100, {"W* n"}, {},
                     {{50, 50, kBlack}, {50, 30, kBlack}, {5, 95, kWhite}, {95, 5, kWhite}, {5, 5, kWhite}}});
  }
  for (const TPictureCase& t : cases) ExpectPicture(t);
}

}  // namespace metafile_regions_test
