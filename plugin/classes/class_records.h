#pragma once
// The class records of the plug-in, one per host class, and the order in
// which they are registered.

#include <cstddef>

#include "host/class_definition.h"

// Builds the record of a class with no members yet: class flags 4, no super
// class; the family files add their member lists.
constexpr OMBRclassDefinition MakeClassDefinition(const char* name, HostWord dataSize) {
  OMBRclassDefinition definition{};
  definition.name = name;
  definition.dataSize = dataSize;
  definition.flags = kFlagConsoleSafe;
  return definition;
}

// The main class keeps its paramarray methods last; hosts older than 2008
// do not get them.
constexpr HostWord kMainParamArrayMethods = 2;
constexpr HostWord kTableParamArrayMethods = 12;
// Constants at the start of these lists are complete declarations already.
constexpr HostWord kMainDeclaredConstants = 5;
constexpr HostWord kSysFontDeclaredConstants = 3;

#define TARVONI_CLASSES(X)                                                                  \
  X(TarvoniPointZVK) X(TarvoniPrintSettingsZVK) X(TarvoniNamedDestZVK) X(TarvoniRectZVK)    \
  X(TarvoniMatrixZVK) X(TarvoniBookmarkZVK) X(TarvoniAnnotationZVK) X(TarvoniAnnotationExZVK) \
  X(TarvoniNotInitializedExceptionZVK) X(TarvoniFileSpecZVK) X(TarvoniExtGStateZVK)         \
  X(TarvoniExtGState2ZVK) X(TarvoniFontZVK) X(TarvoniZVK) X(TarvoniBitmapZVK)               \
  X(TarvoniTableZVK) X(TarvoniRawImageZVK) X(TarvoniCIDMetricZVK) X(TarvoniFontInfoZVK)     \
  X(TarvoniSubmitFormActionZVK) X(TarvoniResetFormActionZVK) X(TarvoniOutputIntentZVK)      \
  X(TarvoniChoiceValueZVK) X(TarvoniCMapZVK) X(TarvoniImageZVK) X(TarvoniStackZVK)          \
  X(TarvoniTextRecordAZVK) X(TarvoniTextRecordWZVK) X(TarvoniColorSpaceZVK)                 \
  X(TarvoniDeviceNAttributesZVK) X(TarvoniFieldZVK) X(TarvoniFieldExZVK)                    \
  X(TarvoniParseInterfaceZVK) X(TarvoniPageLabelZVK) X(TarvoniSigParmsZVK)                  \
  X(TarvoniErrorZVK) X(TarvoniBarcodeZVK) X(TarvoniSigDictZVK) X(TarvoniRasterImageZVK)     \
  X(TarvoniRasterizerZVK) X(TarvoniColorProfilesZVK) X(TarvoniColorProfilesExZVK)           \
  X(TarvoniPageZVK) X(TarvoniLayerGroupZVK) X(TarvoniEditTextZVK) X(TarvoniPageStatisticZVK) \
  X(TarvoniLineAnnotParameterZVK) X(TarvoniOCGZVK) X(TarvoniOCGContUsageZVK)                \
  X(TarvoniSysFontZVK) X(TarvoniViewportZVK) X(TarvoniNumberFormatZVK) X(TarvoniMeasureZVK) \
  X(TarvoniPointDataZVK) X(TarvoniPointDataDictionaryZVK) X(TarvoniGlyphOutlineZVK)        \
  X(TarvoniOptimizeParamsZVK)

#define TARVONI_DECLARE_CLASS(name) extern OMBRclassDefinition name##Class;
TARVONI_CLASSES(TARVONI_DECLARE_CLASS)
#undef TARVONI_DECLARE_CLASS

constexpr std::size_t kPluginClassCount = 57;
// The records in registration order.
OMBRclassDefinition* const* PluginClassRecords(std::size_t* count);
