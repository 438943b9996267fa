// The default-appearance string and the appearance characteristics of fields.
#include "tarvoni/forms/pdf_field_appearance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_field_frame.h"

namespace Tarvoni {


namespace {

// The colour of a default appearance: black and white in RGB or CMYK are
// written with the gray operator, which every reader takes alike.
std::string DAColorOperator(const TAnnotColor& color) {
  if (color.Space == 0 && (color.Value == 0 || color.Value == 0xFFFFFF))
    return color.Value == 0 ? "0 g" : "1 g";
  if (color.Space == 1 && (color.Value == 0 || color.Value == 255)) return color.Value == 0 ? "1 g" : "0 g";
  return ColorOperator(color, false);
}

// Positive spacing, then scaling other than 100 (no spacing is the default,
// and negative spacing is left out).
std::string DASpacing(float charSpacing, float textScaling, float wordSpacing) {
  std::string text;
  if (charSpacing > 0) text += " " + ContentNumber(charSpacing) + " Tc";
  if (textScaling != 100) text += " " + ContentNumber(textScaling) + " Tz";
  if (wordSpacing > 0) text += " " + ContentNumber(wordSpacing) + " Tw";
  return text;
}

} // namespace

std::string CPDFDefaultAppearance::Text() const {
  if (!Font && FontName.empty()) {
    // No font: the colour and spacing alone; nothing for plain black.
    if (TextColor.Value == kAnnotNoColor || (TextColor.Value == 0 && TextColor.Space != 1)) return std::string();
    return DAColorOperator(TextColor) + DASpacing(CharSpacing, TextScaling, WordSpacing);
  }
  // The text state first, the colour last.
  std::string text = "/" + FontName + " " + ContentNumber(FontSize) + " Tf";
  text += DASpacing(CharSpacing, TextScaling, WordSpacing);
  if (TextColor.Value != kAnnotNoColor) text += " " + DAColorOperator(TextColor);
  return text;
}

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// A colour component: the operand times 255, truncated (kept within a byte).
std::uint32_t ComponentByte(float v) {
  if (!(v > 0)) return 0;
  return v >= 1 ? 255u : static_cast<std::uint32_t>(v * 255);
}

} // namespace

void CPDFDefaultAppearance::Parse(const char* text, std::size_t length) {
  // One pass from left to right with at most six operands; the operators
  // act on what they find on the stack.
  float ops[6];
  std::size_t n = 0;
  std::string name;  // the last font name, without the slash
  bool haveName = false;
  std::size_t i = 0;
  auto skipName = [&]() {
    while (i < length && !IsWhite(text[i]) && !IsDelimiter(text[i])) ++i;
  };
  while (i < length) {
    const char c = text[i];
    if (IsWhite(c)) {
      ++i;
    } else if (c == '%') {
      while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '(') {
      int depth = 0;
      for (; i < length; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) break;
      }
      ++i;
    } else if (c == '<' && i + 1 < length && text[i + 1] == '<') {
      int depth = 0;
      for (; i + 1 < length; ++i) {
        if (text[i] == '<' && text[i + 1] == '<') ++depth, ++i;
        else if (text[i] == '>' && text[i + 1] == '>' && --depth == 0) break;
      }
      i += 2;
      haveName = false;
    } else if (c == '<') {
      while (i < length && text[i] != '>') ++i;
      ++i;
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (n < 6) {
        std::size_t j = i + 1;
        while (j < length && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.')) ++j;
        // A run of digits too long for a float counts as 0 rather than as
        // an infinite size or spacing that no content could write.
        const float v = static_cast<float>(std::strtod(std::string(text + i, j - i).c_str(), nullptr));
        ops[n++] = std::isfinite(v) ? v : 0.0f;
        i = j;
      } else {
        // A seventh operand: the operator it belongs to is lost.
        ++i;
        n = 0;
      }
    } else if (c == '/') {
      const std::size_t start = ++i;
      skipName();
      name.assign(text + start, i - start);
      haveName = true;
    } else if (c == 'T') {
      if (i + 1 >= length) break;
      const char op = text[i + 1];
      if (n == 1) {
        if (op == 'c') CharSpacing = ops[0];
        else if (op == 'w') WordSpacing = ops[0];
        else if (op == 'z') TextScaling = ops[0];
        else if (op == 'f') {
          // Any size the string gives, negative (mirrored text) or large,
          // is the field's; 0 stays automatic.
          FontSize = ops[0];
          if (haveName && !name.empty()) FontName = name;
        }
      }
      i += 2;
      n = 0;
    } else if (c == 'g' && i + 1 < length && !IsWhite(text[i + 1]) && !IsDelimiter(text[i + 1])) {
      // gs and the like: a graphics state by name, not a colour.
      i += 2;
      n = 0;
      haveName = false;
    } else if (c == 'g' || c == 'k' || (c == 'r' && i + 1 < length && text[i + 1] == 'g')) {
      if (n == 1) TextColor = TAnnotColor{ComponentByte(ops[0]), 2};
      else if (n == 3)
        TextColor = TAnnotColor{ComponentByte(ops[0]) | ComponentByte(ops[1]) << 8 | ComponentByte(ops[2]) << 16, 0};
      else if (n == 4)
        TextColor = TAnnotColor{ComponentByte(ops[0]) << 24 | ComponentByte(ops[1]) << 16 |
                                    ComponentByte(ops[2]) << 8 | ComponentByte(ops[3]),
                                1};
      i += c == 'r' ? 2 : 1;
      n = 0;
    } else if (c == 'r' && i + 1 < length && text[i + 1] == 'e') {
      i += 2;
      n = 0;
    } else {
      ++i;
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

bool IsFormsOwnStandardFont(const std::string& resourceName, const char* baseFont, std::uint32_t length) {
  const std::int32_t own = resourceName == "Helv" ? 4 : resourceName == "ZaDb" ? 13 : -1;
  return own >= 0 && baseFont && StdFontIndexFromName(baseFont, length) == own;
}

void CPDFDefaultAppearance::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  const std::string text = Text();
  if (text.empty()) return;
  pdf.WriteLiteralKey(out, "/DA", text.data(), static_cast<std::uint32_t>(text.size()), number);
}

void CPDFIconFitDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  // The PDF defaults (fit inside the border, proportional, always) are
  // what readers assume without a key: only other values are written.
  Put(out, "/IF<<");
  pdf.WriteExtraKeys(this, out, number);
  if (A.size() == 2) PutF(out, "/A[%f %f]", static_cast<double>(A[0]), static_cast<double>(A[1]));
  if (FB) Put(out, "/FB true");
  if (!Proportional) Put(out, "/S/A");
  static const char* const kScaleWhen[4] = {nullptr, "/SW/B", "/SW/S", "/SW/N"};
  if (ScaleWhen > 0 && ScaleWhen < 4) PutText(out, kScaleWhen[ScaleWhen]);
  Put(out, ">>");
}

void CPDFMKDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, float borderWidth) {
  Put(out, "/MK<<");
  pdf.WriteExtraKeys(this, out, number);
  // A caption is written when set, even empty; colours only when they are
  // colours (none is what a missing key means), and the border colour only
  // for a border that is drawn.
  auto caption = [&](const char* key, DOCDRV::CString& text, bool given) {
    if (!text.IsEmpty() || given) pdf.WriteStringKey(out, key, text, number);
  };
  auto icon = [&out](const char* key, const CPDFTemplate* tpl) {
    if (tpl && tpl->GetObjNum() > 0) PutF(out, key, tpl->GetObjNum(), 0);
  };
  caption("/AC", DownCaption, DownCaptionGiven);
  if (borderWidth > 0 && !BorderColor.IsNone()) WriteAnnotColor(out, "/BC", BorderColor);
  if (!BackColor.IsNone()) WriteAnnotColor(out, "/BG", BackColor);
  caption("/CA", Caption, CaptionGiven);
  icon("/I %R", Icons[0]);
  if (IF) IF->Write(pdf, out, number);
  icon("/IX %R", Icons[1]);
  caption("/RC", RolloverCaption, RolloverCaptionGiven);
  icon("/RI %R", Icons[2]);
  if (Rotation != 0) PutF(out, "/R %d", Rotation);
  if (CaptionPosition != 0) PutF(out, "/TP %d", CaptionPosition);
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
