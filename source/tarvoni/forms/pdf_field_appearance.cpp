// The default-appearance string and the appearance characteristics of fields.
#include "tarvoni/forms/pdf_field_appearance.h"

#include <cstdio>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/forms/pdf_field_frame.h"

namespace Tarvoni {


std::string CPDFDefaultAppearance::Text() const {
  std::string text = "/" + FontName + " " + ContentNumber(FontSize) + " Tf";
  if (TextColor.Value != kAnnotNoColor) text += " " + ColorOperator(TextColor, false);
  if (CharSpacing != 0) text += " " + ContentNumber(CharSpacing) + " Tc";
  if (WordSpacing != 0) text += " " + ContentNumber(WordSpacing) + " Tw";
  if (TextScaling != 100) text += " " + ContentNumber(TextScaling) + " Tz";
  return text;
}

void CPDFDefaultAppearance::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  const std::string text = Text();
  pdf.WriteLiteralKey(out, "/DA", text.data(), static_cast<std::uint32_t>(text.size()), number);
}

void CPDFMKDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, float borderWidth) {
  Put(out, "/MK<<");
  if (BorderColor.Value != kAnnotNoColor && borderWidth > 0) WriteAnnotColor(out, "/BC", BorderColor);
  if (BackColor.Value != kAnnotNoColor) WriteAnnotColor(out, "/BG", BackColor);
  if (!Caption.IsEmpty()) pdf.WriteStringKey(out, "/CA", Caption, number);
  if (!DownCaption.IsEmpty()) pdf.WriteStringKey(out, "/AC", DownCaption, number);
  if (!RolloverCaption.IsEmpty()) pdf.WriteStringKey(out, "/RC", RolloverCaption, number);
  if (Rotation != 0) PutF(out, "/R %d", Rotation);
  if (CaptionPosition != 0) PutF(out, "/TP %d", CaptionPosition);
  Put(out, ">>");
}

} // namespace Tarvoni
