// Graphics-state operations of the renderer: save and restore, the matrix,
// line parameters, dash, colours, alphas and blend mode. Every setter
// keeps the rasterizer and the stroke pipeline in step with the state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

std::int32_t CRenderer::SaveGraphicState() {
  ++m_Counters[rcSaveGState];
  if (m_StateStack.size() >= kMaxSavedStates) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  m_StateStack.push_back(std::make_unique<CRenderGState>(m_GState));
  return m_AbortFlag;
}

std::int32_t CRenderer::RestoreGraphicState() {
  ++m_Counters[rcRestoreGState];
  if (m_StateStack.empty()) {
    // The log names the place readers of this log have always seen for it.
    LogMessage("Invalid RestoreGraphicState()!", 5803);
    return m_AbortFlag;
  }
  m_GState = std::move(*m_StateStack.back());
  m_StateStack.pop_back();
  m_Rasterizer->RestoreClip(m_GState.Clip);
  m_Rasterizer->SetBlendMode(m_GState.BlendMode);
  m_Rasterizer->SetSoftMask(m_GState.SoftMask ? m_GState.SoftMask->Rows.data() : nullptr);
  if (m_ColorLocked) {
    m_Rasterizer->SetFillAlpha(m_GState.FillAlpha);
    m_Rasterizer->SetStrokeAlpha(m_GState.StrokeAlpha);
  } else {
    m_Rasterizer->SetFillColorAlpha(DeviceColor(m_GState.FillColor), m_GState.FillAlpha);
    m_Rasterizer->SetStrokeColorAlpha(DeviceColor(m_GState.StrokeColor), m_GState.StrokeAlpha);
  }
  ApplyLineState();
  return m_AbortFlag;
}

// Hands the line state of the graphics state (cap, join, miter limit,
// width, dash) to the stroke pipeline.
void CRenderer::ApplyLineState() {
  ras::CStrokeGenerator& g = m_StrokePipeline.Generator();
  g.m_LineCap = m_GState.LineCap;
  g.m_LineJoin = m_GState.LineJoin;
  g.m_MiterLimit = m_GState.MiterLimit;
  SetLineWidth(m_GState.LineWidth);
  UpdateDashGenerators();
}

void CRenderer::AdoptGraphicState(const CRenderGState& from) {
  CRenderGState state = from;
  std::memcpy(state.CTM, m_GState.CTM, sizeof state.CTM);
  std::memcpy(state.PatternSpace, m_GState.PatternSpace, sizeof state.PatternSpace);
  state.Clip = m_GState.Clip;
  state.FillAlpha = state.StrokeAlpha = 255;
  state.BlendMode = 1;
  state.SoftMask.reset();
  m_GState = std::move(state);
  m_Rasterizer->SetBlendMode(m_GState.BlendMode);
  m_Rasterizer->SetSoftMask(nullptr);
  m_Rasterizer->SetFillColorAlpha(DeviceColor(m_GState.FillColor), m_GState.FillAlpha);
  m_Rasterizer->SetStrokeColorAlpha(DeviceColor(m_GState.StrokeColor), m_GState.StrokeAlpha);
  ApplyLineState();
}

void CRenderer::SetMatrix(const double* m) { std::memcpy(m_GState.CTM, m, sizeof m_GState.CTM); }

void CRenderer::MulMatrix(const double* m) {
  ConcatMatrix(m, m_GState.CTM, m_GState.CTM);
  SetLineWidth(m_GState.LineWidth);
}

void CRenderer::SetLineWidth(float w) {
  m_GState.LineWidth = w;
  const double* m = m_GState.CTM;
  double X = w * (std::fabs(m[0]) + std::fabs(m[2]));
  double Y = w * (std::fabs(m[1]) + std::fabs(m[3]));
  if (!std::isfinite(X)) X = kMinLineWidth;
  if (!std::isfinite(Y)) Y = kMinLineWidth;
  const double mw = kMinLineWidth, eps = 1.0 / 8388608.0;
  if (mw > X) {
    if (X >= eps) {
      Y += mw - X;
      X = mw;
    } else if (Y < eps) {
      X = Y = mw;
    } else {
      X = Y;
    }
  }
  if (mw > Y) {
    if (Y >= eps) {
      X += mw - Y;
      Y = mw;
    } else {
      Y = X;
    }
  }
  ras::CStrokeGenerator& g = m_StrokePipeline.Generator();
  g.m_Width = (X + Y) / 4;
  g.m_WidthX = X / 2;
  g.m_WidthY = Y / 2;
  g.m_WidthEps = g.m_Width / 1024;
}

void CRenderer::SetLineCap(std::int32_t cap) {
  // Kept as given, like the join: the stroke generator draws any cap other
  // than round (1) and square (2) as butt.
  m_GState.LineCap = cap;
  m_StrokePipeline.Generator().m_LineCap = cap;
}

void CRenderer::SetLineJoin(std::int32_t join) {
  // Kept as given: the stroke generator also draws 3 (miter cut at the
  // limit) and 4 (miter rounded beyond it), and bevels any other value.
  m_GState.LineJoin = join;
  m_StrokePipeline.Generator().m_LineJoin = join;
}

void CRenderer::SetMiterLimit(float limit) {
  // Limits below 1 are kept: every mitred corner then bevels, as readers draw it.
  if (!(limit < 50.0f)) return;
  m_GState.MiterLimit = limit;
  m_StrokePipeline.Generator().m_MiterLimit = limit;
}

void CRenderer::SetDash(const double* values, std::int32_t count, double phase) {
  m_GState.DashPhase = static_cast<float>(phase);
  m_GState.Dash.clear();
  if (count > 0 && values) {
    const float scale = static_cast<float>(std::fabs(m_GState.CTM[0]) + std::fabs(m_GState.CTM[2]));
    for (std::int32_t i = 0; i < count; ++i) {
      float v = static_cast<float>(scale * values[i] + 0.0001);
      if (!std::isfinite(v) || v < 0) v = 0;
      if (i % 2 == 0 && v < 0.1f) v = 0.1f;
      m_GState.Dash.push_back(v);
    }
    // A single dash below a tenth of a pixel strokes solid.
    if (count == 1 && static_cast<float>(scale * values[0] + 0.0001) < 0.1f) m_GState.Dash.clear();
  }
  UpdateDashGenerators();
}

void CRenderer::UpdateDashGenerators() {
  ras::CDashGenerator& g = m_DashPath.generator();
  g.RemoveAllDashes();
  if (m_GState.Dash.empty()) return;
  // An array of odd length repeats with dashes and gaps swapped ([4 6 10]
  // is 4 on, 6 off, 10 on, 4 off, 6 on, 10 off): it is taken twice.
  std::vector<float> d = m_GState.Dash;
  if (d.size() % 2) d.insert(d.end(), m_GState.Dash.begin(), m_GState.Dash.end());
  double period = 0;
  for (std::size_t i = 0; i + 1 < d.size() && g.Entries() + 2 <= ras::CDashGenerator::kMaxEntries; i += 2) {
    g.AddDash(d[i], d[i + 1]);
    period += static_cast<double>(d[i]) + d[i + 1];
  }
  // The phase is applied, as the file asks ("[3] 2 d" starts 2 units into
  // the pattern) and as other readers draw it: a page dashed with a phase
  // would otherwise show its dashes shifted. A negative phase counts back
  // from the start of the pattern.
  double phase = m_GState.DashPhase * (std::fabs(m_GState.CTM[0]) + std::fabs(m_GState.CTM[2]));
  if (!std::isfinite(phase)) phase = 0;
  if (phase < 0) phase = period > 0 ? phase - std::floor(phase / period) * period : 0;
  g.DashStart(phase);
}

void CRenderer::SetTextRenderMode(std::int32_t mode) {
  static const std::int32_t kFlags[8] = {tdFill, tdStroke, tdFillStroke, tdInvisible,
                                         tdFill | tdClip, tdStroke | tdClip, tdFillStroke | tdClip, tdClip};
  if (mode >= 0 && mode < 8) m_GState.TextRenderFlags = kFlags[mode];
}

void CRenderer::SetBlendMode(std::int32_t mode) {
  if (mode <= 0) return;  // not set
  m_GState.BlendMode = mode;
  m_Rasterizer->SetBlendMode(mode);
}

void CRenderer::SetFillAlpha(float alpha) {
  m_GState.FillAlpha = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  m_Rasterizer->SetFillAlpha(m_GState.FillAlpha);
}

void CRenderer::SetStrokeAlpha(float alpha) {
  m_GState.StrokeAlpha = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  m_Rasterizer->SetStrokeAlpha(m_GState.StrokeAlpha);
}

std::int32_t CRenderer::SetExtGState(const TContentExtGState& gs) {
  // -1 and below mean not set. A width between -1 and 0 is applied and
  // strokes the thinnest line, as the same width given by w does.
  if (gs.LineWidth > -1.0f) SetLineWidth(gs.LineWidth);
  if (gs.LineCap != 0x7FFFFFFF) SetLineCap(gs.LineCap);
  if (gs.LineJoin != 0x7FFFFFFF) SetLineJoin(gs.LineJoin);
  if (gs.MiterLimit > 0) SetMiterLimit(gs.MiterLimit);
  // 4 and any other value outside 0..3: the state has no intent of its own.
  if (gs.RenderingIntent >= 0 && gs.RenderingIntent <= 3) SetRenderingIntent(gs.RenderingIntent);
  // A dash of the state (/D) dashes the lines stroked under it, as the file
  // asks and as other readers draw them: were it left out, every line the
  // file dashes through a graphics state would be drawn solid.
  if (gs.HasDash) {
    const std::vector<double> lengths(gs.DashArray.begin(), gs.DashArray.end());
    SetDash(lengths.data(), static_cast<std::int32_t>(lengths.size()), gs.DashPhase);
  }
  // -1 and below mean not set; a small negative alpha is 0 (the setters clamp).
  if (gs.FillAlpha > -1.0f) SetFillAlpha(gs.FillAlpha);
  if (gs.StrokeAlpha > -1.0f) SetStrokeAlpha(gs.StrokeAlpha);
  if (gs.BlendMode > 0) SetBlendMode(gs.BlendMode);
  std::int32_t rc = 0;
  if (gs.SoftMask)
    rc = SetSoftMask(gs.SoftMask.get());
  else if (gs.SoftMaskNone)
    SetSoftMask(nullptr);
  return rc < 0 ? rc : m_AbortFlag.load();
}

void CRenderer::SetRenderingIntent(std::int32_t intent) {
  const bool changed = intent != m_GState.RenderingIntent;
  m_GState.RenderingIntent = intent;
  if (!changed || !m_ColorManager) return;
  FillColorChanged();
  StrokeColorChanged();
}

void CRenderer::FillColorChanged() {
  if (m_ColorLocked) return;
  m_Rasterizer->SetFillColorAlpha(DeviceColor(m_GState.FillColor), m_GState.FillAlpha);
}

void CRenderer::StrokeColorChanged() {
  if (m_ColorLocked) return;
  m_Rasterizer->SetStrokeColorAlpha(DeviceColor(m_GState.StrokeColor), m_GState.StrokeAlpha);
}

} // namespace Tarvoni
