// Content stack, edit-text and page statistic classes.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

// TarvoniStackZVK: stack_class.cpp.
OMBRclassDefinition TarvoniEditTextZVKClass = MakeClassDefinition("TarvoniEditTextZVK", 0);
// TarvoniPageStatisticZVK: page_statistic_class.cpp.
