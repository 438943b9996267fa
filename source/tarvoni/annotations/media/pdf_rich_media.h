#pragma once
// Rich-media annotations: embedded media (a Flash movie in the form the
// engine makes) named as assets, with configurations, instances,
// parameters and the settings that say when and how the content plays.
// Configurations and instances belong to the document's object list; the
// asset file specifications to its file-specification list.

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

struct TRichMediaSize {
  float Default = 0, Max = 0, Min = 0;
  void WriteKey(const char* key, DOCDRV::CStream& out) const;
};

struct TRichMediaPosition {
  std::string HAlign;  // without "/"; empty: none
  float HOffset = 18.0f;
  std::string VAlign;
  float VOffset = 18.0f;
  void WriteKey(DOCDRV::CStream& out) const;
};

// "/Window<<...>>" of a presentation or of a 3D activation.
class CPDFRichMediaWindow : public DOCDRV::CBaseObject {
 public:
  CPDFRichMediaWindow() noexcept : CBaseObject(DOCDRV::otRichMediaWindow) {}
  std::unique_ptr<TRichMediaSize> Height;
  std::unique_ptr<TRichMediaPosition> Position;
  std::unique_ptr<TRichMediaSize> Width;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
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

  // Until a reader plays the media, the annotation shows its poster: a
  // frame with a play mark, so that it is visible in every reader.
  bool AppearanceBox(TAppearanceBox& box) const override;
  void DrawAppearanceContent(DOCDRV::CStream& out) const override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/RichMedia"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

} // namespace Tarvoni
