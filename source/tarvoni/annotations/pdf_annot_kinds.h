#pragma once
// The annotation kinds the engine creates, each with its own dictionary
// entries and its own appearance.

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "tarvoni/annotations/pdf_markup_annot.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace Tarvoni {

class IAction;
class IDestination;
class IPDFFileSpec;

// Kinds whose colour is the fill of their icon or mark.
class CPDFFillColorAnnot : public CPDFMarkupAnnot {
 public:
  using CPDFMarkupAnnot::CPDFMarkupAnnot;
  bool HasStrokeColor() const override { return false; }
  bool IsBorderInvisible() const override { return true; }
  TAnnotColor* FillColor() override { return &Color; }
};

// Kinds with an interior colour (/IC) beside the stroke colour (/C).
class CPDFInteriorAnnot : public CPDFMarkupAnnot {
 public:
  using CPDFMarkupAnnot::CPDFMarkupAnnot;
  TAnnotColor IC;
  TAnnotColor* FillColor() override { return &IC; }
  bool HasBorderStyle() const override { return true; }
};

class CPDFTextAnnot final : public CPDFFillColorAnnot {
 public:
  CPDFTextAnnot(std::int32_t handle, CPDFTemplate* page);
  std::int32_t Icon = aiNote;
  std::string IconName;  // custom icon (Icon 7), without "/"
  bool Open = false;
  DOCDRV::CString State;
  DOCDRV::CString StateModel;

  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Text"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFFreeTextAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFFreeTextAnnot(std::int32_t handle, CPDFTemplate* page);
  TBorderEffectRecord BE;
  std::vector<float> CL;  // callout line
  // Font, size, spacing and text colour (black in gray unless set); the
  // font of the frame and of the contents.
  CPDFDefaultAppearance DA;
  DOCDRV::CString DS;
  std::string LE;
  std::vector<float> RD;  // empty or four values
  std::int32_t Q = 0;

  bool HasBorderStyle() const override { return true; }
  bool IsBorderInvisible() const override { return Border.Width <= 0; }
  TAnnotColor* FillColor() override { return &Color; }
  // A cloudy border widens the rectangle by the room its arcs take (/RD).
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;
  bool AppearanceLabel(TAppearanceLabel& label) const override;
  CPDFDefaultAppearance* RemappableDA() override { return (GetFlags() & kRemapFont) ? &DA : nullptr; }
  const CPDFDefaultAppearance* WrittenDA() const override { return &DA; }
  // The font size the contents are set in: the /DA size, or for size 0
  // 0.8 of the height, at most 24.
  double ContentFontSize() const;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/FreeText"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFLineAnnot final : public CPDFInteriorAnnot {
 public:
  CPDFLineAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFInteriorAnnot(atLine, handle, page) {}
  bool Cap = false;
  std::vector<float> CO;  // empty or two values
  std::string CP;         // caption position name, without "/"
  float L[4] = {0, 0, 0, 0};
  std::int32_t LEStart = leNone, LEEnd = leNone;
  float LL = 0, LLE = 0, LLO = 0;
  // The caption's font and size, made on first use; without a font object
  // the caption is set in Helvetica.
  std::unique_ptr<CPDFDefaultAppearance> DA;
  CPDFDefaultAppearance& GetDA();
  const CPDFDefaultAppearance* WrittenDA() const override { return DA.get(); }
  // Stores the styles of both ends as given (the writer and the appearance
  // know what they name) and asks for a new appearance when they change.
  // A line with an ending is an arrow (/IT /LineArrow) unless it has an
  // intent already; a line without endings is no longer one.
  void SetLineEndStyle(std::int32_t start, std::int32_t end);
  double CaptionSize() const { return DA && DA->FontSize > 0 ? DA->FontSize : 9.0; }

  // The caption box in the frame of the line: x along it from the start
  // point, y across it; false when no caption is shown.
  bool CaptionBox(float* box) const;
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;
  bool AppearanceLabel(TAppearanceLabel& label) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Line"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;

 private:
  // The line's paths and endings; drawn for the bounding box, circle
  // endings are the squares around them.
  void DrawLine(DOCDRV::CStream& out, bool forBounds) const;
};

// Square and circle.
class CPDFCircleAnnot final : public CPDFInteriorAnnot {
 public:
  using CPDFInteriorAnnot::CPDFInteriorAnnot;
  TBorderEffectRecord BE;
  std::vector<float> RD;

  // A cloudy border widens the rectangle by the room its arcs take (/RD).
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return Type == atCircle ? "/Subtype/Circle" : "/Subtype/Square"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// Polygon and polyline.
class CPDFPolygonAnnot final : public CPDFInteriorAnnot {
 public:
  using CPDFInteriorAnnot::CPDFInteriorAnnot;
  TBorderEffectRecord BE;
  std::int32_t LEStart = leNone, LEEnd = leNone;
  std::vector<float> Vertices;

  // Stores the styles of both ends as given and asks for a new appearance
  // when they change.
  void SetLineEndStyle(std::int32_t start, std::int32_t end);

  // A cloudy polygon's vertices end with one copy of the first point, and
  // the rectangle becomes the box of what the appearance draws.
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return Type == atPolygon ? "/Subtype/Polygon" : "/Subtype/PolyLine"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;

 private:
  // The outline and a polyline's endings; drawn for the bounding box,
  // circle endings are the squares around them.
  void DrawOutline(DOCDRV::CStream& out, bool forBounds) const;
};

class CPDFInkAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFInkAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFMarkupAnnot(atInk, handle, page) {}
  std::vector<std::vector<float>> InkList;

  bool HasBorderStyle() const override { return true; }

  // The rectangle becomes the box of the smoothed strokes.
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Ink"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFStampAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFStampAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFMarkupAnnot(atStamp, handle, page) {}
  std::int32_t StampName = rsDraft;
  std::string IconName;  // custom stamp, without "/"
  std::int32_t Language = 0;  // of the stamp's word: 1 German, 2 French, else English

  bool IsBorderInvisible() const override { return Color.IsNone(); }
  // The rectangle takes the stamp's proportions: its height follows its width.
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;
  bool AppearanceLabel(TAppearanceLabel& label) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Stamp"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// Highlight, squiggly, strike-out and underline.
class CPDFHighlightAnnot final : public CPDFFillColorAnnot {
 public:
  using CPDFFillColorAnnot::CPDFFillColorAnnot;
  std::vector<float> QuadPoints;

  // The rectangle becomes the box of what the appearance draws.
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override;
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFCaretAnnot final : public CPDFFillColorAnnot {
 public:
  CPDFCaretAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFFillColorAnnot(atCaret, handle, page) {}
  std::vector<float> RD;
  bool Sy = false;

  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Caret"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFFileAttachAnnot final : public CPDFFillColorAnnot {
 public:
  CPDFFileAttachAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFFillColorAnnot(atFileAttach, handle, page) {}
  IPDFFileSpec* FS = nullptr;  // owned by the document
  std::int32_t Icon = faiPushPin;
  std::string IconName;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // The rectangle takes the icon's size.
  void PrepareAppearance() override;
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/FileAttachment"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// Links to pages, named destinations, web addresses and files.
class CPDFLinkAnnot final : public CPDFBaseAnnot {
 public:
  using CPDFBaseAnnot::CPDFBaseAnnot;
  CPDFActionChain Action;         // the actions are owned by the document
  IDestination* Dest = nullptr;   // owned by the document
  CPDFActionList AA;              // the other mouse, focus and page events
  CPDFActionChain PA;             // /PA: the URI action the link was made from
  std::int32_t HighlightMode = -1;
  std::vector<float> QuadPoints;

  bool HasBorderStyle() const override { return true; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Building the appearance after a change makes the rectangle the box of
  // the quadrilaterals' points. A link gets no stream of its own: viewers
  // draw its border from the border style.
  void PrepareAppearance() override {
    if (IsChanged()) FitRectToQuadPoints(false);
  }

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Link"; }
  // The written rectangle covers the quadrilaterals' stroked border.
  void PrepareWrite() override { FitRectToQuadPoints(true); }

 private:
  // With whole quadrilaterals the rectangle becomes the box of their points
  // or, stroked, of their outlines stroked with the border width (at least
  // 0.1). False without a whole quadrilateral: the rectangle stays.
  bool FitRectToQuadPoints(bool stroked);

 public:
  // The box of the whole quadrilaterals (x1 y1 x2 y2): of their points or,
  // stroked, of their stroked outlines. False without one.
  bool QuadBox(bool stroked, float out[4]) const;

 private:
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

class CPDFPopUpAnnot final : public CPDFBaseAnnot {
 public:
  CPDFPopUpAnnot(std::int32_t handle, CPDFTemplate* page, CPDFBaseAnnot* parent)
      : CPDFBaseAnnot(atPopUp, handle, page), Parent(parent) {}
  bool Open = false;
  CPDFBaseAnnot* Parent;

  bool IsBorderInvisible() const override { return Color.IsNone(); }

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Popup"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// "/Name/..." of text annotation icons; null for a custom icon.
const char* TextIconName(std::int32_t icon) noexcept;
// The name of a built-in stamp, null for rsUserDefined and unknown values.
const char* BuiltInStampName(std::int32_t stamp) noexcept;

} // namespace Tarvoni
