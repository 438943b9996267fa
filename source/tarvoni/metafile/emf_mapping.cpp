// Coordinate mapping of the metafile converter: map modes, window and
// viewport, the world transformation and the matrix that takes logical
// units to PDF user space.
#include <cmath>
#include <cstring>

#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t mmText = 1, mmTwips = 6, mmIsotropic = 7, mmAnisotropic = 8;

} // namespace

void Multiply(const double* a, const double* b, double* r) noexcept {
  const double t[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::memcpy(r, t, sizeof(t));
}

void CEMF::UpdateMapScale() {
  double* v = m_DC.Viewport;
  const double* w = m_DC.Window;
  m_DC.MapScaleX = (v[2] - v[0]) / (w[2] - w[0]);
  m_DC.MapScaleY = (v[3] - v[1]) / (w[3] - w[1]);
  if (m_DC.MapMode != static_cast<std::int32_t>(mmIsotropic)) return;
  // Isotropic: the axis with the larger scale shrinks to the other's.
  const bool yLarger = std::fabs(m_DC.MapScaleY) > std::fabs(m_DC.MapScaleX);
  const int lo = yLarger ? 1 : 0, hi = yLarger ? 3 : 2;
  const double ratio = yLarger ? m_DC.MapScaleX / m_DC.MapScaleY : m_DC.MapScaleY / m_DC.MapScaleX;
  if (!std::isfinite(ratio)) return;
  const double h = (v[hi] - v[lo]) * std::fabs(ratio);
  if (std::fabs(v[lo]) < 1.1920929e-7) {
    v[hi] = h;
  } else {
    v[lo] += ((v[hi] - v[lo]) - h) * 0.5;
    v[hi] = v[lo] + h;
  }
  if (yLarger) m_DC.MapScaleY = (v[3] - v[1]) / (w[3] - w[1]);
  else m_DC.MapScaleX = (v[2] - v[0]) / (w[2] - w[0]);
}

void CEMF::UpdateTransform() {
  const double sx = m_DC.MapScaleX, sy = m_DC.MapScaleY;
  const double map[6] = {sx, 0, 0, sy, m_DC.Viewport[0] - m_DC.Window[0] * sx, m_DC.Viewport[1] - m_DC.Window[1] * sy};
  double worldMap[6], out[6];
  Multiply(m_DC.World, map, worldMap);
  Multiply(worldMap, m_BaseMatrix, out);
  // The open figure goes on under the new matrix: pen widths are fixed in
  // output units when the pen is selected, so a new scale changes nothing
  // that was already drawn.
  m_OutState.SetMatrix(out);
}

void CEMF::SetMapMode(std::uint32_t mode) {
  if (m_Debug) m_Out.Printf("%%SetMapMode32: %d\n", static_cast<std::int32_t>(mode));
  m_DC.MapModeSet = static_cast<std::int32_t>(mode);
  if (static_cast<std::int32_t>(mode) == m_DC.MapMode) {
    UpdateTransform();
    return;
  }
  m_DC.MapMode = static_cast<std::int32_t>(mode);
  std::int32_t dcx, dcy, mcx, mcy;
  std::memcpy(&dcx, m_Header + 72, 4);
  std::memcpy(&dcy, m_Header + 76, 4);
  std::memcpy(&mcx, m_Header + 80, 4);
  std::memcpy(&mcy, m_Header + 84, 4);
  if (mode >= mmText && mode <= mmTwips) {
    // Window extents in the mode's unit over the reference device's size.
    static constexpr double kUnitsPerMM[7] = {0, 0, 10, 100, 100 / 25.4, 1000 / 25.4, 10 / 2.54 * 14.4};
    if (mode == mmText) SetExtent(m_DC.Window, 1, 1);
    else SetExtent(m_DC.Window, mcx * kUnitsPerMM[mode], mcy * kUnitsPerMM[mode]);
    UpdateMapScale();
    if (mode == mmText) SetExtent(m_DC.Viewport, 1, 1);
    else SetExtent(m_DC.Viewport, dcx, -static_cast<double>(dcy));
  }
  UpdateMapScale();
  UpdateTransform();
}

// What window and viewport extent records share: in text mapping both
// extents become 1, outside the isotropic and anisotropic modes the record
// has no effect, and a zero extent makes both the frame. True when the
// record is settled by that.
bool CEMF::ExtentRecordSettled(std::int32_t cx, std::int32_t cy) {
  if (m_DC.MapModeSet == static_cast<std::int32_t>(mmText)) {
    SetExtent(m_DC.Window, 1, 1);
    UpdateMapScale();
    SetExtent(m_DC.Viewport, 1, 1);
    UpdateMapScale();
    UpdateTransform();
    return true;
  }
  if (m_DC.MapModeSet != static_cast<std::int32_t>(mmIsotropic) &&
      m_DC.MapModeSet != static_cast<std::int32_t>(mmAnisotropic))
    return true;
  if (cx == 0 || cy == 0) {
    const double fw = static_cast<double>(m_Frame.Right) - m_Frame.Left;
    const double fh = static_cast<double>(m_Frame.Bottom) - m_Frame.Top;
    const double frame[4] = {0, 0, fw, fh};
    std::memcpy(m_DC.Window, frame, sizeof(frame));
    std::memcpy(m_DC.Viewport, frame, sizeof(frame));
    UpdateMapScale();
    return true;
  }
  return false;
}

void CEMF::SetWindowExtEx(CEMFRecordReader& r) {
  if (r.Size() < 16) return;
  const std::int32_t cx = r.I32(8), cy = r.I32(12);
  if (m_Debug) m_Out.Printf("%%SetWindowExtEx32  : %d %d\n", cx, cy);
  if (ExtentRecordSettled(cx, cy)) return;
  SetExtent(m_DC.Window, cx, cy);
  UpdateMapScale();
  UpdateTransform();
}

void CEMF::SetViewportExtEx(CEMFRecordReader& r) {
  if (r.Size() < 16) return;
  const std::int32_t cx = r.I32(8), cy = r.I32(12);
  if (m_Debug) m_Out.Printf("%%SetViewPortExtEx32: %d %d\n", cx, cy);
  if (ExtentRecordSettled(cx, cy)) return;
  if (cx == 1 && cy == 1) {
    SetExtent(m_DC.Window, 1, 1);
    UpdateMapScale();
  }
  SetExtent(m_DC.Viewport, cx, cy);
  UpdateMapScale();
  UpdateTransform();
}

void CEMF::SetOrigin(CEMFRecordReader& r, double* rect, const char* debugFormat) {
  if (r.Size() < 16) return;
  const std::int32_t x = r.I32(8), y = r.I32(12);
  if (m_Debug) m_Out.Printf(debugFormat, x, y);
  const double w = rect[2] - rect[0], h = rect[3] - rect[1];
  rect[0] = x;
  rect[1] = y;
  rect[2] = x + w;
  rect[3] = y + h;
  UpdateMapScale();
  UpdateTransform();
}

void CEMF::ScaleExt(CEMFRecordReader& r, double* rect) {
  if (r.Size() < 24) return;
  const double xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
  // A zero denominator would make every later coordinate infinite.
  if (xDenom == 0 || yDenom == 0) return;
  rect[2] = rect[0] + (rect[2] - rect[0]) * xNum / xDenom;
  rect[3] = rect[1] + (rect[3] - rect[1]) * yNum / yDenom;
  UpdateMapScale();
  UpdateTransform();
}

void CEMF::SetWorldTransform(CEMFRecordReader& r) {
  if (r.Size() < 32) return;
  r.XForm(8, m_DC.World);
  if (m_Debug)
    m_Out.Printf("%%SetWorldTransform:    %f %f %f %f %f %f\n", m_DC.World[0], m_DC.World[1], m_DC.World[2],
                 m_DC.World[3], m_DC.World[4], m_DC.World[5]);
  UpdateTransform();
}

void CEMF::ModifyWorldTransform(CEMFRecordReader& r) {
  if (r.Size() < 36) return;
  double x[6];
  r.XForm(8, x);
  if (m_Debug) m_Out.Printf("%%ModifyWorldTransform: %f %f %f %f %f %f\n", x[0], x[1], x[2], x[3], x[4], x[5]);
  switch (r.U32(32)) {
    case 1: {
      const double identity[6] = {1, 0, 0, 1, 0, 0};
      std::memcpy(m_DC.World, identity, sizeof(identity));
      break;
    }
    case 2: Multiply(x, m_DC.World, m_DC.World); break;
    case 3: Multiply(m_DC.World, x, m_DC.World); break;
    default: std::memcpy(m_DC.World, x, sizeof(x)); break;
  }
  UpdateTransform();
}

} // namespace Tarvoni
