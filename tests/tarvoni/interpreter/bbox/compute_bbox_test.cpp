// The bounding-box receiver's graphics state: a line width of a graphics
// state (/LW) applies whenever it is above -1, the value of an entry that
// is not set, as the w operator's width does.
#include <gtest/gtest.h>

#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/content_resources.h"

namespace compute_bbox_test {

namespace {

TEST(ComputeBBox, TakesALineWidthOfAGraphicsStateAboveMinusOne) {
  const struct {
    float given;
    double width;
  } cases[] = {{-1.0f, 10.0}, {-0.5f, -0.5}, {0.0f, 0.0}, {3.0f, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Tarvoni::CComputeBBox receiver(Tarvoni::cbfNone, Tarvoni::TBoxF{0, 0, 100, 100});
    receiver.SetLineWidth(10);
    Tarvoni::TContentExtGState gs;
    gs.LineWidth = c.given;
    EXPECT_EQ(receiver.SetExtGState(gs), 0);
    EXPECT_EQ(receiver.GState.LineWidth, c.width);
  }
}

} // namespace

} // namespace compute_bbox_test
