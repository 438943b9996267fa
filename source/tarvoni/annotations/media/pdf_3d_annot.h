#pragma once
// 3D annotations: interactive U3D or PRC artwork on a page with its
// activation, box, units, default view and the poster viewers show while
// the artwork is not active. The artwork stream belongs to the document's
// stream list, the views to its view list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/pdf_base_annot.h"

namespace Tarvoni {

class CPDFRichMediaWindow;

// Names a view: by index, by name, by text or as the view object.
struct T3DViewRef {
  enum TKind : std::int32_t { kIndex = 0, kName = 1, kText = 2, kView = 3 };
  std::int32_t Value = 0;  // the index
  std::string Name;        // without "/"
  std::int32_t Kind = kIndex;
  CPDF3DView* View = nullptr;  // owned by the document
  DOCDRV::CString Text;

  void WriteKey(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

// "/AN<<...>>" of a 3D stream; only imported files carry one.
struct T3DAnimationStyle {
  std::int32_t PC = 0;  // play count
  std::string Subtype;  // without "/"
  float TM = 1.0f;      // time multiplier
  void WriteKey(DOCDRV::CStream& out) const;
};

// The artwork: a stream of U3D or PRC data, compressed when it is made.
class CPDF3DStream : public DOCDRV::CStreamObj {
 public:
  CPDF3DStream() noexcept : CStreamObj(0) { SetTypeCode(DOCDRV::ot3DStream); }
  ~CPDF3DStream() override;

  std::unique_ptr<T3DAnimationStyle> AN;
  std::unique_ptr<T3DViewRef> DV;
  // The JavaScript run when the artwork is instantiated; the stream owns it.
  std::unique_ptr<DOCDRV::CStreamObj> OnInstantiate;
  std::string Subtype;  // empty: U3D
  // An imported stream whose /Subtype is no name keeps that entry among
  // its other keys; the writer then adds none of its own. A stream that
  // named no kind at all is written as U3D: a 3D stream needs its kind.
  bool SubtypeKept = false;
  // The other views of the artwork (/VA); set once the first one is added.
  std::unique_ptr<std::vector<CPDF3DView*>> VA;

  void AddView(CPDF3DView* view);
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// "/3DD": the artwork stream, directly or through a reference dictionary.
class CPDF3DStreamDict : public DOCDRV::CBaseObject {
 public:
  CPDF3DStreamDict() noexcept : CBaseObject(DOCDRV::ot3DStreamDict) {}
  bool IsRefDict = false;
  CPDF3DStream* Stream = nullptr;  // owned by the document's stream list

  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

// "/3DU<<...>>": display, time and user units.
class CPDF3DUnits : public DOCDRV::CBaseObject {
 public:
  // The value of a scale that is not set.
  static constexpr float kNotSet = 1.1920929e-07f;
  struct TGroup {
    float Multiplier = kNotSet;
    float Normalisation = kNotSet;
    std::unique_ptr<DOCDRV::CString> Text;
  };
  CPDF3DUnits() noexcept : CBaseObject(DOCDRV::ot3DUnits) {}
  TGroup Display, Time, User;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

// "/3DA<<...>>": when and how the artwork is activated and deactivated.
class CPDF3DActDict : public DOCDRV::CBaseObject {
 public:
  CPDF3DActDict() noexcept;
  ~CPDF3DActDict() override;
  std::int32_t A = at3D_AppDefault;
  std::int32_t AIS = it3D_AppDefault;
  std::int32_t D = dt3D_AppDefault;
  std::int32_t DIS = di3D_AppDefault;
  bool NP = false;  // navigation pane (model tree)
  bool TB = true;   // toolbar
  bool Transparent = false;
  std::string Style;  // without "/"
  std::unique_ptr<CPDFRichMediaWindow> Window;

  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

class CPDF3DAnnot final : public CPDFBaseAnnot {
 public:
  CPDF3DAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(at3D, handle, page) {}
  ~CPDF3DAnnot() override;

  std::unique_ptr<CPDF3DActDict> Activation;
  std::unique_ptr<double[]> Box;  // x1 y1 x2 y2, or none
  CPDF3DStreamDict Artwork;
  bool Interactive = true;
  std::unique_ptr<CPDF3DUnits> Units;
  std::unique_ptr<T3DViewRef> DefaultView;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/3D"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

} // namespace Tarvoni
