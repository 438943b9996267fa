#pragma once
// The geometry of a line annotation in the frame of its line: x runs along
// the line from its start point (0) to its end point (the length), y at
// right angles to the left of that direction.

#include <vector>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"

namespace Tarvoni {

// Where the line proper is drawn and how far its leader lines reach: the
// leader lines start `LLO` away from the end points and run `LL` further to
// the line, which thus stands h = LL + LLO away from them (LL - LLO for a
// negative LL, on the right-hand side); they go on `LLE` beyond it, to hE.
struct TLineLeaders {
  double h = 0, hE = 0;
  // Leader lines are drawn only when they reach somewhere.
  bool Drawn() const;
};
TLineLeaders LineLeaders(double ll, double lle, double llo);

// Whether a caption box (x1 y1 x2 y2) lies across the line drawn at h.
bool CaptionCrossesLine(const float* box, double length, double h);

// The line proper at h with the start inset `a` and the end inset `e`, as
// polylines: the whole line; broken for a caption that crosses it, with a
// gap of `a` on each side of the caption; or, for a caption beside it, the
// whole line and a connector from the line to the caption. `caption` is
// null when no caption is shown.
std::vector<std::vector<TPoint>> LinePaths(const float* caption, double length, double h, double a, double e);

} // namespace Tarvoni
