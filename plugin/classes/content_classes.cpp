// Content stack, edit-text and page statistic classes.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

// TarvoniStackZVK: stack_class.cpp.
OMBRclassDefinition TarvoniEditTextZVKClass = MakeClassDefinition("TarvoniEditTextZVK", 0);
// Instance data: thirteen counters.
OMBRclassDefinition TarvoniPageStatisticZVKClass = MakeClassDefinition("TarvoniPageStatisticZVK", 13 * sizeof(std::int32_t));
