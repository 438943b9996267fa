#pragma once
// 3D views: how a viewer shows 3D artwork (camera, projection, rendering
// mode, lighting, background, nodes and an overlay). The document owns
// every view in its view list; annotations, 3D streams, actions and
// rich-media objects only point to them. Each view is written once, by
// whichever of its owners is written first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/pdf_string_value.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class CPDFRichMediaInstance;
class CPDFTemplate;
class IObjectWriter;
class IPDFColorSpace;

// "/BG<<...>>": the background colour of the artwork.
class CPDF3DBackground final : public DOCDRV::CBaseObject {
 public:
  CPDF3DBackground() noexcept : CBaseObject(DOCDRV::otUnknownObj) {}
  // The colour's components; its kind is the space's (a device family, or
  // that of Space).
  TColorValue Color;
  IPDFColorSpace* Space = nullptr;  // a space of another family; owned by the engine's list
  bool SpaceGiven = false;          // /CS/DeviceRGB written, as the file gave it
  bool EntireAnnot = false;         // /EA
  bool EntireAnnotGiven = false;    // /EA false written, as the file gave it
  std::string Subtype;              // without "/"; empty: none
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// "/RM<<...>>" of a view or node.
class CPDF3DRenderingMode : public DOCDRV::CBaseObject {
 public:
  CPDF3DRenderingMode() noexcept : CBaseObject(DOCDRV::ot3DRenderingMode) {}
  float CreaseValue = 45.0f;
  float Opacity = 0.5f;
  std::int32_t Mode = rmSolid;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

struct T3DProjScale {
  std::int32_t Kind = st3DValue;
  float Value = 0;
};

// "/P<<...>>": the projection of a view.
class CPDF3DProjection : public DOCDRV::CBaseObject {
 public:
  CPDF3DProjection() noexcept : CBaseObject(DOCDRV::ot3DProjection) {}
  std::int32_t ClippingStyle = 0;  // 1: explicit near and far planes
  float Far = 0, Near = 0;
  float FOV = 0;             // degrees
  std::string OB;            // orthographic binding, without "/"; empty: none
  float OS = 1.0f;           // orthographic scale
  std::unique_ptr<T3DProjScale> Scale;
  std::int32_t Kind = pt3DOrthographic;  // any value but 0 is perspective
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

// A colour of a cross section: a device family and its components.
struct T3DSectionColor {
  std::int32_t Kind = esDeviceRGB;  // esDeviceRGB, esDeviceCMYK or esDeviceGray
  float Comps[4] = {1, 1, 1, 0};
  void Write(DOCDRV::CStream& out, const char* key) const;
};

// A cross section of a view (/SA): a plane that cuts the artwork, where it
// lies, how it is drawn and how its cut through the artwork is shown.
class CPDF3DCrossSection final : public DOCDRV::CBaseObject {
 public:
  CPDF3DCrossSection() noexcept : CBaseObject(DOCDRV::otUnknownObj) {
    IntersectionColor.Comps[0] = 0;
    IntersectionColor.Comps[2] = 0;
  }
  float Center[3] = {0, 0, 0};       // /C
  // /O: rotations about the x, y and z axes in degrees; the one of
  // OrientationAxis is null (the plane's orientation does not depend on it).
  float Orientation[3] = {0, 0, 0};
  std::int32_t OrientationAxis = 0;  // 0 to 2
  float PlaneOpacity = 0.5f;         // /PO
  T3DSectionColor PlaneColor;        // /PC, white
  bool IntersectionVisible = false;  // /IV
  T3DSectionColor IntersectionColor; // /IC, green
  std::int32_t ShowTransparent = -1; // /ST: -1 not given, 0 false, other true
  void WriteValue(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

// A node of the artwork with its own look.
class CPDF3DNode : public DOCDRV::CBaseObject {
 public:
  // Data texts longer than this go into a stream of their own.
  static constexpr std::uint32_t kInlineData = 256;

  CPDF3DNode() noexcept : CBaseObject(DOCDRV::ot3DNode) {}
  std::unique_ptr<CPDFStringObj> Data;
  CPDFRichMediaInstance* Instance = nullptr;  // owned by the document
  std::unique_ptr<float[]> Matrix;           // 12 values, or none
  DOCDRV::CString Name;
  float Opacity = 1.0f;
  std::unique_ptr<CPDF3DRenderingMode> RM;
  std::int32_t Visibility = -1;  // -1 not set, 0 false, other true

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  bool HasDataStream() const noexcept { return Data && Data->Length() > kInlineData; }
};

class CPDF3DView : public DOCDRV::CBaseObject {
 public:
  CPDF3DView() noexcept : CBaseObject(DOCDRV::ot3DView) {}
  ~CPDF3DView() override;

  std::unique_ptr<CPDF3DBackground> BG;
  std::unique_ptr<float[]> C2W;  // camera to world, 12 values in stored order, or none
  float CO = 0;                  // centre of orbit, written when > 0
  std::int32_t LS = lsNotSet;
  // -1: none of /MS, /CO, /C2W, /U3DPath; 0: the matrix is given (/M);
  // other: the view is taken from the artwork (/U3D).
  std::int32_t MatrixSource = -1;
  std::vector<std::unique_ptr<CPDF3DNode>> Nodes;
  bool NodeReset = false;
  CPDFTemplate* Overlay = nullptr;  // owned by the document's template list
  std::unique_ptr<CPDF3DProjection> Projection;
  std::unique_ptr<CPDF3DRenderingMode> RM;
  std::vector<std::unique_ptr<CPDF3DCrossSection>> CrossSections;  // /SA
  // Set when the view has a /U3DPath, even an empty one.
  std::unique_ptr<std::vector<std::unique_ptr<DOCDRV::CString>>> U3DPath;
  std::unique_ptr<DOCDRV::CString> IN;  // internal name
  DOCDRV::CString XN;                   // external name

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// "%s[...]" with 12 matrix values.
void Write3DMatrix(DOCDRV::CStream& out, const char* key, const float* values);
// The /RM subtype name of a rendering mode (without "/"); "Solid" for unknown ones.
const char* RenderingModeName(std::int32_t mode) noexcept;
// The /LS subtype name of a lighting scheme; "None" for unknown ones.
const char* LightingSchemeName(std::int32_t scheme) noexcept;

} // namespace Tarvoni
