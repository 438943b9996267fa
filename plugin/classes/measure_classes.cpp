// Viewport, measure, number format and point-data records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniViewportZVKClass = MakeClassDefinition("TarvoniViewportZVK", 0);
OMBRclassDefinition TarvoniMeasureZVKClass = MakeClassDefinition("TarvoniMeasureZVK", 0);
OMBRclassDefinition TarvoniPointDataZVKClass = MakeClassDefinition("TarvoniPointDataZVK", 0);
OMBRclassDefinition TarvoniPointDataDictionaryZVKClass = MakeClassDefinition("TarvoniPointDataDictionaryZVK", 0);
static OMBRconstant gNumberFormatConstants[] = {
    {"mlpSuffix", 0, 0, 0, 0},
    {"mlpPrefix", 0, 1, 0, 0},
    {"mnfDecimal", 0, 0, 0, 0},
    {"mnfFractional", 0, 1, 0, 0},
    {"mnfRound", 0, 2, 0, 0},
    {"mnfTruncate", 0, 3, 0, 0},
};

OMBRclassDefinition TarvoniNumberFormatZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniNumberFormatZVK", 0);
  d.constants = gNumberFormatConstants;
  d.constantCount = CountOf(gNumberFormatConstants);
  return d;
}();
