// The default-appearance string and the appearance characteristics of fields.
#include "tarvoni/forms/pdf_field_appearance.h"

#include <cstdio>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// A number as PDF content writes it: no exponent, no trailing zeros.
std::string Number(double value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.4f", value);
  std::string text(buf);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// The fill-colour operator of a packed colour: RGB r | g << 8 | b << 16,
// CMYK c << 24 | m << 16 | y << 8 | k, gray the low byte.
std::string FillColorOperator(const TAnnotColor& color) {
  const std::uint32_t v = color.Value;
  auto c = [v](int shift) { return Number(static_cast<double>((v >> shift) & 0xFF) / 255.0); };
  if (color.Space == 0) return c(0) + " " + c(8) + " " + c(16) + " rg";
  if (color.Space == 1) return c(24) + " " + c(16) + " " + c(8) + " " + c(0) + " k";
  return c(0) + " g";
}
} // namespace

std::string CPDFDefaultAppearance::Text() const {
  std::string text = "/" + FontName + " " + Number(FontSize) + " Tf";
  if (TextColor.Value != kAnnotNoColor) text += " " + FillColorOperator(TextColor);
  if (CharSpacing != 0) text += " " + Number(CharSpacing) + " Tc";
  if (WordSpacing != 0) text += " " + Number(WordSpacing) + " Tw";
  if (TextScaling != 100) text += " " + Number(TextScaling) + " Tz";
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
