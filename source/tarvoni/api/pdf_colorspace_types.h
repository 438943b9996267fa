#pragma once

#include <cstdint>

namespace Tarvoni {

// The description of one colour space that GetColorSpaceObj fills. Every
// pointer refers to memory of the engine that stays valid until the
// document is freed; null means absent. Handles are the colour-space
// objects themselves, as the content parser names them.
struct TPDFColorSpaceObj {
  std::int32_t Type;           // kind (esDeviceRGB ...)
  std::int32_t AlternateType;  // kind of the alternate or base space
  void* Alternate;             // alternate or base space
  const std::uint8_t* Buffer;  // ICC profile or indexed colour table
  std::uint32_t BufferSize;
  const float* BlackPoint;     // 3 values
  const float* WhitePoint;     // 3 values
  const float* Gamma;          // 1 (CalGray) or 3 (CalRGB)
  const float* Range;          // 4 (Lab), 2 per component (ICC-based)
  const float* Matrix;         // 9 values
  std::uint32_t NumInComponents;
  std::uint32_t NumOutComponents;
  std::uint32_t NumColors;     // indexed: hival + 1
  const char* Colorants[32];   // UTF-8 names without their slash
  std::uint32_t ColorantsCount;
  const std::uint8_t* Metadata;
  std::uint32_t MetadataSize;
  void* TintTransform;         // the function of a Separation, DeviceN or NChannel space
  void* DeviceNAttributes;     // the attributes of a DeviceN or NChannel space
  void* Handle;                // the space itself
  std::uint32_t Reserved[6];   // zero; the record keeps its size
};

// One output intent as GetOutputIntent reports it. StructSize must be
// sizeof(TPDFOutputIntent). Of each text pair the 8-bit or the UTF-16 form is
// set, by how the text is stored; absent texts and an intent without profile
// leave the pointers null. Everything points into the engine's objects.
struct TPDFOutputIntent {
  std::uint32_t StructSize;
  const std::uint8_t* Buffer;  // the decoded ICC profile
  std::uint32_t BufSize;
  const char* Info;
  const std::uint16_t* InfoW;
  std::int32_t NumComponents;
  const char* OutputCondition;
  const std::uint16_t* OutputConditionW;
  const char* OutputConditionID;
  const std::uint16_t* OutputConditionIDW;
  const char* RegistryName;
  const std::uint16_t* RegistryNameW;
  const char* SubType;  // without its slash
};

// The attributes of a DeviceN or NChannel space that GetDeviceNAttributes
// fills: the process space with up to 8 names of its components, and up to
// 32 separation spaces of the spot colorants. Names and handles point into
// the engine's objects, as in TPDFColorSpaceObj.
struct TDeviceNAttributes {
  void* ProcessColorSpace;
  const char* ProcessColorants[8];  // UTF-8 names without their slash
  std::uint32_t ProcessColorantsCount;
  void* Separations[32];
  std::uint32_t SeparationsCount;
};

} // namespace Tarvoni
