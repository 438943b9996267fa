// The box of a figure under construction, which spreads an EMF+ gradient
// over the figure: it holds what the figure draws, and a move that starts
// no line, curve or rectangle draws nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tarvoni/metafile/emf_path_buffer.h"

namespace metafile_path_box_test {

namespace {

using Tarvoni::CPathBuffer;

TEST(MetafilePathBox, HoldsWhatTheFigureDraws) {
  const struct {
    const char* Name;
    std::function<void(CPathBuffer&)> Build;
    bool HasBox;
    double Box[4];
  } kCases[] = {
      {"triangle",
       [](CPathBuffer& p) {
         p.MoveTo(10, 10), p.LineTo(20, 10), p.LineTo(20, 30), p.ClosePath();
       },
       true, {10, 10, 20, 30}},
      {"move before the figure",
       [](CPathBuffer& p) {
         p.MoveTo(500, 500), p.MoveTo(10, 10), p.LineTo(20, 10), p.LineTo(20, 30);
       },
       true, {10, 10, 20, 30}},
      {"move after the figure",
       [](CPathBuffer& p) {
         p.MoveTo(10, 10), p.LineTo(20, 10), p.LineTo(20, 30), p.ClosePath(), p.MoveTo(-400, 900);
       },
       true, {10, 10, 20, 30}},
      {"move before a rectangle",
       [](CPathBuffer& p) {
         p.MoveTo(-400, 900), p.Rect(10, 10, 10, 20);
       },
       true, {10, 10, 20, 30}},
      {"curve from its move",
       [](CPathBuffer& p) {
         p.MoveTo(300, 300), p.MoveTo(0, 0), p.CurveTo(0, 10, 10, 10, 10, 0);
       },
       true, {0, 0, 10, 10}},
      {"moves only",
       [](CPathBuffer& p) {
         p.MoveTo(10, 10), p.MoveTo(20, 20), p.ClosePath();
       },
       false, {}},
  };
  for (const auto& c : kCases) {
    CPathBuffer path;
    c.Build(path);
    double box[4] = {-1, -1, -1, -1};
    ASSERT_EQ(path.Bounds(box[0], box[1], box[2], box[3]), c.HasBox) << c.Name;
    if (!c.HasBox) continue;
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(box[i], c.Box[i]) << c.Name << " [" << i << "]";
  }
}

} // namespace

} // namespace metafile_path_box_test
