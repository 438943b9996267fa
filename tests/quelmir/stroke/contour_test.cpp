/*
 * Checks that a closed polygon moves outwards or inwards by a signed width. Both tests feed
 * vertices in path order, close the polygon, call Rewind and only then pull the outline with
 * Vertex until PATH_STOP. The first test reduces the outline to a bounding box; the second expects
 * no outline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quelmir/path/qlm_path_storage.h"
#include "quelmir/stroke/qlm_contour_generator.h"

namespace contour_test {

namespace {

struct Box {
  // Inverted limits, so the first vertex sets all four sides.
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
};

TEST(Contour, OffsetsOutwardsWhateverTheOrientation) {
  struct Case {
    const char* name;
    bool reversed;
    double width;
    int join;
    double expected_min, expected_max;
  };
  const Case cases[] = {
      {"ccw grows", false, 2, ras::LINE_JOIN_MITER, -1, 11},
      {"cw grows", true, 2, ras::LINE_JOIN_MITER, -1, 11},
      {"ccw shrinks", false, -2, ras::LINE_JOIN_MITER, 1, 9},
      {"cw shrinks, round", true, -2, ras::LINE_JOIN_ROUND, 1, 9},
      {"grows, round", false, 2, ras::LINE_JOIN_ROUND, -1, 11},
  };
  const double square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (const Case& c : cases) {
    ras::CContourGenerator contour;
    // Each side moves by half the width: 2 turns 0..10 into -1..11, and -2 turns it into 1..9.
    contour.m_ContourWidth = c.width;
    contour.m_WidthX = contour.m_WidthY = 1;
    contour.m_LineJoin = c.join;
    contour.AutoDetectOrientation(true);
    for (int i = 0; i < 4; ++i) {
      const auto& p = square[c.reversed ? 3 - i : i];
      contour.AddVertex(p[0], p[1], i == 0 ? ras::PATH_MOVE_TO : ras::PATH_LINE_TO);
    }
    contour.AddVertex(0, 0, ras::PATH_END_POLY | ras::PATH_FLAG_CLOSE);
    contour.Rewind();
    Box b;
    std::vector<unsigned> cmds;
    double x, y;
    for (unsigned cmd; (cmd = contour.Vertex(&x, &y)) != ras::PATH_STOP;) {
      cmds.push_back(cmd);
      if (!ras::IsVertexCommand(cmd)) continue;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x);
      b.y2 = std::max(b.y2, y);
    }
    // Four corners and the end command make five; stopping here also keeps front() and back() off
    // an empty list.
    ASSERT_GE(cmds.size(), 5u) << c.name;
    EXPECT_EQ(cmds.front(), ras::PATH_MOVE_TO) << c.name;
    EXPECT_EQ(cmds.back(), 0x5Fu) << c.name;
    EXPECT_NEAR(b.x1, c.expected_min, 1e-9) << c.name;
    EXPECT_NEAR(b.y1, c.expected_min, 1e-9) << c.name;
    EXPECT_NEAR(b.x2, c.expected_max, 1e-9) << c.name;
    EXPECT_NEAR(b.y2, c.expected_max, 1e-9) << c.name;
    contour.FreeBuffers();
  }
}

// The two points coincide, which leaves one distinct point and no polygon to offset.
TEST(Contour, TooFewPointsGiveNothing) {
  ras::CContourGenerator contour;
  contour.AddVertex(1, 1, ras::PATH_MOVE_TO);
  contour.AddVertex(1, 1, ras::PATH_LINE_TO);
  contour.AddVertex(0, 0, ras::PATH_END_POLY | ras::PATH_FLAG_CLOSE);
  contour.Rewind();
  double x, y;
  EXPECT_EQ(contour.Vertex(&x, &y), ras::PATH_STOP);
}

} // namespace

}  // namespace contour_test
