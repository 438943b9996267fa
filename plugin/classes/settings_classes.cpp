// Graphics-state, optimisation, print, signature and parse settings.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniExtGStateZVKClass = MakeClassDefinition("TarvoniExtGStateZVK", 0);
OMBRclassDefinition TarvoniExtGState2ZVKClass = MakeClassDefinition("TarvoniExtGState2ZVK", 0);
OMBRclassDefinition TarvoniOptimizeParamsZVKClass = MakeClassDefinition("TarvoniOptimizeParamsZVK", 0);
OMBRclassDefinition TarvoniPrintSettingsZVKClass = MakeClassDefinition("TarvoniPrintSettingsZVK", 0);
OMBRclassDefinition TarvoniSigParmsZVKClass = MakeClassDefinition("TarvoniSigParmsZVK", 0);
OMBRclassDefinition TarvoniParseInterfaceZVKClass = MakeClassDefinition("TarvoniParseInterfaceZVK", 0);
