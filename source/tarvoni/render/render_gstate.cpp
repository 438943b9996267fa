/*
 * Gives a graphics state its starting values and multiplies the matrices that carry user space to
 * device pixels. Init leaves a clip rectangle whose low bounds lie above its high ones, so the
 * renderer writes a real rectangle after each reset.
 */
#include "tarvoni/render/render_gstate.h"

namespace Tarvoni {

void CRenderGState::Init() {
  BlendMode = 1;
  Clip.FreeClip();
  Clip.rect[0] = Clip.rect[1] = kEmptyLow;
  Clip.rect[2] = Clip.rect[3] = kEmptyHigh;
  Dash.clear();
  DashPhase = 0.0f;
  FillAlpha = StrokeAlpha = 255;
  FillColor.InitDevice(esDeviceGray);
  StrokeColor.InitDevice(esDeviceGray);
  FillPattern = StrokePattern = nullptr;
  FillPatternObject = StrokePatternObject = nullptr;
  FillPatternState.reset();
  StrokePatternState.reset();
  FillTiling.reset();
  SoftMask.reset();
  StrokeTiling.reset();
  PatternSpace[0] = 1, PatternSpace[1] = 0, PatternSpace[2] = 0, PatternSpace[3] = 1, PatternSpace[4] = 0, PatternSpace[5] = 0;
  LineCap = LineJoin = 0;
  LineWidth = 1.0f;
  CTM[0] = 1, CTM[1] = 0, CTM[2] = 0, CTM[3] = 1, CTM[4] = 0, CTM[5] = 0;
  MiterLimit = 10.0f;
  RenderingIntent = 2;
  TextRenderFlags = tdFill;
}

void ConcatMatrix(const double* a, const double* b, double* r) noexcept {
  // The product is built aside before r is written, so r may be the same array as a or b, as in
  // ConcatMatrix(ctm, o.Matrix, ctm).
  const double t[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  for (int i = 0; i < 6; ++i) r[i] = t[i];
}

} // namespace Tarvoni
