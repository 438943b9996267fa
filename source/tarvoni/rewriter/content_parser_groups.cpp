// Forms, transparency groups and soft masks of the content parser: where
// a form lands on the page, and the soft mask a graphics state sets.
#include <algorithm>
#include <cstring>
#include <string>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/rewriter/content_color_target.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

void CPDFContentParser::FillFormRecord(FormRecord& r, const TNestedContent& form, bool visible) const {
  r.Name = nullptr;
  r.Identity = form.Identity;
  // The placement: the form matrix, then the CTM (F x CTM).
  double placed[6];
  std::copy(m_GState.CTM, m_GState.CTM + 6, placed);
  double f[6];
  std::copy(form.Matrix, form.Matrix + 6, f);
  ConcatInto(f, placed);
  for (int i = 0; i < 6; ++i) r.Matrix[i] = static_cast<float>(placed[i]);
  // The box's corners through the placement.
  const double x[2] = {form.BBox[0], form.BBox[2]}, y[2] = {form.BBox[1], form.BBox[3]};
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  for (int i = 0; i < 4; ++i) {
    const double px = x[i & 1] * placed[0] + y[i >> 1] * placed[2] + placed[4];
    const double py = x[i & 1] * placed[1] + y[i >> 1] * placed[3] + placed[5];
    lo[0] = i ? std::min(lo[0], px) : px, hi[0] = i ? std::max(hi[0], px) : px;
    lo[1] = i ? std::min(lo[1], py) : py, hi[1] = i ? std::max(hi[1], py) : py;
  }
  r.BBox[0] = static_cast<float>(lo[0]), r.BBox[1] = static_cast<float>(lo[1]);
  r.BBox[2] = static_cast<float>(hi[0]), r.BBox[3] = static_cast<float>(hi[1]);
  r.Visible = visible ? 1 : 0;
  const std::int32_t target = m_ColorTarget ? m_ColorTarget->Family() : esDeviceRGB;
  r.Family = form.GroupFamily >= 0 ? form.GroupFamily : target;
  r.Isolated = form.Isolated ? 1 : 0;
  r.Knockout = form.Knockout ? 1 : 0;
}

void CPDFContentParser::DrawFormOp(const std::string& name, const TNestedContent& form, bool visible) {
  auto* r = static_cast<FormRecord*>(m_List.AddOp(form.TransparencyGroup ? okDrawGroupForm : okDrawForm));
  FillFormRecord(*r, form, visible);
  r->Name = m_List.CopyString(name.data(), name.size());
}

const SoftMaskRecord* CPDFContentParser::SoftMaskOf(const TContentExtGState& gs) {
  // Defects of a soft mask are reported without marking the content as
  // repaired: the graphics state is kept as it is, only without a mask.
  const TContentSoftMask* mask = gs.SoftMask.get();
  if (!mask || !mask->Group.Identity) {
    Note(__LINE__, "Missing transparency group in soft mask!");
    return nullptr;
  }
  if (!mask->Group.TransparencyGroup) {
    Note(__LINE__, "Soft masks require a transparency group!");
    return nullptr;
  }
  auto* group = static_cast<FormRecord*>(m_List.Alloc(sizeof(FormRecord)));
  FillFormRecord(*group, mask->Group, m_Visible);
  auto* r = static_cast<SoftMaskRecord*>(m_List.Alloc(sizeof(SoftMaskRecord)));
  r->Group = group;
  r->Luminosity = mask->Luminosity ? 1 : 0;
  r->Transfer = mask->Transfer.size() == 256 ? m_List.CopyArray(mask->Transfer.data(), 256) : nullptr;
  // The backdrop's colour model follows from its number of components.
  switch (mask->Backdrop.size()) {
    case 0: case 1: r->Backdrop = esDeviceGray; break;
    case 3: r->Backdrop = esDeviceRGB; break;
    case 4: r->Backdrop = esDeviceCMYK; break;
    default:
      Note(__LINE__, "Invalid soft mask background color space");
      r->Backdrop = esDeviceGray;
      break;
  }
  return r;
}

} // namespace Tarvoni
