#pragma once

// Function objects built from the function dictionaries and streams of
// imported objects (sampled, exponential, stitching and PostScript
// calculator functions), for tint transforms and shadings.

#include <memory>
#include <vector>

#include "tarvoni/colour/pdf_function.h"

namespace Tarvoni {

class CImportedValue;

// The functions built for one use; stitching functions point into the list.
using TFunctionList = std::vector<std::unique_ptr<IPDFFunction>>;

// Builds the function of a value and prepares it for numIn inputs and
// numOut outputs; null when the value is no usable function.
IPDFFunction* BuildImportedFunction(const CImportedValue& value, std::int32_t numIn, std::int32_t numOut,
                                    TFunctionList& owned);
// The same for a function the importer made an engine object of: a copy
// of its own, which this use evaluates.
IPDFFunction* CopyImportedFunction(IPDFFunction& function, std::int32_t numIn, std::int32_t numOut,
                                   TFunctionList& owned);

} // namespace Tarvoni
