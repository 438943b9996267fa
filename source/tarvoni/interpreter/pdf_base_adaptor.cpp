#include "tarvoni/interpreter/pdf_base_adaptor.h"

#include <cstring>
#include <new>

#include "foundation/drv_matrix.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/interpreter/content_errors.h"

namespace Tarvoni {

void MultiplyMatrix(const double* a, const double* b, double* r) noexcept {
  DOCDRV::CMatrix m;
  m.a = a[0], m.b = a[1], m.c = a[2], m.d = a[3], m.x = a[4], m.y = a[5];
  m.Multiply(b[0], b[1], b[2], b[3], b[4], b[5]);
  r[0] = m.a, r[1] = m.b, r[2] = m.c, r[3] = m.d, r[4] = m.x, r[5] = m.y;
}

std::int32_t CBaseAdaptor::FallbackFont(DRV_FONT::IFont*& font) {
  font = nullptr;
  if (!m_FallbackFont) {
    constexpr std::int32_t kHelveticaIndex = 4;  // after Courier 0..3 in the standard fonts
    auto helvetica = std::make_shared<CPDFStdFont>(0, nullptr);
    const std::int32_t loaded =
        helvetica->LoadStdMetrics(slmPageFont, kHelveticaIndex, DRV_FONT::fsRegular, DRV_FONT::fcp1252);
    if (loaded < 0) return loaded;
    m_FallbackFont = std::move(helvetica);
  }
  font = m_FallbackFont.get();
  return 0;
}

TAdaptorGState::TAdaptorGState() {
  FillColor.InitDevice(esDeviceGray);
  StrokeColor.InitDevice(esDeviceGray);
}

void TAdaptorGState::CopyFrom(const TAdaptorGState& o) {
  Font = o.Font;
  BlendMode = o.BlendMode;
  CharSpacing = o.CharSpacing;
  if (o.ClipBox) {
    if (!ClipBox) ClipBox.reset(new float[4]);
    std::memcpy(ClipBox.get(), o.ClipBox.get(), 4 * sizeof(float));
  } else {
    ClipBox.reset();
  }
  Dash = o.Dash;
  DashPhase = o.DashPhase;
  FillAlpha = o.FillAlpha;
  FillColor = o.FillColor;
  FillSpace = o.FillSpace;
  FillImported = o.FillImported;
  FontSize = o.FontSize;
  HasClip = o.HasClip;
  Leading = o.Leading;
  LineCap = o.LineCap;
  LineJoin = o.LineJoin;
  LineWidth = o.LineWidth;
  std::memcpy(CTM, o.CTM, sizeof(CTM));
  MiterLimit = o.MiterLimit;
  OverprintFlags = o.OverprintFlags;
  RenderingIntent = o.RenderingIntent;
  SoftMask = o.SoftMask;
  StrokeAlpha = o.StrokeAlpha;
  StrokeColor = o.StrokeColor;
  StrokeSpace = o.StrokeSpace;
  StrokeImported = o.StrokeImported;
  TextAdvanceX = o.TextAdvanceX;
  TextAdvanceY = o.TextAdvanceY;
  TextDrawMode = o.TextDrawMode;
  LineStartX = o.LineStartX;
  LineStartY = o.LineStartY;
  TextRise = o.TextRise;
  TextScale = o.TextScale;
  WordSpacing = o.WordSpacing;
}

const double* CBaseAdaptor::GetTextToPageMatrix() {
  const double x0 = GState.LineStartX + GState.TextAdvanceX;
  const double y0 = GState.LineStartY + GState.TextAdvanceY + GState.TextRise;
  const double* t = TextMatrix;
  const double translated[6] = {t[0], t[1], t[2], t[3], x0 * t[0] + y0 * t[2] + t[4], x0 * t[1] + y0 * t[3] + t[5]};
  MultiplyMatrix(translated, GState.CTM, TextToPage);
  return TextToPage;
}

std::int32_t CBaseAdaptor::SaveGraphicState() {
  if (SavedStates.size() >= kMaxSavedStates) return kErrTooManySavedStates;
  try {
    auto saved = std::make_unique<TAdaptorGState>();
    saved->CopyFrom(GState);
    SavedStates.push_back(std::move(saved));
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return 0;
}

std::int32_t CBaseAdaptor::RestoreGraphicState(DRV_FONT::IFont*& font) {
  if (SavedStates.empty() || !SavedStates.back()) return kErrUnbalancedSave;
  try {
    GState.CopyFrom(*SavedStates.back());
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  SavedStates.pop_back();
  font = GState.Font;
  if (font) font->SetFontSize(GState.FontSize);
  FillChanged = true;
  StrokeChanged = true;
  return 0;
}

std::int32_t CBaseAdaptor::MulMatrix(const double* m) {
  double r[6];
  MultiplyMatrix(m, GState.CTM, r);
  std::memcpy(GState.CTM, r, sizeof(r));
  return 0;
}

void CBaseAdaptor::SetMatrix(const double* m) { std::memcpy(GState.CTM, m, sizeof(GState.CTM)); }

std::int32_t CBaseAdaptor::SetRenderingIntent(std::int32_t intent, const char*, const char*) {
  // An unknown intent name keeps the relative colorimetric default: colour
  // spaces accept only the four known intents.
  GState.RenderingIntent = (intent >= 0 && intent <= 3) ? intent : 2;
  return 0;
}

std::int32_t CBaseAdaptor::SetExtGState(const TContentExtGState& gs) {
  // -1 and below mean "not set". An alpha or a line width between -1
  // and 0 is no value either: a negative alpha or width would be drawn
  // with, so such entries leave the state as it is.
  GState.BlendMode = gs.BlendMode;
  GState.SoftMask = gs.HasSoftMask;
  if (gs.FillAlpha > -1.0f && gs.FillAlpha >= 0.0f) GState.FillAlpha = gs.FillAlpha;
  if (gs.LineCap != 0x7FFFFFFF) GState.LineCap = gs.LineCap;
  if (gs.LineJoin != 0x7FFFFFFF) GState.LineJoin = gs.LineJoin;
  if (gs.LineWidth > -1.0f && gs.LineWidth >= 0.0f) GState.LineWidth = gs.LineWidth;
  if (gs.MiterLimit > 0.0f) GState.MiterLimit = gs.MiterLimit;
  if (gs.RenderingIntent >= 0 && gs.RenderingIntent <= 3) GState.RenderingIntent = gs.RenderingIntent;
  if (gs.StrokeAlpha >= 0.0f) GState.StrokeAlpha = gs.StrokeAlpha;
  if (gs.Font) {
    GState.Font = gs.Font;
    GState.FontSize = gs.FontSize;
  }
  if (gs.Overprint != 0x7FFFFFFF) {
    if (gs.Overprint) GState.OverprintFlags |= 6;
    else GState.OverprintFlags &= ~6;
  }
  if (gs.FillOverprint != 0x7FFFFFFF) {
    if (gs.FillOverprint) GState.OverprintFlags |= 2;
    else GState.OverprintFlags &= ~2;
  }
  if (gs.OverprintMode != 0x7FFFFFFF) {
    if (gs.OverprintMode) GState.OverprintFlags |= 1;
    else GState.OverprintFlags &= ~1;
  }
  return 0;
}

namespace {

// Binds a colour to a space, prepared to convert for the intent and the
// colour model: a space the engine keeps as a colour-space object binds
// the colour to itself (its kind, its components, the initial colour),
// and the colour converts through it. A space known only as the copy of an
// input file's value has no object to convert with: its colour takes the
// device kind of its component count, and the receivers that draw it
// convert through the copy (TAdaptorGState::FillImported).
std::int32_t BindColor(TColorValue& color, const TContentColorSpace& cs, std::int32_t intent, std::int32_t model) {
  if (cs.Kind == esPattern) {
    color.InitDevice(esDeviceGray);
    color.Kind = esPattern;
    color.NumComps = cs.BaseComponents;
    return 0;
  }
  if (cs.Space) {
    const std::int32_t rc = cs.Space->PrepareConversion(intent >= 0 && intent <= 3 ? intent : 2, model);
    if (rc >= 0) {
      color.InitFromColorSpace(cs.Space);
      return rc;
    }
    // Unprepared, the space cannot convert: its colour is a device colour
    // of its component count. Only a fatal error (out of memory) ends the
    // run; the interpreter logs the others when the content selects the
    // space, and the content goes on.
    color.InitDevice(cs.Components == 4 ? esDeviceCMYK : (cs.Components == 3 ? esDeviceRGB : esDeviceGray));
    return (DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR) ? rc : 0;
  }
  std::int32_t kind = cs.Kind;
  if (!IsDeviceColorKind(kind))
    kind = cs.Components == 4 ? esDeviceCMYK : (cs.Components == 3 ? esDeviceRGB : esDeviceGray);
  color.InitDevice(kind);
  return 0;
}

} // namespace

std::int32_t CBaseAdaptor::SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  const std::int32_t rc = BindColor(GState.FillColor, cs, GState.RenderingIntent, colorModel);
  GState.FillSpace = cs.Space;
  GState.FillImported = cs.Imported;
  FillChanged = true;
  return rc;
}

std::int32_t CBaseAdaptor::SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  const std::int32_t rc = BindColor(GState.StrokeColor, cs, GState.RenderingIntent, colorModel);
  GState.StrokeSpace = cs.Space;
  GState.StrokeImported = cs.Imported;
  StrokeChanged = true;
  return rc;
}

void CBaseAdaptor::SetFillColorKind(std::int32_t kind) {
  GState.FillColor.InitDevice(kind == esPattern ? esDeviceGray : kind);
  GState.FillSpace = nullptr;
  GState.FillImported = nullptr;
  GState.FillColor.Kind = kind;
  FillChanged = true;
}

void CBaseAdaptor::SetStrokeColorKind(std::int32_t kind) {
  GState.StrokeColor.InitDevice(kind == esPattern ? esDeviceGray : kind);
  GState.StrokeSpace = nullptr;
  GState.StrokeImported = nullptr;
  GState.StrokeColor.Kind = kind;
  StrokeChanged = true;
}

namespace {

// The operands go into the colour's components as they are given (the
// first 32 at most); the count of the space's components stays, except for
// the components of uncoloured patterns, which the operands give.
void StoreColor(TColorValue& color, const double* values, std::int32_t count) {
  if (count <= 0 || !values) return;
  const std::int32_t n = color.SetFromDoubles(values, count);
  if (color.Kind == esPattern) color.NumComps = n;
}

} // namespace

std::int32_t CBaseAdaptor::SetFillColor(const double* values, std::int32_t count, const std::uint8_t*,
                                        const std::uint8_t*) {
  StoreColor(GState.FillColor, values, count);
  FillChanged = true;
  return 0;
}

std::int32_t CBaseAdaptor::SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t*,
                                          const std::uint8_t*) {
  StoreColor(GState.StrokeColor, values, count);
  StrokeChanged = true;
  return 0;
}

std::int32_t CBaseAdaptor::BeginText() {
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(TextMatrix, kIdentity, sizeof(TextMatrix));
  SetTextPos(0, 0);
  return 0;
}

std::int32_t CBaseAdaptor::SetTextMatrix(const double* m) {
  std::memcpy(TextMatrix, m, sizeof(TextMatrix));
  return 0;
}

void CBaseAdaptor::SetTextMatrixRaw(const double* m) { std::memcpy(TextMatrix, m, sizeof(TextMatrix)); }

void CBaseAdaptor::SetTextPos(double x, double y) {
  GState.TextAdvanceX = GState.TextAdvanceY = 0.0;
  GState.LineStartX = x;
  GState.LineStartY = y;
}

void CBaseAdaptor::MoveTextPos(double tx, double ty) {
  GState.TextAdvanceX = GState.TextAdvanceY = 0.0;
  GState.LineStartX += tx;
  GState.LineStartY += ty;
}

void CBaseAdaptor::MoveToNextLine() {
  GState.TextAdvanceX = GState.TextAdvanceY = 0.0;
  GState.LineStartY -= GState.Leading;
}

} // namespace Tarvoni
