// The default-appearance string and the appearance characteristics of fields.
#include "tarvoni/forms/pdf_field_appearance.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_field_frame.h"

namespace Tarvoni {


std::string CPDFDefaultAppearance::Text() const {
  if (!Font && FontName.empty()) {
    // No font: the colour and spacing alone; nothing for plain black.
    if (TextColor.Value == kAnnotNoColor || (TextColor.Value == 0 && TextColor.Space != 1)) return std::string();
    std::string text = ColorOperator(TextColor, false);
    if (CharSpacing != 0) text += " " + ContentNumber(CharSpacing) + " Tc";
    if (WordSpacing != 0) text += " " + ContentNumber(WordSpacing) + " Tw";
    if (TextScaling != 100) text += " " + ContentNumber(TextScaling) + " Tz";
    return text;
  }
  std::string text = "/" + FontName + " " + ContentNumber(FontSize) + " Tf";
  if (TextColor.Value != kAnnotNoColor) text += " " + ColorOperator(TextColor, false);
  if (CharSpacing != 0) text += " " + ContentNumber(CharSpacing) + " Tc";
  if (WordSpacing != 0) text += " " + ContentNumber(WordSpacing) + " Tw";
  if (TextScaling != 100) text += " " + ContentNumber(TextScaling) + " Tz";
  return text;
}

void CPDFDefaultAppearance::Parse(const char* text, std::size_t length) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < length;) {
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    std::size_t j = i;
    while (j < length && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n') ++j;
    if (j > i) tokens.emplace_back(text + i, j - i);
    i = j;
  }
  auto number = [](const std::string& t) { return static_cast<float>(std::strtod(t.c_str(), nullptr)); };
  auto byte = [](float v) -> std::uint32_t { return v <= 0 ? 0u : v >= 1 ? 255u : static_cast<std::uint32_t>(v * 255 + 0.5f); };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& op = tokens[i];
    if (op == "Tf" && i >= 2 && tokens[i - 2].size() > 1 && tokens[i - 2][0] == '/') {
      FontName = tokens[i - 2].substr(1);
      const float size = number(tokens[i - 1]);
      FontSize = size > 0 && size < 10000 ? size : 0;
    } else if (op == "g" && i >= 1) {
      TextColor = TAnnotColor{byte(number(tokens[i - 1])), 2};
    } else if (op == "rg" && i >= 3) {
      TextColor = TAnnotColor{byte(number(tokens[i - 3])) | byte(number(tokens[i - 2])) << 8 |
                                  byte(number(tokens[i - 1])) << 16,
                              0};
    } else if (op == "k" && i >= 4) {
      TextColor = TAnnotColor{byte(number(tokens[i - 4])) << 24 | byte(number(tokens[i - 3])) << 16 |
                                  byte(number(tokens[i - 2])) << 8 | byte(number(tokens[i - 1])),
                              1};
    } else if (op == "Tc" && i >= 1) {
      CharSpacing = number(tokens[i - 1]);
    } else if (op == "Tw" && i >= 1) {
      WordSpacing = number(tokens[i - 1]);
    } else if (op == "Tz" && i >= 1) {
      const float scaling = number(tokens[i - 1]);
      if (scaling > 0 && scaling < 10000) TextScaling = scaling;
    }
  }
}

const char* StandardFontOfResource(const std::string& resourceName) {
  // The abbreviations viewers give the standard fonts in /DR.
  static const struct {
    const char* Resource;
    const char* Font;
  } kAbbreviations[] = {
      {"HeBo", "Helvetica-Bold"},   {"HeOb", "Helvetica-Oblique"},   {"HeBO", "Helvetica-BoldOblique"},
      {"TiRo", "Times-Roman"},      {"TiBo", "Times-Bold"},          {"TiIt", "Times-Italic"},
      {"TiBI", "Times-BoldItalic"}, {"Cour", "Courier"},             {"CoBo", "Courier-Bold"},
      {"CoOb", "Courier-Oblique"},  {"CoBO", "Courier-BoldOblique"}, {"Symb", "Symbol"},
      {"Helv", "Helvetica"},
  };
  for (const auto& a : kAbbreviations)
    if (resourceName == a.Resource) return a.Font;
  return resourceName.c_str();
}

void CPDFDefaultAppearance::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  const std::string text = Text();
  if (text.empty()) return;
  pdf.WriteLiteralKey(out, "/DA", text.data(), static_cast<std::uint32_t>(text.size()), number);
}

void CPDFIconFitDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  Put(out, "/IF<<");
  if (A.size() == 2) PutF(out, "/A[%f %f]", static_cast<double>(A[0]), static_cast<double>(A[1]));
  if (FB || FBGiven) PutText(out, FB ? "/FB true" : "/FB false");
  if (!Proportional || ScaleGiven) PutText(out, Proportional ? "/S/P" : "/S/A");
  static const char* const kScaleWhen[4] = {"/SW/A", "/SW/B", "/SW/S", "/SW/N"};
  if (ScaleWhen >= 0 && ScaleWhen < 4 && (ScaleWhen > 0 || ScaleWhenGiven)) PutText(out, kScaleWhen[ScaleWhen]);
  pdf.WriteExtraKeys(this, out, number);
  Put(out, ">>");
}

void CPDFMKDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, float borderWidth) {
  Put(out, "/MK<<");
  auto color = [&out](const char* key, const TAnnotColor& value, bool given) {
    if (value.Value != kAnnotNoColor) WriteAnnotColor(out, key, value);
    else if (given) PutF(out, "%s[]", key);
  };
  if (borderWidth > 0 || BorderColorGiven) color("/BC", BorderColor, BorderColorGiven);
  color("/BG", BackColor, BackColorGiven);
  auto caption = [&](const char* key, DOCDRV::CString& text, bool given) {
    if (!text.IsEmpty() || given) pdf.WriteStringKey(out, key, text, number);
  };
  caption("/CA", Caption, CaptionGiven);
  caption("/AC", DownCaption, DownCaptionGiven);
  caption("/RC", RolloverCaption, RolloverCaptionGiven);
  static const char* const kIconKeys[3] = {"/I %R", "/IX %R", "/RI %R"};
  for (int i = 0; i < 3; ++i)
    if (Icons[i] && Icons[i]->GetObjNum() > 0) PutF(out, kIconKeys[i], Icons[i]->GetObjNum(), 0);
  if (IF) IF->Write(pdf, out, number);
  if (Rotation != 0 || RotationGiven) PutF(out, "/R %d", Rotation);
  if (CaptionPosition != 0 || CaptionPositionGiven) PutF(out, "/TP %d", CaptionPosition);
  pdf.WriteExtraKeys(this, out, number);
  Put(out, ">>");
}

std::int32_t CPDFMKDict::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  for (CPDFTemplate* icon : Icons) {
    if (!icon) continue;
    icon->SetUsed();
    next = icon->AssignObjNumbers(next, mark, numberPass);
  }
  if (IF) next = IF->NumberExtraKeys(next, mark, numberPass);
  return NumberExtraKeys(next, mark, numberPass);
}

void CPDFMKDict::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (CPDFTemplate* icon : Icons)
    if (icon) icon->WriteFormXObject(pdf, out);
  if (IF) pdf.WriteReferencedObjects(out, IF.get());
  pdf.WriteReferencedObjects(out, this);
}

} // namespace Tarvoni
