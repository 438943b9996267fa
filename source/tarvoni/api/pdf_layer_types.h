#pragma once
// Records of optional content (layers) exchanged with the caller.

#include <cstdint>

namespace Tarvoni {

// A node of the layer tree a viewer shows; the document owns it.
class IPDFOCGroupNode;

// One layer as the layer query fills it; the names stay owned by the
// document. Exactly one of the two names is set.
struct TPDFOCG {
  std::int32_t StructSize;
  std::int32_t Handle;
  std::int32_t Intent;
  const char* NameA;
  const std::uint16_t* NameW;
  std::uint8_t HaveContUsage;
  std::int32_t AppEvents;
  std::int32_t Categories;
};

// A layer's content-usage dictionary. StructSize is the size of this record;
// InfoCreator and Language are given in one of their two forms.
struct TPDFOCGContUsage {
  std::int32_t StructSize;
  std::int32_t ExportState;
  const char* InfoCreatorA;
  const std::uint16_t* InfoCreatorW;
  const char* InfoSubtype;
  const char* LanguageA;
  const std::uint16_t* LanguageW;
  std::int32_t LangPreferred;
  std::int32_t PageElement;
  std::int32_t PrintState;
  const char* PrintSubtype;
  std::int32_t UserNamesCount;
  std::int32_t UserType;
  std::int32_t ViewState;
  float ZoomMin;
  float ZoomMax;
};

// Kinds of objects AddObjectToLayer puts on a layer (ObjType).
enum TOCObject : std::int32_t { ooAnnotation = 0, ooField = 1, ooImage = 2, ooTemplate = 3 };

}  // namespace Tarvoni
