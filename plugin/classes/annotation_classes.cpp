// Annotation records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniAnnotationZVKClass = MakeClassDefinition("TarvoniAnnotationZVK", 0);
OMBRclassDefinition TarvoniAnnotationExZVKClass = MakeClassDefinition("TarvoniAnnotationExZVK", 0);
OMBRclassDefinition TarvoniLineAnnotParameterZVKClass = MakeClassDefinition("TarvoniLineAnnotParameterZVK", 0);
