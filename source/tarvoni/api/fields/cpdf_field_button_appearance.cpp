// Appearance streams of check boxes, radio buttons and push buttons: the on
// and off states (normal and pressed), the ZapfDingbats mark, the caption
// and the icon.
#include <algorithm>
#include <cmath>
#include <string>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/forms/pdf_field_frame.h"
#include "tarvoni/forms/pdf_sig_dicts.h"

namespace Tarvoni {

// ---------------------------------------------------------------- check boxes

void CPDF::DrawCheckSymbol(CPDFCheckBox& field, const CPDFDefaultAppearance& da, double W, double H,
                           std::int32_t mark) {
  const TAnnotColor color = da.TextColor.IsNone() ? TAnnotColor{0, 2} : da.TextColor;
  if (mark == '8') {
    // The cross is drawn as two strokes: the glyph is too heavy at small sizes.
    const double bw = field.Border.Width;
    const double e = std::max(2.0, bw + 1);
    double x0 = e, y0 = e;
    if (H >= W) y0 = e + (H - W) / 2;
    else x0 = e + (W - H) / 2;
    auto n = [](double v) { return ContentNumber(v); };
    WriteFieldOperators("1 w\n" + ColorOperator(color, true) + "\n" + n(x0) + " " + n(y0) + " m\n" + n(W - x0) + " " +
                        n(H - y0) + " l\nS\n" + n(x0) + " " + n(H - y0) + " m\n" + n(W - x0) + " " + n(y0) + " l\nS\n");
    return;
  }
  SetFieldFillColor(color);
  const char c = static_cast<char>(mark);
  const double width = GetTextWidthA(&c, 1);
  double capHeight = m_ActiveFont->GetCapHeight();
  // ZapfDingbats has no capitals: its marks stand about as high as its ascent.
  if (!(capHeight > 0)) capHeight = m_ActiveFont->GetAscent() * 0.72;
  FieldCheck(WriteTextA((W - width) / 2, (H - capHeight) / 2, &c, 1));
}

void CPDF::BuildCheckBoxAppearance(CPDFCheckBox& field, double W, double H) {
  // The mark is a ZapfDingbats character in the text colour and size of the
  // field; spacing and scaling do not apply to it.
  CPDFDefaultAppearance da;
  if (const CPDFDefaultAppearance* inherited = field.GetOwnDARecord()) {
    da.FontSize = inherited->FontSize;
    da.TextColor = inherited->TextColor;
  } else {
    da.TextColor = TAnnotColor{0, 2};
  }
  da.FontName = "ZaDb";
  const std::int32_t mark = field.GetCheckChar();
  const bool radio = mark == 'l' && field.IsRadioButton();
  const double inset = FieldBandInset(field.Border.Style, field.Border.Width);
  const std::string onName = field.OnStateName.empty() ? std::string("Yes") : field.OnStateName;
  for (const bool down : {false, true}) {
    const std::int32_t kind = down ? CPDFAPDict::kDown : CPDFAPDict::kNormal;
    const TFieldFrame frame = FieldFrame(field, W, H, down);
    const std::string off = radio ? RadioFrameOperators(frame, W / 2, H / 2, std::min(W, H) / 2)
                                  : FieldFrameOperators(frame);
    CPDFTemplate* on = BeginFieldTemplate(field, W, H);
    WriteFieldOperators(off + "/Tx BMC\n");
    SelectFieldFont(da, 10);
    ApplyFieldFontSize(ComputeFieldFontSize(field, da, inset, W, H, nullptr, false, mark));
    DrawCheckSymbol(field, da, W, H, mark);
    WriteFieldOperators("EMC\n");
    EndFieldTemplate();
    CPDFTemplate* offTpl = BeginFieldTemplate(field, W, H);
    WriteFieldOperators(off);
    EndFieldTemplate();
    CPDFAPDict& ap = field.GetAP();
    ap.SetStateAppearance(on, kind, onName);
    ap.SetStateAppearance(offTpl, kind, "Off");
  }
}

// ---------------------------------------------------------------- push buttons

void CPDF::BuildButtonAppearance(CPDFButton& field, double W, double H) {
  const std::u16string caption = field.MK ? FieldTextUnits(field.MK->Caption) : std::u16string();
  CPDFTemplate* normal = BeginFieldTemplate(field, W, H);
  WriteFieldOperators(FieldFrameOperators(FieldFrame(field, W, H, false)));
  if (field.MK && field.MK->Icons[CPDFAPDict::kNormal]) DrawButtonIcon(field, *field.MK->Icons[CPDFAPDict::kNormal], W, H);
  DrawFieldText(field, caption, 0, 0, 0, W, H, false, false);
  EndFieldTemplate();
  field.GetAP().SetAppearance(normal, CPDFAPDict::kNormal);
  // Pressed and rollover images keep their states when the button is drawn again.
  bool pressedImage = false;
  for (const std::int32_t state : {CPDFAPDict::kDown, CPDFAPDict::kRollover}) {
    if (!field.MK || !field.MK->Icons[state]) continue;
    BuildButtonImageState(field, *field.MK->Icons[state], state, W, H);
    pressedImage = pressedImage || state == CPDFAPDict::kDown;
  }
  if (pressedImage) return;
  if (field.HighlightMode != hmOutline && field.HighlightMode != hmPush && field.HighlightMode != hmPushUpd) return;
  // Pressed: sunk in, the caption moved down and right by one point.
  CPDFTemplate* down = BeginFieldTemplate(field, W, H);
  TFieldFrame frame = FieldFrame(field, W, H, true);
  if (frame.Style == bsSolid) frame.Style = bsInset;
  WriteFieldOperators(FieldFrameOperators(frame));
  DrawFieldText(field, caption, 0, 1, -1, W, H, false, false);
  EndFieldTemplate();
  field.GetAP().SetAppearance(down, CPDFAPDict::kDown);
}

} // namespace Tarvoni
