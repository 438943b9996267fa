/*
 * Hands out the header's version constant through an ordinary function call.
 */
#include "tarvoni/api/engine_version.h"

namespace Tarvoni {

const char* EngineVersion() { return kEngineVersion; }

} // namespace Tarvoni
