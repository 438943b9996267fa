// CheckConformance: the engine converts the document with the host object
// as user data; the fonts it cannot embed and the colour spaces that need a
// profile reach the host program as the OnFontNotFound and
// OnReplaceICCProfile events.
#include <cstdint>

#include "classes/main/main_callbacks.h"
#include "classes/main/document/main_conformance.h"
#include "classes/main/main_frame.h"

namespace {

std::int32_t CheckConformanceMethod(HostObject object, std::int32_t type, std::int32_t options) {
  MainCall call(object, "CheckConformance");
  call.trace.LogInt64(type, "Type");
  call.trace.LogInt64(options, "Options");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(
      Tarvoni::CheckConformance(pdf, type, options, object, MyTOnFontNotFoundProc, MyTOnReplaceICCProfile));
}

}  // namespace

#define TARVONI_MAIN_DEFINE_CONFORMANCE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_CONFORMANCE(TARVONI_MAIN_DEFINE_CONFORMANCE_WRAPPER)
#undef TARVONI_MAIN_DEFINE_CONFORMANCE_WRAPPER
