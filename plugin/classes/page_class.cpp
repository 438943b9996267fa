// The page handle class.
#include "classes/class_records.h"

OMBRclassDefinition TarvoniPageZVKClass = MakeClassDefinition("TarvoniPageZVK", 0);
