// Leader lines, the line proper, the gap it leaves for an inline caption and
// the connector it draws to a caption moved off it.
#include "tarvoni/annotations/appearance/pdf_line_geometry.h"

#include <cmath>
#include <utility>

namespace Tarvoni {

namespace {
// Shorter leader lines than this (2^-23) are not drawn.
constexpr double kLeaderEpsilon = 1.1920929e-7;

// The connector from the line's middle to a caption box above the band the
// line takes (or below it, with `edge` the box's top): straight to the box
// when the box spans the middle, else up (or down) to the box's middle
// height and across to its near side.
std::vector<TPoint> ConnectorFromMiddle(const float* box, double xm, double h, double a, double edge) {
  const double ym = (static_cast<double>(box[1]) + box[3]) / 2;
  if (box[0] > xm - a) return {{xm, h}, {xm, ym}, {box[0], ym}};
  if (box[2] >= xm + a) return {{xm, h}, {xm, edge}};
  return {{xm, h}, {xm, ym}, {box[2], ym}};
}

// The connector to a caption box beside the line: none when the box is next
// to the line's band within the line's length.
std::vector<TPoint> CaptionConnector(const float* box, double length, double h, double a) {
  const double xm = length / 2, ym = (static_cast<double>(box[1]) + box[3]) / 2;
  const double bxm = (static_cast<double>(box[0]) + box[2]) / 2;
  if (box[1] > h + a) return ConnectorFromMiddle(box, xm, h, a, box[1]);
  if (box[3] >= h - a) {
    // Level with the line: the line is carried on to the box's side.
    if (box[2] < 0) return {{0, h}, {box[2], h}};
    if (box[0] > length) return {{length, h}, {box[0], h}};
    return {};
  }
  // Below the band.
  if (box[2] >= 0 && box[0] <= length) return ConnectorFromMiddle(box, xm, h, a, box[3]);
  if (box[2] >= 0) {
    // Past the end point: along the line and down to the box while the box
    // stays above the end points' level, else from the middle.
    if (box[3] >= -a) return {{length, h}, {bxm, h}, {bxm, box[3]}};
    return {{xm, h}, {xm, ym}, {box[0], ym}};
  }
  // Before the start point.
  if (box[3] >= -a) return {{0, h}, {bxm, h}, {bxm, box[3]}};
  return {{xm, h}, {xm, ym}, {box[2], ym}};
}
} // namespace

bool TLineLeaders::Drawn() const { return std::fabs(hE) > kLeaderEpsilon; }

TLineLeaders LineLeaders(double ll, double lle, double llo) {
  TLineLeaders r;
  r.h = ll >= 0 ? ll + llo : ll - llo;
  r.hE = ll >= 0 ? r.h + lle : r.h - lle;
  return r;
}

bool CaptionCrossesLine(const float* box, double length, double h) {
  return box[2] >= 0 && box[0] <= length && box[1] <= h && box[3] >= h;
}

std::vector<std::vector<TPoint>> LinePaths(const float* caption, double length, double h, double a, double e) {
  std::vector<std::vector<TPoint>> paths;
  if (caption && CaptionCrossesLine(caption, length, h)) {
    // Each part only where it has length: a caption wider than the line
    // leaves no part on its side.
    if (caption[0] - a > a) paths.push_back({{a, h}, {caption[0] - a, h}});
    if (caption[2] + a < length - e) paths.push_back({{caption[2] + a, h}, {length - e, h}});
    return paths;
  }
  paths.push_back({{a, h}, {length - e, h}});
  if (caption) {
    std::vector<TPoint> connector = CaptionConnector(caption, length, h, a);
    if (!connector.empty()) paths.push_back(std::move(connector));
  }
  return paths;
}

} // namespace Tarvoni
