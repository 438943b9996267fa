// Content stack, edit-text and page statistic classes.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

// TarvoniStackZVK: stack_class.cpp.
// TarvoniEditTextZVK: edit_text_class.cpp.
// TarvoniPageStatisticZVK: page_statistic.cpp.
