// Rectangle, point and matrix records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

// Instance data: left, bottom, right, top.
OMBRclassDefinition TarvoniRectZVKClass = MakeClassDefinition("TarvoniRectZVK", 4 * sizeof(double));
// Instance data: x, y.
OMBRclassDefinition TarvoniPointZVKClass = MakeClassDefinition("TarvoniPointZVK", 2 * sizeof(double));
// Instance data: a, b, c, d, x, y.
OMBRclassDefinition TarvoniMatrixZVKClass = MakeClassDefinition("TarvoniMatrixZVK", 6 * sizeof(double));
