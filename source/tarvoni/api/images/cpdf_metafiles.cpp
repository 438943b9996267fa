// Metafiles of the engine object: enhanced metafiles (and Windows
// metafiles, translated into enhanced ones) converted into the content of
// the open page or template, and their frames measured.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "image/image_resource.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/metafile/emf_converter.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kColorSpaceError = MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);  // "Error reading color space!"
constexpr std::int32_t kWindowsOnly = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 267);  // "This function is supported on Windows only!"
constexpr const char* kInsertName = "InsertMetafile";

// The GDI colour the converter writes as the page's current colour, so
// that a brush or pen of that colour writes nothing again; -1 when the page's
// colour is not a plain device colour of the output model, lies behind a
// pattern, or is no whole byte per component (written again, exactly).
// CMYK is left out: the converter's CMYK comes from RGB and cannot be
// traced back to one GDI colour.
std::int64_t WrittenGdiColor(const TColorValue& c, const DOCDRV::CBaseResource* pattern, std::int32_t model) {
  if (pattern || c.ColorSpace || c.Kind != model || (model != esDeviceRGB && model != esDeviceGray)) return -1;
  const std::int32_t count = model == esDeviceGray ? 1 : 3;
  if (c.NumComps != count) return -1;
  std::uint32_t bytes[3] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    const double v = static_cast<double>(c.Comps[i]) * 255.0, b = std::round(v);
    if (!(std::fabs(v - b) < 1e-3) || b < 0 || b > 255) return -1;
    bytes[i] = static_cast<std::uint32_t>(b);
  }
  if (model == esDeviceGray) return bytes[0] * 0x010101u;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16;
}

// Row-vector product r = a x b (a is applied first).
void Multiply(const double* a, const double* b, double* r) noexcept {
  const double t[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::memcpy(r, t, sizeof(t));
}

// The rectangle (x, y, w, h) of the page's coordinates, mapped by the
// writer matrix m, as a clipping path that paints nothing: "re" while the
// matrix keeps the axes, else the four corners.
void WriteClipBox(DOCDRV::CStream& out, const double* m, double x, double y, double w, double h) {
  auto map = [m](double px, double py, double& qx, double& qy) {
    qx = m[0] * px + m[2] * py + m[4];
    qy = m[1] * px + m[3] * py + m[5];
  };
  double x1, y1, x2, y2;
  if (m[1] == 0.0 && m[2] == 0.0) {
    map(x, y, x1, y1);
    map(x + w, y + h, x2, y2);
    out.Printf("%f %f %f %f re\nW n\n", std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
    return;
  }
  double x3, y3, x4, y4;
  map(x, y, x1, y1);
  map(x + w, y, x2, y2);
  map(x + w, y + h, x3, y3);
  map(x, y + h, x4, y4);
  out.Printf("%f %f m\n%f %f l\n%f %f l\n%f %f l\nh\nW n\n", x1, y1, x2, y2, x3, y3, x4, y4);
}

// The warnings of a finished conversion; 0, or the warning's code when the
// host's error handling ended the document on it.
std::int32_t ReportMetafileWarnings(CPDF& pdf, CEMF& emf) {
  // Glyphs the fonts lacked, as the engine's own text reports them.
  for (DRV_FONT::IFont* font : emf.TextFonts()) {
    if (font->TakeNewMissingCount() == 0) continue;
    pdf.SetError(EngineErr::kMissingGlyphs, kInsertName, font->GetBaseFontName(),
             static_cast<std::int32_t>(static_cast<std::uint16_t>(font->GetReportedMissingCount())));
    if (pdf.DocumentEnded()) return EngineErr::kMissingGlyphs;
  }
  // Records that end before the end-of-file record end the conversion
  // with success; the error log keeps where they ended, with no report
  // through the error function: the message table has no text for it.
  if (emf.DamagedAt() != 0) {
    char text[128];
    std::snprintf(text, sizeof(text), "Metafile records end at byte %u of %u; the drawing before that was converted",
                  emf.DamagedAt(), emf.FileSize());
    pdf.ErrLog().AddMessage(kInsertName, -1, text, -1, static_cast<std::int32_t>(emf.DamagedAt()));
  }
  return 0;
}

} // namespace

std::int32_t CPDF::InsertMetafileA(const char* fileName, const TRectL* view, double posX, double posY, double width,
                                   double height) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, kInsertName);
  if (GetColorSpace() > 2) return SetError(kColorSpaceError, kInsertName);
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, kInsertName);
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.Load(fileName);
  if (rc < 0) return SetError(rc, kInsertName);
  return InsertMetafileData(bytes.Data, static_cast<std::uint32_t>(bytes.Size), view, posX, posY, width, height);
}

std::int32_t CPDF::InsertMetafileW(const std::uint16_t* fileName, const TRectL* view, double posX, double posY,
                                   double width, double height) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, kInsertName);
  if (GetColorSpace() > 2) return SetError(kColorSpaceError, kInsertName);
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, kInsertName);
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(fileName);
  if (rc < 0) return SetError(rc, kInsertName);
  return InsertMetafileData(bytes.Data, static_cast<std::uint32_t>(bytes.Size), view, posX, posY, width, height);
}

std::int32_t CPDF::InsertMetafileEx(const void* buffer, std::uint32_t bufSize, const TRectL* view, double posX,
                                    double posY, double width, double height) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "InsertMetafileEx");
  if (GetColorSpace() > 2) return SetError(kColorSpaceError, "InsertMetafileEx");
  if (!buffer || bufSize == 0) return SetError(EngineErr::kNullPointer, "InsertMetafileEx");
  return InsertMetafileData(static_cast<const std::uint8_t*>(buffer), bufSize, view, posX, posY, width, height);
}

std::int32_t CPDF::InsertMetafileData(const std::uint8_t* data, std::uint32_t size, const TRectL* view, double posX,
                                      double posY, double width, double height) {
  try {
    m_TextWriter.EndText();
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, kInsertName);
    writer->FlushClip(false, false);
    DOCDRV::CStream* out = writer->Output();
    if (!out) return SetError(EngineErr::kNoOpenPage, kInsertName);

    CEMF emf(this, *out, m_MetaConvFlags);
    emf.SetWMFDefaults(m_WMFDefExtent[0], m_WMFDefExtent[1], m_WMFPixelPerInch);
    TEMFRect viewRect;
    if (view) viewRect = {view->Left, view->Top, view->Right, view->Bottom};
    std::int32_t rc = emf.LoadAndFit(data, size, view ? &viewRect : nullptr, width, height);
    if (rc < 0) return SetError(rc, kInsertName);

    const TEMFRect& frame = emf.Frame();
    const double sx = emf.FitScaleX(), sy = emf.FitScaleY();
    double placement[6];
    if (m_PageCoords == 1) {
      const double p[6] = {sx, 0, 0, sy, posX - frame.Left * sx, posY - frame.Top * sy};
      std::memcpy(placement, p, sizeof(p));
    } else {
      posY += emf.OutHeight();
      const double p[6] = {sx, 0, 0, -sy, posX - frame.Left * sx, posY + frame.Top * sy};
      std::memcpy(placement, p, sizeof(p));
    }
    double m[6];
    Multiply(placement, writer->Matrix(), m);

    // Everything the conversion writes can be taken back.
    const std::uint32_t start = out->GetPosition();
    const bool clipView = (m_MetaConvFlags & 8) != 0;  // mfClipView
    if (clipView) {
      // A saved state clipped to the output box in page space, around the
      // placed drawing: exactly W x H whatever the placement matrix does.
      const double clipY = m_PageCoords == 1 ? posY : posY - emf.OutHeight();
      out->Printf("q\n");
      WriteClipBox(*out, writer->Matrix(), posX, clipY, emf.OutWidth(), emf.OutHeight());
    }
    const std::uint32_t clipEnd = out->GetPosition();
    out->Printf("q\n");
    if (m_MetaConvFlags & mfFullScale) emf.SetBaseMatrix(m);
    else {
      out->Printf("%f %f %f %f %f %f cm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
      emf.SetOuterMatrix(m);
    }
    // The drawing starts from the state the page's content left.
    const TWrittenState& page = writer->Written();
    TEMFPageState pageState;
    pageState.LineCap = page.LineCap;
    pageState.LineJoin = page.LineJoin;
    pageState.LineWidth = page.LineWidth;
    pageState.MiterLimit = page.MiterLimit;
    pageState.Solid = page.Dash.empty() && !page.DashUnknown;
    pageState.CharSpacing = page.Text.CharSpacing;
    pageState.WordSpacing = page.Text.WordSpacing;
    pageState.HorzScaling = page.Text.HorzScaling;
    pageState.RenderMode = page.Text.RenderMode;
    pageState.FillColor = WrittenGdiColor(page.Fill, page.FillPattern, GetColorSpace());
    pageState.StrokeColor = WrittenGdiColor(page.Stroke, page.StrokePattern, GetColorSpace());
    emf.ApplyMetafileState(pageState);
    const std::uint32_t body = out->GetPosition();
    rc = emf.ConvertRecords(GetColorSpace(), m_EMFPatternDistance);
    // A report the host answered by ending the document ends the
    // conversion: the page and its content stream go with the document.
    if (DocumentEnded()) return rc < 0 ? rc : m_LastError;
    if (rc < 0) {
      // A damaged metafile leaves nothing half-drawn behind.
      out->Truncate(start);
      return SetError(rc, kInsertName);
    }
    if (out->GetPosition() == body) {
      // Nothing drawn: the placement goes; a clip view keeps its saved and
      // restored state.
      out->Truncate(clipView ? clipEnd : start);
      if (clipView) out->Printf("Q\n");
    } else {
      out->Printf(clipView ? "Q\nQ\n" : "Q\n");
    }
    if (out->GetError() < 0) return SetError(EngineErr::kOutOfMemory, kInsertName);
    return ReportMetafileWarnings(*this, emf);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, kInsertName);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kInsertName);
  }
}

std::int32_t CPDF::MetafileSize(const char* operation, const std::uint8_t* data, std::uint32_t size, TRectL* rect) {
  DOCDRV::CStream scratch(128);
  CEMF emf(nullptr, scratch, m_MetaConvFlags);
  emf.SetWMFDefaults(m_WMFDefExtent[0], m_WMFDefExtent[1], m_WMFPixelPerInch);
  TEMFRect frame;
  const std::int32_t rc = emf.GetMetafileBounds(data, size, frame);
  if (rc < 0) return SetError(rc, operation);
  *rect = {frame.Left, frame.Top, frame.Right, frame.Bottom};
  return 0;
}

std::int32_t CPDF::GetLogMetafileSizeA(const char* fileName, TRectL* rect) {
  if (!rect) return SetError(EngineErr::kNullPointer, "GetLogMetafileSize");
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, "GetLogMetafileSize");
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.Load(fileName);
  if (rc < 0) return SetError(rc, "GetLogMetafileSize");
  return MetafileSize("GetLogMetafileSize", bytes.Data, static_cast<std::uint32_t>(bytes.Size), rect);
}

std::int32_t CPDF::GetLogMetafileSizeW(const std::uint16_t* fileName, TRectL* rect) {
  if (!rect) return SetError(EngineErr::kNullPointer, "GetLogMetafileSize");
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, "GetLogMetafileSize");
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(fileName);
  if (rc < 0) return SetError(rc, "GetLogMetafileSize");
  return MetafileSize("GetLogMetafileSize", bytes.Data, static_cast<std::uint32_t>(bytes.Size), rect);
}

std::int32_t CPDF::GetLogMetafileSizeEx(const void* buffer, std::uint32_t bufSize, TRectL* rect) {
  if (!rect || !buffer) return SetError(EngineErr::kNullPointer, "GetLogMetafileSizeEx");
  return MetafileSize("GetLogMetafileSizeEx", static_cast<const std::uint8_t*>(buffer), bufSize, rect);
}

// Metafile handles are objects of the Windows graphics interface, which
// this platform does not have.
std::int32_t CPDF::InsertMetafileFromHandle(const void*, const TRectL*, double, double, double, double) {
  return SetError(kWindowsOnly, "InsertMetafileFromHandle");
}

std::int32_t CPDF::SetEMFFrameDPI(std::int32_t dpiX, std::int32_t dpiY) {
  if (dpiX == 0 || dpiY == 0) return SetError(EngineErr::kInvalidValue, "SetEMFFrameDPI");
  m_EMFFrameDPI[0] = dpiX;
  m_EMFFrameDPI[1] = dpiY;
  return 0;
}

} // namespace Tarvoni
