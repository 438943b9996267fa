// Push-button icons: an image file (or a native bitmap) becomes the icon of
// the normal, pressed or rollover state, drawn inside the button's frame
// with the state's caption over it.
#include <algorithm>
#include <cmath>
#include <string>

#include "image/image_resource.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_field_frame.h"

namespace Tarvoni {

namespace {
// The caption slot of an appearance state (/CA, /AC, /RC); null for others.
DOCDRV::CString* StateCaption(CPDFMKDict& mk, std::int32_t state) {
  switch (state) {
    case CPDFAPDict::kNormal: return &mk.Caption;
    case CPDFAPDict::kDown: return &mk.DownCaption;
    case CPDFAPDict::kRollover: return &mk.RolloverCaption;
    default: return nullptr;
  }
}
}  // namespace

// ---------------------------------------------------------------- drawing

std::int32_t FitButtonImage(const char* file8, const std::uint16_t* file16, double b, double W, double H,
                            double& x, double& y, double& w, double& h) {
  DOCDRV::CImage probe(-1);
  std::int32_t pw = 0, ph = 0, bits = 0, zip = 0;
  const std::int32_t rc =
      file8 ? probe.ReadFormat(file8, 1, pw, ph, bits, zip) : probe.ReadFormatW(file16, 1, pw, ph, bits, zip);
  if (rc < 0) return rc;
  if (pw <= 0 || ph <= 0) return EngineErr::kInvalidValue;
  const double iw = W - 2 * b, ih = H - 2 * b;
  double s = iw / pw;
  if (ph * s <= ih) {
    w = pw * s, h = ph * s, x = b, y = b + (ih - h) / 2;
  } else {
    s = ih / ph;
    w = pw * s, h = ih, x = b + (iw - w) / 2, y = b;
  }
  return 0;
}

double ButtonIconInset(std::int32_t style, double borderWidth) {
  double e = 2 * borderWidth;
  if (e < 1) e = 2;
  if (style == bsBevelled || style == bsInset || style == bsUserDefined) e *= 2;
  return e;
}

void CPDF::PlaceFieldTemplate(CPDFTemplate& tpl, double x, double y, double width, double height) {
  CPDFTemplate* target = OpenTarget();
  CContentWriter* writer = DrawingTarget();
  if (!target || !writer) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  if (target->Resources().AddResource(&tpl) < 0) throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
  tpl.SetUsed();
  const TPDFRect& box = tpl.MediaBox();
  const double w0 = static_cast<double>(box.x2) - box.x1;
  const double h0 = static_cast<double>(box.y2) - box.y1;
  if (!(w0 > 0) || !(h0 > 0)) return;
  // A zero extent keeps the template's proportions.
  double sx = width / w0, sy = height / h0;
  if (width == 0) sx = sy;
  if (height == 0) sy = sx;
  const double m[6] = {sx, 0, 0, sy, x - box.x1 * sx, y - box.y1 * sy};
  for (double v : m)
    if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
  m_TextWriter.EndText();
  writer->PlaceTemplate(m, tpl.GetName());
  writer->ForgetWrittenState();
}

void CPDF::BuildButtonImageState(CPDFButton& field, CPDFTemplate& image, std::int32_t state, double W, double H) {
  const double e = ButtonIconInset(field.Border.Style, field.Border.Width);
  const bool down = state == CPDFAPDict::kDown;
  const double ex = down ? 1.5 * e : e;
  const double ey = down ? 0.5 * e : e;
  CPDFMKDict& mk = field.GetMK();
  mk.CaptionPosition = 6;  // caption over the icon
  mk.Icons[state] = &image;
  CPDFTemplate* tpl = BeginFieldTemplate(field, W, H);
  WriteFieldOperators("q\n" + FieldFrameOperators(FieldFrame(field, W, H, down)));
  // The image template (the button's size, the picture fitted into it
  // with its proportions kept) fills the box inside the border; a box of
  // no width or height takes its scale from the other extent. A button
  // smaller than the border shows no image rather than a mirrored one.
  if (W - 2 * e >= 0 && H - 2 * e >= 0) PlaceFieldTemplate(image, ex, ey, W - 2 * e, H - 2 * e);
  if (const DOCDRV::CString* caption = StateCaption(mk, state); caption && !caption->IsEmpty())
    DrawFieldText(field, FieldTextUnits(*caption), 0, ex - e, ey - e, W, H, (field.GetFieldFlags() & ffMultiline) != 0,
                  false);
  WriteFieldOperators("Q\n");
  EndFieldTemplate();
  field.GetAP().SetAppearance(tpl, state);
  if (state == CPDFAPDict::kNormal) field.ClearChanged();
}

void CPDF::DrawButtonIcon(CPDFButton& field, CPDFTemplate& icon, double W, double H) {
  const TPDFRect& box = icon.MediaBox();
  const double iw = static_cast<double>(box.x2) - box.x1;
  const double ih = static_cast<double>(box.y2) - box.y1;
  if (!(iw > 0) || !(ih > 0)) return;
  // The icon fit decides; without one the icon is scaled always,
  // proportionally, into the box less one point a side and less the border
  // (an icon fit respects the border unless it says otherwise), and centred.
  const CPDFIconFitDict* fit = field.MK ? field.MK->IF.get() : nullptr;
  const double border = !fit || !fit->FB ? 2.0 * field.Border.Width : 0.0;
  const double bw = W - 2 - border, bh = H - 2 - border;
  bool scale = true;
  if (fit && fit->ScaleWhen == 1) scale = iw > bw || ih > bh;        // when wider or higher
  else if (fit && fit->ScaleWhen == 2) scale = iw < bw || ih < bh;   // when narrower or lower
  else if (fit && fit->ScaleWhen == 3) scale = false;                // never
  double sx = 1, sy = 1;
  if (scale) {
    sx = bw / iw;
    sy = bh / ih;
    if (!fit || fit->Proportional) sx = sy = std::min(sx, sy);
  }
  if (!(sx > 0) || !(sy > 0)) return;
  // The free space is shared by the alignment fractions, equally by default.
  const double ax = fit && fit->A.size() == 2 ? fit->A[0] : 0.5, ay = fit && fit->A.size() == 2 ? fit->A[1] : 0.5;
  const double x = (W - iw * sx) * ax, y = (H - ih * sy) * ay;
  PlaceFieldTemplate(icon, x, y, iw * sx, ih * sy);
}

// ---------------------------------------------------------------- operations

std::int32_t CPDF::AddButtonImage(std::int32_t btnHandle, std::int32_t state, const char* caption8,
                                  const std::uint16_t* caption16, const char* file8, const std::uint16_t* file16,
                                  std::uintptr_t bitmap, bool fromBitmap) {
  const char* op = "AddButtonImage";
  CPDFButton* button = nullptr;
  std::int32_t rc = FieldCall(op, [&]() {
    CPDFBaseField& field = CheckedField(btnHandle);
    if (fromBitmap) {
      if (!bitmap) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    } else if ((!file8 || !*file8) && (!file16 || !*file16)) {
      throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);
    }
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    if (field.FieldType != ftButton || field.IsNode()) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    // A state without an appearance slot would load the image for nothing.
    if (state < CPDFAPDict::kNormal || state > CPDFAPDict::kRollover)
      throw DOCDRV::CDrvException(FieldErr::kInvalidValue);
    button = static_cast<CPDFButton*>(&field);
    return 0;
  });
  if (rc < 0) return rc;
  // The image is loaded before anything of the button changes: a file that
  // cannot be read leaves caption and appearance as they were.
  double W, H;
  FieldBoxSize(*button, W, H);
  if (!(W > 0) || !(H > 0)) return SetError(FieldErr::kTooSmall, op);
  CPDFTemplate* image = nullptr;
  rc = RunFieldDrawing(op, [&]() {
    image = NewTemplate();
    // Placed by the button's appearances only: unused, it is not written.
    image->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(W), static_cast<float>(H)});
    PushTarget(image, false);
    DrawingTarget();
    // A file's image keeps its proportions; a file that cannot be read
    // ends the icon with the reader's code.
    double x = 0, y = 0, w = W, h = H;
    std::int32_t drawn = fromBitmap ? 0 : FitButtonImage(file8, file16, button->Border.Width, W, H, x, y, w, h);
    if (drawn >= 0) {
      if (fromBitmap) drawn = InsertBMPFromHandle(0, 0, W, H, bitmap);
      else if (file8) drawn = InsertImageExA(x, y, w, h, file8, 1);
      else drawn = InsertImageExW(x, y, w, h, file16, 1);
    }
    EndFieldTemplate();
    FieldCheck(drawn);
  });
  if (rc < 0) return rc;
  return FieldCall(op, [&]() {
    // 8-bit captions are read as UTF-8 in UTF-8 mode; an empty one deletes the caption.
    StoreFieldText(*StateCaption(button->GetMK(), state), caption8, caption16, true);
    const std::int32_t built = RunFieldDrawing(op, [&]() { BuildButtonImageState(*button, *image, state, W, H); });
    return built < 0 ? built : 0;
  });
}

std::int32_t CPDF::AddButtonImageA(std::int32_t btnHandle, std::int32_t state, const char* caption,
                                   const char* imgFile) {
  return AddButtonImage(btnHandle, state, caption, nullptr, imgFile, nullptr, 0, false);
}

std::int32_t CPDF::AddButtonImageW(std::int32_t btnHandle, std::int32_t state, const std::uint16_t* caption,
                                   const std::uint16_t* imgFile) {
  return AddButtonImage(btnHandle, state, nullptr, caption, nullptr, imgFile, 0, false);
}

std::int32_t CPDF::AddButtonImageEx(std::int32_t btnHandle, std::int32_t state, const char* caption,
                                    std::uintptr_t hBitmap) {
  return AddButtonImage(btnHandle, state, caption, nullptr, nullptr, nullptr, hBitmap, true);
}

} // namespace Tarvoni
