// Bookmark, destination, page label, file specification and error records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniBookmarkZVKClass = MakeClassDefinition("TarvoniBookmarkZVK", 0);
OMBRclassDefinition TarvoniNamedDestZVKClass = MakeClassDefinition("TarvoniNamedDestZVK", 0);
OMBRclassDefinition TarvoniPageLabelZVKClass = MakeClassDefinition("TarvoniPageLabelZVK", 0);
OMBRclassDefinition TarvoniFileSpecZVKClass = MakeClassDefinition("TarvoniFileSpecZVK", 0);
OMBRclassDefinition TarvoniErrorZVKClass = MakeClassDefinition("TarvoniErrorZVK", 0);
