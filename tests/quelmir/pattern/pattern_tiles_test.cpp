// Cached pattern cells copied to every visible tile position: placement,
// transparency of the cell, the clip box and hostile tile spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quelmir/pattern/qlm_pattern_tiles.h"
#include "quelmir/raster/raster_target.h"

namespace pattern_tiles_test {

namespace {

using namespace ras;
using raster_test::Target;

// A 4 x 4 gray cell: an opaque 2 x 2 square of 50 at its top left, the
// rest transparent.
struct Cell {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(4 * 4 * 2, 0);
  std::vector<const std::uint8_t*> rows;
  TPatternCell cell;
  Cell() {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) pixels[std::size_t(y * 8 + x * 2)] = 50, pixels[std::size_t(y * 8 + x * 2 + 1)] = 255;
    for (int y = 0; y < 4; ++y) rows.push_back(pixels.data() + y * 8);
    cell.width = cell.height = 4;
    cell.channels = 1;
    cell.rows = rows.data();
  }
};

TEST(PatternTiles, CellIsCopiedToEveryTileThroughTheClip) {
  Target t(pxfGray, 40, 40);
  const float clip[4] = {0, 0, 30, 40};
  t.r->SetClipRect(clip);
  Cell c;
  // Pattern space = device space flipped: tiles every 10 pixels.
  const double m[6] = {1, 0, 0, -1, 0, 40};
  const float bbox[4] = {0, 0, 4, 4};
  EXPECT_EQ(FillCachedPatternCell(*t.r, c.cell, m, bbox, 10, 10, clip), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // A tile's cell top-left lands at (10 i, 40 - 10 j - 4).
      const bool in_square = x % 10 < 2 && (y + 4) % 10 < 2 && x < 30;
      EXPECT_EQ(t.Pixel(x, y)[0], in_square ? 50 : 255) << x << "," << y;
    }
}

TEST(PatternTiles, TurnedCellsReachingPastTheirStepCoverTheWholeClip) {
  // An opaque 29 x 29 cell: a 20-unit box turned by 45 degrees, repeated
  // every 4 units. Copies overlap many times over; every visible pixel is
  // covered, up to the clip's edges.
  Target t(pxfGray, 60, 60);
  const float clip[4] = {0, 0, 60, 60};
  t.r->SetClipRect(clip);
  std::vector<std::uint8_t> pixels(29 * 29 * 2);
  for (std::size_t k = 0; k < pixels.size(); k += 2) pixels[k] = 40, pixels[k + 1] = 255;
  std::vector<const std::uint8_t*> rows;
  for (int y = 0; y < 29; ++y) rows.push_back(pixels.data() + y * 29 * 2);
  TPatternCell cell;
  cell.width = cell.height = 29;
  cell.channels = 1;
  cell.rows = rows.data();
  const double c = std::sqrt(0.5);
  const double m[6] = {c, -c, -c, -c, 30, 30};
  const float bbox[4] = {0, 0, 20, 20};
  bool too_many = true;
  EXPECT_EQ(FillCachedPatternCell(*t.r, cell, m, bbox, 4, 4, clip, &too_many), 0);
  EXPECT_FALSE(too_many);
  int uncovered = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) uncovered += t.Pixel(x, y)[0] != 40;
  EXPECT_EQ(uncovered, 0);
}

TEST(PatternTiles, HostileSpacingPaintsNothing) {
  Target t(pxfGray, 40, 40);
  const float clip[4] = {0, 0, 40, 40};
  t.r->SetClipRect(clip);
  Cell c;
  const double m[6] = {1, 0, 0, -1, 0, 40};
  const float bbox[4] = {0, 0, 4, 4};
  for (float step : {0.0f, 1e-6f, std::nanf(""), INFINITY}) {
    EXPECT_EQ(FillCachedPatternCell(*t.r, c.cell, m, bbox, step, 10, clip), 0);
    EXPECT_EQ(FillCachedPatternCell(*t.r, c.cell, m, bbox, 10, step, clip), 0);
  }
  // Steps of a millionth of a pixel: far too much copying, said so.
  bool too_many = false;
  EXPECT_EQ(FillCachedPatternCell(*t.r, c.cell, m, bbox, 1e-6f, 1e-6f, clip, &too_many), 0);
  EXPECT_TRUE(too_many);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(t.Pixel(x, y)[0], 255);
}

}  // namespace

}  // namespace pattern_tiles_test
