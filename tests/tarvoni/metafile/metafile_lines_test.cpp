// Line, polyline, polygon, Bezier and PolyDraw records put together record
// by record: the path elements they leave in the page content, and records
// too short for the points they announce, which are passed over while the
// conversion goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emf_test_util.h"

namespace metafile_lines_test {

using namespace emftest;

namespace {

// The writer's picture size and the size given to Convert are both these, so a point such as 70 70
// in a record is looked for as "70 70" in the content. Changing only one of them would scale the
// numbers and break the expected texts.
constexpr int kW = 100, kH = 100;
// The two names ending in 16 need points from Points16; the other records here that carry a point
// list need Points32. Mixing them up changes how many bytes each point takes.
constexpr std::uint32_t emrPolyBezier = 2, emrPolygon = 3, emrPolyline = 4, emrPolyBezierTo = 5, emrPolylineTo = 6,
                        emrPolyPolyline = 7, emrPolyPolygon = 8, emrMoveToEx = 27, emrSelectObject = 37,
                        emrBeginPath = 59, emrEndPath = 60, emrStrokePath = 64,
                        emrPolyDraw = 56, emrPolygon16 = 86, emrPolyDraw16 = 92;
// The high bit marks a stock object, so it can be selected without a record that creates it first.
constexpr std::uint32_t kNullBrush = 0x80000005u;

struct Pt {
  std::int32_t x, y;
};

// Two words a point, x before y; a negative coordinate keeps its two's complement bits in the
// cast.
std::vector<std::uint32_t> Points32(const std::vector<Pt>& points) {
  std::vector<std::uint32_t> words;
  for (const Pt& p : points) {
    words.push_back(static_cast<std::uint32_t>(p.x));
    words.push_back(static_cast<std::uint32_t>(p.y));
  }
  return words;
}

// One word a point, x in the low half and y in the high half: {10, 20} gives 0x0014000A. The mask
// on x matters for a negative x, whose sign bits would otherwise overwrite y.
std::vector<std::uint32_t> Points16(const std::vector<Pt>& points) {
  std::vector<std::uint32_t> words;
  for (const Pt& p : points)
    words.push_back((static_cast<std::uint32_t>(p.x) & 0xFFFF) | (static_cast<std::uint32_t>(p.y) << 16));
  return words;
}

// The first list is taken by value, so it can be a braced list and is extended without touching
// the caller's copy.
std::vector<std::uint32_t> Join(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bounds, a point count that may differ from the points given, the points.
std::vector<std::uint32_t> PointList(std::size_t announced, const std::vector<std::uint32_t>& points) {
  // The count goes in unchecked, which lets a case announce more points than follow. At eight
  // bytes a point, 0x40000000 points come to 2^33 bytes, which is 0 in 32-bit arithmetic.
  return Join({0, 0, 99, 99, static_cast<std::uint32_t>(announced)}, points);
}

std::vector<std::uint32_t> Poly(const std::vector<Pt>& points) { return PointList(points.size(), Points32(points)); }

// After the bounds come the number of figures, the total of points, one count per figure and then
// the points. The total is taken from the points given, not from the sum of the counts, so counts
// {0, 2} with three points announce 3.
std::vector<std::uint32_t> PolyPoly(const std::vector<std::uint32_t>& counts, const std::vector<Pt>& points) {
  return Join(Join({0, 0, 99, 99, static_cast<std::uint32_t>(counts.size()), static_cast<std::uint32_t>(points.size())},
                   counts),
              Points32(points));
}

// The type bytes follow the points, one for each: 6 moves, 2 draws a line, 4 is a Bezier point,
// and adding 1 closes the figure, so 3 is a closing line and 5 a closing curve point.
std::vector<std::uint32_t> PolyDraw(const std::vector<Pt>& points, const std::vector<std::uint8_t>& types,
                                    bool points16 = false) {
  // Rounded up to whole words, with unused bytes left zero: three types take one word, five take
  // two.
  std::vector<std::uint32_t> typeWords((types.size() + 3) / 4, 0);
  // The first type goes into the lowest byte, so {6, 2, 3} becomes 0x00030206.
  for (std::size_t i = 0; i < types.size(); ++i) typeWords[i / 4] |= static_cast<std::uint32_t>(types[i]) << (8 * (i % 4));
  return Join(PointList(points.size(), points16 ? Points16(points) : Points32(points)), typeWords);
}

// The page content with every run of white space made one space.
std::string Flat(const std::string& content) {
  std::string out;
  for (char c : content) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    // White space at the start is dropped too, while a run at the end leaves one space.
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

struct Record {
  std::uint32_t type;
  std::vector<std::uint32_t> params;
};

} // namespace

// Coordinates in the content are the logical ones: the picture is put on a
// page of its own size. Every case draws with the null brush, so polygons
// show as their outline.
TEST(MetafileLines, RecordsBuildThePathElementsTheyDescribe) {
  // Appended after a broken or unfinished record: finding "70 70 m 90 90 l S" proves that later
  // records are still drawn.
  const Record trailer{emrPolyline, Poly({{70, 70}, {90, 90}})};
  // Both texts are searched for as parts of the content, so a wanted text has to include its
  // neighbours to prove that nothing lies between them. In the first case 0 5 and 0 10 vanish into
  // the line to 0 20, while 5 20 stays. Of eight Bezier points, one starts the curve and six make
  // two groups, so 90 90 is left over; Bezier-to takes its start from the current position, so its
  // fourth point is the spare one.
  const struct Case {
    const char* name;
    std::vector<Record> records;
    const char* want;     // in the flattened content
    const char* notWant;  // null: nothing to rule out
  } cases[] = {
      {"horizontal and vertical runs merge",
       {{emrPolyline, Poly({{0, 0}, {0, 5}, {0, 10}, {0, 20}, {5, 20}, {10, 20}})}},
       "0 0 m 0 20 l 5 20 l 10 20 l S", nullptr},
      {"a run turning back is kept", {{emrPolyline, Poly({{0, 0}, {0, 10}, {0, 5}})}}, "0 0 m 0 10 l 0 5 l S",
       nullptr},
      {"equal points leave one zero-length line", {{emrPolyline, Poly({{30, 30}, {30, 30}, {30, 30}})}},
       "30 30 m 30 30 l S", "30 30 l 30 30 l"},
      {"a one-point polygon is a zero-length line", {{emrPolygon16, PointList(1, Points16({{40, 40}}))}},
       "40 40 m 40 40 l", nullptr},
      {"polyline-to joins the current position",
       {{emrMoveToEx, {10, 10}}, {emrPolylineTo, Poly({{20, 10}, {20, 30}, {20, 40}})}},
       "10 10 m 20 10 l 20 40 l S", nullptr},
      {"poly-polygon closes each figure",
       {{emrPolyPolygon, PolyPoly({3, 3}, {{10, 10}, {50, 10}, {10, 50}, {60, 60}, {90, 60}, {60, 90}})}},
       "10 10 m 50 10 l 10 50 l h 60 60 m 90 60 l 60 90 l h", nullptr},
      {"a figure of no points uses up one point",
       {{emrPolyPolyline, PolyPoly({0, 2}, {{10, 10}, {20, 20}, {30, 40}})}}, "20 20 m 30 40 l S",
       "10 10 m 20 20 l"},
      {"Bezier groups after the last whole one are ignored",
       {{emrPolyBezier, Poly({{10, 10}, {20, 0}, {30, 0}, {40, 10}, {50, 20}, {60, 30}, {70, 10}, {90, 90}})}},
       "10 10 m 20 0 30 0 40 10 c 50 20 60 30 70 10 c S", nullptr},
      {"a second control point on the end point is a y element",
       {{emrPolyBezier, Poly({{10, 10}, {20, 0}, {40, 10}, {40, 10}})}}, "10 10 m 20 0 40 10 y S", nullptr},
      {"Bezier-to continues from the current position",
       {{emrMoveToEx, {5, 5}}, {emrPolyBezierTo, Poly({{20, 0}, {30, 0}, {40, 10}, {80, 80}})}},
       "5 5 m 20 0 30 0 40 10 c S", nullptr},
      {"PolyDraw moves before its curve and closes",
       {{emrPolyDraw, PolyDraw({{10, 10}, {20, 0}, {30, 0}, {40, 10}}, {6, 4, 4, 5})}},
       "10 10 m 20 0 30 0 40 10 c h S", nullptr},
      {"PolyDraw lines start where the drawing stands",
       {{emrMoveToEx, {5, 5}}, {emrPolyDraw, PolyDraw({{20, 20}, {30, 10}}, {2, 2})}}, "5 5 m 20 20 l 30 10 l S",
       nullptr},
      {"a polygon in a path bracket is closed",
       {{emrBeginPath, {}}, {emrPolygon, Poly({{10, 10}, {50, 10}, {10, 50}})}, {emrEndPath, {}},
        {emrStrokePath, {0, 0, 99, 99}}},
       "10 10 m 50 10 l 10 50 l h S", nullptr},
      {"polyline-to without a current position", {{emrPolylineTo, Poly({{20, 10}, {20, 30}, {20, 40}})}},
       "20 10 m 20 40 l S", nullptr},
      {"PolyDraw16 lines and close", {{emrPolyDraw16, PolyDraw({{10, 10}, {20, 20}, {30, 10}}, {6, 2, 3}, true)}},
       "10 10 m 20 20 l 30 10 l h S", nullptr},
      {"an unfinished PolyDraw curve: the figure is still stroked",
       {{emrPolyDraw, PolyDraw({{10, 10}, {20, 20}, {30, 0}, {40, 10}}, {6, 2, 4, 4})}, trailer},
       "10 10 m 20 20 l S 70 70 m 90 90 l S", " c "},
      // Records whose own size is sound but too short for the points they
      // announce draw nothing; the records after them are drawn.
      {"a polyline short of its points", {{emrPolyline, PointList(3, Points32({{1, 1}, {50, 50}}))}, trailer},
       "70 70 m 90 90 l S", "1 1 m"},
      {"a huge point count", {{emrPolyline, PointList(0x40000000u, Points32({{1, 1}, {5, 5}}))}, trailer},
       "70 70 m 90 90 l S", "1 1 m"},
      {"a PolyDraw short of its type bytes",
       {{emrPolyDraw, PointList(3, Points32({{1, 1}, {50, 50}, {60, 60}}))}, trailer}, "70 70 m 90 90 l S", "1 1 m"},
      {"poly-polygon counts beyond its points stop at the last point",
       {{emrPolyPolygon, Join({0, 0, 99, 99, 1, 3, 0xFFFFFFF0u}, Points32({{10, 10}, {50, 10}, {10, 50}}))}, trailer},
       "10 10 m 50 10 l 10 50 l h s 70 70 m 90 90 l S", nullptr},
  };
  for (const Case& c : cases) {
    // A failed ASSERT ends the whole test, leaving the later cases unrun; the trace tells which
    // case it was.
    SCOPED_TRACE(c.name);
    RecordWriter w(kW, kH);
    // Selected anew for each case because every picture starts with its own default objects, and
    // before the case's records so that it is in force when they paint.
    w.Record(emrSelectObject, {kNullBrush});
    for (const Record& r : c.records) w.Record(r.type, r.params);
    const Converted r = Convert("lines", w.Finish(), kW, kH);
    ASSERT_EQ(r.insert, 1) << r.error;
    // Checked apart from the insert result: a record that is too short must be skipped, not taken
    // as the end of the picture.
    EXPECT_EQ(r.log.find("records end at"), std::string::npos) << r.log;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    const std::string content = Flat(Content(r.pdf));
    EXPECT_NE(content.find(c.want), std::string::npos) << content;
    // The guard is needed because searching for a null pointer is undefined behaviour.
    if (c.notWant) {
      EXPECT_EQ(content.find(c.notWant), std::string::npos) << content;
    }
  }
}

} // namespace metafile_lines_test
