#pragma once
// Measurement records of viewports and images. Every pointer stays owned by
// the document; number formats are given as handles of the engine's number
// format objects. Texts given in two forms are set in at most one of them.

#include <cstdint>

namespace Tarvoni {

using TNumberFormatHandle = const void*;

struct TPDFMeasure {
  std::int32_t StructSize;
  std::uint8_t IsRectilinear;
  const TNumberFormatHandle* Angles;
  std::uint32_t AnglesCount;
  const TNumberFormatHandle* Area;
  std::uint32_t AreaCount;
  float CXY;
  const TNumberFormatHandle* Distance;
  std::uint32_t DistanceCount;
  float OriginX;
  float OriginY;
  const char* RA;
  const std::uint16_t* RW;
  const TNumberFormatHandle* Slope;
  std::uint32_t SlopeCount;
  const TNumberFormatHandle* X;
  std::uint32_t XCount;
  const TNumberFormatHandle* Y;
  std::uint32_t YCount;
  const float* Bounds;
  std::uint32_t BoundsCount;
  std::uint8_t DCS_IsSet;
  std::uint8_t DCS_Projected;
  std::int32_t DCS_EPSG;
  const char* DCS_WKT;
  std::uint8_t GCS_Projected;
  std::int32_t GCS_EPSG;
  const char* GCS_WKT;
  const float* GPTS;
  std::uint32_t GPTSCount;
  const float* LPTS;
  std::uint32_t LPTSCount;
  const char* PDU1;
  const char* PDU2;
  const char* PDU3;
};

struct TPDFNumberFormat {
  std::int32_t StructSize;
  float C;
  std::int32_t D;
  std::int32_t F;
  std::uint8_t FD;
  std::int32_t O;
  const char* PSA;
  const std::uint16_t* PSW;
  const char* RDA;
  const std::uint16_t* RDW;
  const char* RTA;
  const std::uint16_t* RTW;
  const char* SSA;
  const std::uint16_t* SSW;
  const char* UA;
  const std::uint16_t* UW;
};

}  // namespace Tarvoni
