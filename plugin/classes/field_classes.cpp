// Form field, barcode, signature and form action records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniFieldZVKClass = MakeClassDefinition("TarvoniFieldZVK", 0);
OMBRclassDefinition TarvoniFieldExZVKClass = MakeClassDefinition("TarvoniFieldExZVK", 0);
OMBRclassDefinition TarvoniBarcodeZVKClass = MakeClassDefinition("TarvoniBarcodeZVK", 0);
OMBRclassDefinition TarvoniSigDictZVKClass = MakeClassDefinition("TarvoniSigDictZVK", 0);
OMBRclassDefinition TarvoniChoiceValueZVKClass = MakeClassDefinition("TarvoniChoiceValueZVK", 0);
OMBRclassDefinition TarvoniResetFormActionZVKClass = MakeClassDefinition("TarvoniResetFormActionZVK", 0);
OMBRclassDefinition TarvoniSubmitFormActionZVKClass = MakeClassDefinition("TarvoniSubmitFormActionZVK", 0);
