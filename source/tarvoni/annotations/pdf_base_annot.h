#pragma once
// The common base of every annotation: rectangle, flags, border, colour,
// texts, page, the appearance dictionary and the visibility rules. The
// document owns every annotation through its annotation list; pages hold
// references in their annotation arrays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/document/pdf_associated_files.h"
#include "tarvoni/document/pdf_template.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
struct CPDFDefaultAppearance;

// Border of an annotation (/BS or /Border). A dash array decides the output
// whatever the style.
struct CPDFBorder {
  std::int32_t Style = bsSolid;
  std::string StyleName;  // style 5: a name outside the five known ones, without "/"
  float Width = 1.0f;
  std::vector<float> Dash;

  // The /BS form (useBS) or the /Border form.
  void Write(DOCDRV::CStream& out, bool useBS) const;
};

// A colour of an annotation: packed value and model (0 RGB, 1 CMYK, other gray).
struct TAnnotColor {
  std::uint32_t Value = kAnnotNoColor;
  std::int32_t Space = 0;
  bool IsNone() const noexcept { return Value == kAnnotNoColor && Space == 0; }
};

// "%s[...]" with the colour components of the packed value.
void WriteAnnotColor(DOCDRV::CStream& out, const char* key, const TAnnotColor& color);

// Normal, down and rollover appearances, each a list of (state name,
// template). Templates belong to the document.
class CPDFAPDict {
 public:
  struct TEntry {
    std::string State;  // without "/", empty for an appearance without states
    CPDFTemplate* Stream = nullptr;
  };
  enum TKind : std::int32_t { kNormal = 0, kDown = 1, kRollover = 2 };

  // Replaces the first entry of the kind's list or appends one.
  void SetAppearance(CPDFTemplate* stream, std::int32_t kind);
  // Adds or replaces the entry of a named state.
  void SetStateAppearance(CPDFTemplate* stream, std::int32_t kind, const std::string& state);
  // The entry for a state (empty: the first), looked up as viewers do; null when none.
  CPDFTemplate* Find(std::int32_t kind, const std::string& state) const;
  // The entry of this kind alone for a state (empty: the first): no other
  // kind stands in for it. A kind given as one stream without states
  // serves every state; null when the kind has no entry for the state (and
  // for kinds other than normal, down and rollover).
  CPDFTemplate* FindOfKind(std::int32_t kind, const std::string& state) const;
  bool IsEmpty() const noexcept { return m_Normal.empty() && !m_HasDown && !m_HasRollover; }
  // Drops the down and rollover appearances; with oneState also every
  // normal appearance but the one of the state (the first when the state
  // names none). Archive formats know the normal appearance only.
  void KeepNormalOnly(bool oneState, const std::string& state);
  // A single normal appearance becomes the normal appearance itself
  // rather than the one entry of a state dictionary.
  void DropNormalState();
  // Every appearance stream: the normal states, then the down and the
  // rollover appearances, in order.
  std::vector<CPDFTemplate*> Streams() const;

  void Write(DOCDRV::CStream& out) const;
  void WriteStreams(IObjectWriter& pdf, DOCDRV::CStream& out) const;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) const;

  // The engine built these appearances (they were neither taken over from
  // a file nor given by the caller).
  bool BuiltByEngine = false;

 private:
  std::vector<TEntry>& List(std::int32_t kind);
  static void WriteList(DOCDRV::CStream& out, const char* key, const std::vector<TEntry>& list);

  std::vector<TEntry> m_Normal, m_Down, m_Rollover;
  bool m_HasDown = false, m_HasRollover = false;
};

// Content of an appearance stream in the coordinates of the page: the
// stream's bounding box is the annotation rectangle.
struct TAppearanceBox {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Text an appearance shows inside an area of its stream, drawn by the
// document with a standard font.
struct TAppearanceLabel {
  const DOCDRV::CString* Text = nullptr;  // or, when null, Plain
  std::string Plain;
  // The font and text state to set the text in; null: Helvetica.
  const CPDFDefaultAppearance* DA = nullptr;
  // Formatted text: the lines break at word boundaries inside the area's width.
  bool Wrap = false;
  float Size = 10;  // 0: as large as the area allows
  bool Bold = false;
  TAnnotColor Color{0, 2};
  TAppearanceBox Area;
  std::int32_t Align = 0;  // 0 left, 1 centre, 2 right
  bool Middle = false;     // centred vertically, else from the top
  // Placed text: the first baseline starts at Origin and runs along
  // (Cos, Sin); further lines follow LineStep below it. Area is then unused
  // but for its width, in which every line is aligned.
  bool Placed = false;
  double OriginX = 0, OriginY = 0, Cos = 1, Sin = 0, LineStep = 0;
};

class CPDFBaseAnnot : public DOCDRV::CBaseObject {
 public:
  // Bit 0 of the object flags: the appearance must be built again.
  static constexpr std::uint32_t kChanged = 0x1;
  // Object flag 4: the font of the default appearance is no 8-bit form
  // font (a Unicode, CJK or other code page font, whose program is written
  // as a subset of what the document drew). Once the appearance is built,
  // /DA names the font's Unicode counterpart instead, which viewers can set
  // any character in when they set the text again.
  static constexpr std::uint32_t kRemapFont = 0x4;

  CPDFBaseAnnot(std::int32_t type, std::int32_t handle, CPDFTemplate* page);
  ~CPDFBaseAnnot() override;

  // --- common fields
  float Rect[4] = {0, 0, 0, 0};  // x1 y1 x2 y2 as set
  CPDFBorder Border;
  TAnnotColor Color;
  DOCDRV::CString Contents;
  std::int32_t Flags = 0;
  DOCDRV::CString ModDate;
  DOCDRV::CString Name;
  DOCDRV::CBaseObject* OC = nullptr;  // optional content of the document
  CPDFAssociatedFiles AssociatedFiles;  // /AF
  CPDFTemplate* Page = nullptr;
  std::int32_t Index = 0;
  std::int32_t StructParent = -1;
  const std::int32_t Type;
  std::int32_t Handle;
  std::int32_t Rotate = 0;
  // Whether Rect was last turned (SetFieldOrientation) in top-down page
  // coordinates: it says which corner the turn kept, to turn it back.
  bool TurnedTopDown = false;
  std::string AS;  // appearance state, without "/"

  // --- life
  // The creators' defaults: changed, flags, border width and dash pattern.
  void InitPageAndBorder(CPDFTemplate* page, std::int32_t flags, float borderWidth,
                         const std::vector<float>& dash);
  bool IsChanged() const noexcept { return (GetFlags() & kChanged) != 0; }
  void SetChanged() { SetFlags(kChanged); }
  void ClearChanged() { ClearFlags(kChanged); }

  // --- kind
  virtual bool IsMarkup() const { return false; }
  virtual bool IsFormField() const { return false; }
  // /BS rather than /Border: the kinds whose dictionaries define /BS.
  virtual bool HasBorderStyle() const { return false; }
  virtual bool HasStrokeColor() const { return true; }
  virtual bool IsBorderInvisible() const { return Color.IsNone() && Border.Width > 0; }
  // The interior or background colour, or null for kinds without one.
  virtual TAnnotColor* FillColor() { return nullptr; }
  virtual float Opacity() const { return 1.0f; }

  // --- appearance
  CPDFAPDict* AP() const noexcept { return m_AP.get(); }
  CPDFAPDict& GetAP();
  // No appearance to draw: none at all, or the empty set an annotation
  // taken over from a file without /AP carries (so that it is written
  // without one, as it came).
  bool LacksAppearance() const noexcept { return !m_AP || m_AP->IsEmpty(); }
  // Frees the appearance dictionary so that a new one is built.
  void DropAppearance() noexcept { m_AP.reset(); }
  // The normal appearance for the current state, or null.
  CPDFTemplate* NormalAppearance() const;
  // The state /AS names when the annotation is written (buttons derive it
  // from their check state).
  virtual std::string AppearanceState() const { return AS; }
  // Runs before an appearance is built: a kind whose drawing outgrows its
  // rectangle widens it here.
  virtual void PrepareAppearance() {}
  // True when the kind builds its own appearance; `box` receives the
  // stream's bounding box.
  virtual bool AppearanceBox(TAppearanceBox& box) const;
  // Writes the appearance content in page coordinates.
  virtual void DrawAppearanceContent(DOCDRV::CStream& out) const;
  // The text the appearance shows, if any.
  virtual bool AppearanceLabel(TAppearanceLabel&) const { return false; }
  // The default appearance whose font is to be remapped (flag kRemapFont),
  // or null.
  virtual CPDFDefaultAppearance* RemappableDA() { return nullptr; }
  // The default appearance the dictionary writes (/DA), or null.
  virtual const CPDFDefaultAppearance* WrittenDA() const { return nullptr; }
  // The name (without "/") under which the normal appearance lists a
  // resource; the resource's own name when the appearance does not list it.
  std::string AppearanceResourceName(const DOCDRV::CBaseResource* resource) const;
  // The matrix that places a stream of this bounding box and matrix on Rect.
  void ComputeAppearanceMatrix(const float* bbox, const double* matrix, double* out) const;
  // For an annotation that stays upright (afNoRotate) on a page turned by
  // pageRotation: turns the placement m (appearance to page space) back by
  // the page's turn about the upper left corner of Rect, so that it shows
  // upright at that corner, as viewers show it. Other annotations and
  // unturned pages leave m as it is.
  void KeepUpright(std::int32_t pageRotation, double* m) const;

  // --- visibility (mode 2: printing)
  bool IsHidden(std::int32_t mode) const;

  // "/Subtype/..." without its key: the subtype name.
  const char* SubtypeName() const { return SubtypeKeys() + 9; }

  // --- writing
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Form fields write their own merged field and widget dictionary.
  virtual void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 protected:
  // "/Subtype/..." exactly as written.
  virtual const char* SubtypeKeys() const = 0;
  // Hook run before the dictionary is begun (a link's rectangle from its quad points).
  virtual void PrepareWrite() {}
  virtual void WriteMarkupKeys(IObjectWriter&, DOCDRV::CStream&, std::int32_t) {}
  virtual void WriteOwnKeys(IObjectWriter&, DOCDRV::CStream&, std::int32_t) {}
  virtual void WriteMarkupObjects(IObjectWriter&, DOCDRV::CStream&) {}
  virtual void WriteOwnObjects(IObjectWriter&, DOCDRV::CStream&) {}
  virtual std::int32_t NumberOwnObjects(std::int32_t next, bool, bool) { return next; }

 private:
  void WriteCommonKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  std::unique_ptr<CPDFAPDict> m_AP;
};

// "%s[%f ...]" with the values, nothing for an empty array.
void WriteFloatArrayKey(DOCDRV::CStream& out, const char* key, const std::vector<float>& values);

} // namespace Tarvoni
