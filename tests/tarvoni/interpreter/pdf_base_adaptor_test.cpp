// The receiver base class: the state it keeps of the colours the content
// sets.
#include <gtest/gtest.h>

#include <vector>

#include "content_test_util.h"

namespace pdf_base_adaptor_test {

namespace {

using interp_test::CRecorder;
using interp_test::Pieces;
using interp_test::TRun;

// sc and scn put every operand into the colour, however many the space has;
// the colour stays one of its space.
TEST(BaseAdaptor, ColourOperandsAreCopiedAsGiven) {
  TRun run;
  CRecorder r;
  ASSERT_EQ(run(r, Pieces({"/DeviceRGB cs 1 0.5 0.25 0.125 0.0625 sc"})), 0);
  const Tarvoni::TColorValue& fill = r.GState.FillColor;
  EXPECT_EQ(fill.Kind, Tarvoni::esDeviceRGB);
  EXPECT_EQ(fill.NumComps, 3);
  const std::vector<float> comps(fill.Comps, fill.Comps + 5);
  EXPECT_EQ(comps, (std::vector<float>{1.0f, 0.5f, 0.25f, 0.125f, 0.0625f}));
}

} // namespace

}  // namespace pdf_base_adaptor_test
