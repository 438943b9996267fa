// Layer records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniOCGZVKClass = MakeClassDefinition("TarvoniOCGZVK", 0);
OMBRclassDefinition TarvoniOCGContUsageZVKClass = MakeClassDefinition("TarvoniOCGContUsageZVK", 0);
OMBRclassDefinition TarvoniLayerGroupZVKClass = MakeClassDefinition("TarvoniLayerGroupZVK", 0);
