#pragma once
// Rich-media annotations: embedded media (a Flash movie in the form the
// engine makes) named as assets, with configurations, instances,
// parameters and the settings that say when and how the content plays.
// Configurations and instances belong to the document's object list; the
// asset file specifications to its file-specification list.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_string.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_string_value.h"

namespace Tarvoni {

class CPDF3DView;
class CPDFNameTree;
class IAction;
class IPDFFileSpec;

// "/Width<<...>>" or "/Height<<...>>" of a window: the size it opens with
// and the bounds a user may resize it to. Every value is written; keys the
// engine has no member for are the size's extra entries.
class TRichMediaSize final : public DOCDRV::CBaseObject {
 public:
  TRichMediaSize(float defaultSize, float maxSize, float minSize) noexcept
      : CBaseObject(DOCDRV::otUnknownObj), Default(defaultSize), Max(maxSize), Min(minSize) {}
  // What a reader assumes where a file leaves a value out.
  static std::unique_ptr<TRichMediaSize> WidthDefaults() { return std::make_unique<TRichMediaSize>(288, 576, 72); }
  static std::unique_ptr<TRichMediaSize> HeightDefaults() { return std::make_unique<TRichMediaSize>(216, 432, 72); }
  float Default, Max, Min;
  void WriteKey(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out, std::int32_t owner);
};

// "/Position<<...>>" of a window: its alignment and offsets in the viewer.
class TRichMediaPosition final : public DOCDRV::CBaseObject {
 public:
  TRichMediaPosition() noexcept : CBaseObject(DOCDRV::otUnknownObj) {}
  std::string HAlign;  // without "/"; empty: none
  float HOffset = 18.0f;
  std::string VAlign;
  float VOffset = 18.0f;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

// "/Window<<...>>" of a presentation or of a 3D activation.
class CPDFRichMediaWindow : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaWindow() noexcept : CBaseObject(DOCDRV::otRichMediaWindow) {}
  std::unique_ptr<TRichMediaSize> Height;
  std::unique_ptr<TRichMediaPosition> Position;
  std::unique_ptr<TRichMediaSize> Width;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  // The objects the extra entries of the window and its parts refer to.
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  // The window and its parts, each with extra entries of its own; null
  // for a part the window does not have.
  std::array<DOCDRV::CBaseObject*, 4> Parts();
};

class CPDFCuePoint : public DOCDRV::CBaseObject {
 public:
  CPDFCuePoint() noexcept : CBaseObject(DOCDRV::otCuePoint) {}
  IAction* Action = nullptr;  // owned by the document
  DOCDRV::CString Name;
  std::string Subtype;
  float Time = 0;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaParams : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaParams() noexcept : CBaseObject(DOCDRV::otRichMediaParams) {}
  ~CPDFRichMediaParams() override;
  std::string Binding;
  std::unique_ptr<DOCDRV::CString> BindingMaterialName;
  std::vector<std::unique_ptr<CPDFCuePoint>> CuePoints;
  std::unique_ptr<CPDFStringObj> FlashVars;
  std::unique_ptr<CPDFStringObj> Settings;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaInstance : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaInstance() noexcept : CBaseObject(DOCDRV::otRichMediaInstance) {}
  ~CPDFRichMediaInstance() override;
  IPDFFileSpec* Asset = nullptr;  // owned by the document
  std::unique_ptr<CPDFRichMediaParams> Params;
  std::string Subtype;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaConfig : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaConfig() noexcept : CBaseObject(DOCDRV::otRichMediaConfig) {}
  ~CPDFRichMediaConfig() override;
  // Set once the configuration has an instance list, even an empty one.
  std::unique_ptr<std::vector<CPDFRichMediaInstance*>> Instances;
  std::unique_ptr<DOCDRV::CString> Name;
  std::string Subtype;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaContent : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaContent() noexcept;
  ~CPDFRichMediaContent() override;
  std::unique_ptr<CPDFNameTree> Assets;
  std::unique_ptr<std::vector<CPDFRichMediaConfig*>> Configurations;
  std::unique_ptr<std::vector<CPDF3DView*>> Views;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

class CPDFRichMediaAnimation : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaAnimation() noexcept : CBaseObject(DOCDRV::otRichMediaAnimation) {}
  std::int32_t PlayCount = -1;  // -1: not set
  float Speed = 1.0f;
  std::string Subtype;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

class CPDFRichMediaPresentation : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaPresentation() noexcept : CBaseObject(DOCDRV::otRichMediaPresentation) {}
  bool NavigationPane = false;
  bool PassContextClick = false;
  bool Transparent = false;
  std::string Style;
  std::int32_t Toolbar = -1;  // -1 not set, 0 false, other true
  std::unique_ptr<CPDFRichMediaWindow> Window;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaActivate : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaActivate() noexcept : CBaseObject(DOCDRV::otRichMediaActivate) {}
  ~CPDFRichMediaActivate() override;
  std::unique_ptr<CPDFRichMediaAnimation> Animation;
  std::string Condition;
  CPDFRichMediaConfig* Configuration = nullptr;  // owned by the document
  std::unique_ptr<CPDFRichMediaPresentation> Presentation;
  std::unique_ptr<std::vector<IPDFFileSpec*>> Scripts;
  CPDF3DView* View = nullptr;  // owned by the document
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFRichMediaDeActivate : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaDeActivate() noexcept : CBaseObject(DOCDRV::otRichMediaDeActivate) {}
  std::string Condition;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

class CPDFRichMediaSettings : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaSettings() noexcept : CBaseObject(DOCDRV::otRichMediaSettings) {}
  ~CPDFRichMediaSettings() override;
  std::unique_ptr<CPDFRichMediaActivate> Activation;
  std::unique_ptr<CPDFRichMediaDeActivate> Deactivation;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

// The command of a rich-media-execute action.
class CPDFRichMediaCommand : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaCommand() noexcept : CBaseObject(DOCDRV::otRichMediaCommand) {}
  DOCDRV::CString Command;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

class CPDFRichMediaAnnot final : public CPDFBaseAnnot {
 public:
  CPDFRichMediaAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atRichMedia, handle, page) {}
  ~CPDFRichMediaAnnot() override;
  CPDFRichMediaContent Content;
  std::unique_ptr<CPDFRichMediaSettings> Settings;

  // The engine draws no appearance of its own for this kind: the reader
  // that plays the media shows it; an imported appearance is kept.

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/RichMedia"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

} // namespace Tarvoni
