#pragma once
// What a field tells viewers about its look when they build its appearance
// themselves: the default-appearance string (/DA) and the appearance
// characteristics (/MK).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"
#include "tarvoni/annotations/pdf_base_annot.h"

namespace DOCDRV {
class CStream;
}
namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDFTemplate;
class IObjectWriter;

// Font, size, colour and text-state values of /DA. The font of a field is
// one of the form's default resources, named as in /DR; an annotation keeps
// the font object itself and names it as its appearance lists it.
struct CPDFDefaultAppearance {
  std::string FontName = "Helv";  // without "/"
  DRV_FONT::IFont* Font = nullptr;  // owned by the document; null: by name
  float FontSize = 0;             // 0: the viewer fits the text
  TAnnotColor TextColor{0, 2};  // black in gray until the string names a colour
  float CharSpacing = 0;
  float WordSpacing = 0;
  float TextScaling = 100;
  // The font was remapped to its Unicode counterpart after the appearance
  // was drawn: FontName is its name in the form's /DR, which an annotation
  // (whose appearance does not list it) names it by too.
  bool Remapped = false;

  // The operators of the string, as viewers read them.
  std::string Text() const;
  // Takes the font, size, colour and spacing operators of a default-appearance
  // string (as found in files); operators it does not know are ignored.
  void Parse(const char* text, std::size_t length);
  // "/DA(...)", encrypted for the object when the document is.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const;
};

// The standard font a resource name of /DR abbreviates ("Cour": Courier),
// or the name itself.
const char* StandardFontOfResource(const std::string& resourceName);

// Whether a font of the name given (without slash) under a resource name
// of /DR is the form's own standard font of that name, which /DR always
// lists: /Helv the standard Helvetica, /ZaDb ZapfDingbats. Any other font
// given under one of these names takes the name over.
bool IsFormsOwnStandardFont(const std::string& resourceName, const char* baseFont, std::uint32_t length);

// How a push button's icon fits its widget (/IF). The PDF defaults
// (proportional, always, inside the border) are never written; keys the
// engine has no member for are extra entries.
class CPDFIconFitDict final : public DOCDRV::CBaseObject {
 public:
  CPDFIconFitDict() noexcept : CBaseObject(DOCDRV::otIconFitDict) {}
  std::vector<float> A;       // empty, or the left and bottom alignment fractions
  bool FB = false;            // fit the bounds, ignoring the border width
  bool Proportional = true;   // false: anamorphic scaling (/S/A)
  std::int32_t ScaleWhen = 0;  // 0 always, 1 bigger, 2 smaller, 3 never

  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const;
};

// The appearance characteristics of a widget or a screen. Keys the engine
// has no member for are extra entries (an imported screen's).
class CPDFMKDict final : public DOCDRV::CBaseObject {
 public:
  CPDFMKDict() noexcept : CBaseObject(DOCDRV::otMKDict) {}
  std::unique_ptr<CPDFIconFitDict> IF;  // /IF; null: the defaults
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
  // Captions the file gave, empty ones included: a caption that is set is
  // written.
  bool CaptionGiven = false, RolloverCaptionGiven = false, DownCaptionGiven = false;

  // Numbers and writes the icon templates and what the extra entries refer
  // to with the field.
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

  // "/MK<<...>>"; a borderless field leaves out its border colour.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, float borderWidth);
};

} // namespace Tarvoni
