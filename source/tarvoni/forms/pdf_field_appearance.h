#pragma once
// What a field tells viewers about its look when they build its appearance
// themselves: the default-appearance string (/DA) and the appearance
// characteristics (/MK).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/drv_string.h"
#include "tarvoni/annotations/pdf_base_annot.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class CPDFTemplate;
class IObjectWriter;

// Font, size, colour and text-state values of /DA. The font is one of the
// form's default resources, named as in /DR.
struct CPDFDefaultAppearance {
  std::string FontName = "Helv";  // without "/"
  float FontSize = 0;             // 0: the viewer fits the text
  TAnnotColor TextColor{0, 0};
  float CharSpacing = 0;
  float WordSpacing = 0;
  float TextScaling = 100;

  // The operators of the string, as viewers read them.
  std::string Text() const;
  // Takes the font, size, colour and spacing operators of a default-appearance
  // string (as found in files); operators it does not know are ignored.
  void Parse(const char* text, std::size_t length);
  // "/DA(...)", encrypted for the object when the document is.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const;
};

// The appearance characteristics of a widget.
class CPDFMKDict {
 public:
  TAnnotColor BorderColor;  // /BC; none: no border is drawn
  TAnnotColor BackColor;    // /BG; none: transparent
  DOCDRV::CString Caption;  // /CA, the normal caption (a check box's mark character)
  DOCDRV::CString RolloverCaption;  // /RC
  DOCDRV::CString DownCaption;      // /AC
  std::int32_t Rotation = 0;        // /R, a multiple of 90
  std::int32_t CaptionPosition = 0;  // /TP
  // Push-button icons by appearance state: /I (normal), /IX (down), /RI
  // (rollover); templates the document owns.
  CPDFTemplate* Icons[3] = {nullptr, nullptr, nullptr};

  // Numbers and writes the icon templates with the field.
  std::int32_t NumberIcons(std::int32_t next, bool mark, bool numberPass);
  void WriteIcons(IObjectWriter& pdf, DOCDRV::CStream& out);

  // "/MK<<...>>"; a borderless field leaves out its border colour.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, float borderWidth);
};

} // namespace Tarvoni
