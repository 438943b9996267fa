#pragma once
// Measure dictionaries: rectilinear (/RL, scale ratio and number formats)
// and geospatial (/GEO, coordinate systems and point mappings). Measures,
// number formats and coordinate systems belong to the document; a measure
// refers to its formats and coordinate systems.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
class CPDFNumberFormat;

using TNumberFormatList = std::vector<CPDFNumberFormat*>;

class CPDFMeasure : public DOCDRV::CBaseObject {
 public:
  explicit CPDFMeasure(std::int32_t typeCode) noexcept : CBaseObject(typeCode) { SetUsed(); }
  // Writes the measure once (when numbered), then what it refers to.
  virtual void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) = 0;
};

class CPDFMeasureRL : public CPDFMeasure {
 public:
  CPDFMeasureRL() noexcept : CPDFMeasure(DOCDRV::otMeasureRL) {}

  TNumberFormatList A;                   // area
  float CXY = 0.0f;                      // y-to-x factor, /CYX; 0 means not set
  TNumberFormatList D;                   // distance
  float OriginX = 0.0f, OriginY = 0.0f;  // /O, written when not both 0
  DOCDRV::CString R;                     // scale ratio
  std::unique_ptr<TNumberFormatList> S;  // slope, null when absent
  std::unique_ptr<TNumberFormatList> T;  // angle, null when absent
  TNumberFormatList X;                   // always written
  std::unique_ptr<TNumberFormatList> Y;  // null when absent

  // The formats as handles for the caller's record (GetMeasureObj); valid
  // until the measure is read again or changes.
  struct TRecordHandles {
    std::vector<const void*> Angles, Area, Distance, Slope, X, Y;
  };
  mutable TRecordHandles RecordHandles;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// A projected (/PROJCS) or geographic (/GEOGCS) coordinate system.
class CPDFCoordSystem : public DOCDRV::CBaseObject {
 public:
  CPDFCoordSystem() noexcept : CBaseObject(DOCDRV::otCoordSystem) { SetUsed(); }

  std::uint8_t Projected = 0;
  std::int32_t EPSG = 0;                  // 0 not set; takes precedence over the text
  std::unique_ptr<DOCDRV::CString> WKT;   // well-known text, null when not set

  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFMeasureGeo : public CPDFMeasure {
 public:
  CPDFMeasureGeo() noexcept : CPDFMeasure(DOCDRV::otMeasureGeo) {}

  std::vector<float> Bounds;
  CPDFCoordSystem* DCS = nullptr;  // display coordinate system, optional
  CPDFCoordSystem* GCS = nullptr;  // geographic coordinate system
  std::vector<float> GPTS;         // geographic points
  std::vector<float> LPTS;         // local points
  // An empty /Bounds or /LPTS array that was given is written back as one.
  bool HasBoundsArray = false;
  bool HasLPTSArray = false;
  std::vector<std::string> PDU;    // preferred display units, names

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

} // namespace Tarvoni
