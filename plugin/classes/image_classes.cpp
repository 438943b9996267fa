// Image records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniImageZVKClass = MakeClassDefinition("TarvoniImageZVK", 0);
OMBRclassDefinition TarvoniRawImageZVKClass = MakeClassDefinition("TarvoniRawImageZVK", 0);
OMBRclassDefinition TarvoniBitmapZVKClass = MakeClassDefinition("TarvoniBitmapZVK", 0);
