// Colour-space, DeviceN, colour-profile and output-intent records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniColorSpaceZVKClass = MakeClassDefinition("TarvoniColorSpaceZVK", 0);
OMBRclassDefinition TarvoniDeviceNAttributesZVKClass = MakeClassDefinition("TarvoniDeviceNAttributesZVK", 0);
OMBRclassDefinition TarvoniColorProfilesZVKClass = MakeClassDefinition("TarvoniColorProfilesZVK", 0);
OMBRclassDefinition TarvoniOutputIntentZVKClass = MakeClassDefinition("TarvoniOutputIntentZVK", 0);
