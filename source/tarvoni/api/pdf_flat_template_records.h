#pragma once

// Flat entry point for callers that walk the templates of the open page
// themselves (the host's page text): a template's handle is known before it
// is opened, so one the walk is already inside is passed over, not opened
// again (which the engine refuses).

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

// The handle of the index-th template the open page or template uses, read
// without opening it; -1 when there is none (or for a null engine).
std::int32_t TemplateHandleAt(IPDF* pdf, std::int32_t index);

} // namespace Tarvoni
