// Viewport, measure, number format and point-data records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniViewportZVKClass = MakeClassDefinition("TarvoniViewportZVK", 0);
OMBRclassDefinition TarvoniMeasureZVKClass = MakeClassDefinition("TarvoniMeasureZVK", 0);
OMBRclassDefinition TarvoniPointDataZVKClass = MakeClassDefinition("TarvoniPointDataZVK", 0);
OMBRclassDefinition TarvoniPointDataDictionaryZVKClass = MakeClassDefinition("TarvoniPointDataDictionaryZVK", 0);
OMBRclassDefinition TarvoniNumberFormatZVKClass = MakeClassDefinition("TarvoniNumberFormatZVK", 0);
