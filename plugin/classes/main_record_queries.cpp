// Main-class methods that hand out record objects of the document.
#include <cstdint>
#include <type_traits>

#include "classes/image_object_records.h"
#include "classes/main_frame.h"
#include "classes/main_record_queries.h"
#include "classes/missing_function.h"
#include "classes/page_records.h"
#include "classes/settings_records.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

using Tarvoni::IPDF;

// Both lookups in this group take the engine pointer from the call first. When that pointer is
// null they return null at once, so ResultObject is reached only after the engine has been asked.
HostObject GetImageObjMethod(HostObject object, std::uint32_t handle, std::int32_t flags) {
  MainCall call(object, "GetImageObj");
  call.trace.LogUInt64(handle, "Handle");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultObject(GetImageObjectOf(object, pdf, handle, flags));
}

HostObject GetPageMethod(HostObject object, std::uint32_t pageNum) {
  MainCall call(object, "GetPageObject");
  call.trace.LogUInt64(pageNum, "num");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The host number is unsigned and the engine's is signed, so 0xFFFFFFFF arrives as -1. The
  // converted number goes to the lookup and to PageToHost alike, which keeps the two in step.
  const auto number = static_cast<std::int32_t>(pageNum);
  return call.ResultObject(PageToHost(object, Tarvoni::GetPageObject(pdf, number), number));
}

// Output-intent records come with the colour-profile records.
HostObject GetOutputIntentMethod(HostObject, std::int32_t) {
  return MissingFunction<HostObject>("GetOutputIntent");
}

// Flat is deduced from the address of the engine function. It has to be a template parameter: only
// then does if constexpr discard the branch that does not fit the engine's signature instead of
// compiling it.
template <class Flat>
bool RunOptimize(MainCall& call, Flat flat, IPDF* pdf, std::int32_t flags, HostObject params) {
  if constexpr (std::is_invocable_v<Flat, IPDF*, std::int32_t, Tarvoni::TOptimizeParams*>) {
    Tarvoni::TOptimizeParams record{};
    // The engine gets null, not a zeroed record, when the host passes no parameters or when the
    // conversion returns false.
    Tarvoni::TOptimizeParams* passed = params && OptimizeParamsToEngine(params, &record) ? &record : nullptr;
    return call.ResultBool(flat(pdf, flags, passed));
  } else {
    // This branch has no engine result to pass through call, so it finishes the call itself before
    // raising the exception.
    call.Finish();
    return MissingFunction<bool>("Optimize");
  }
}

bool OptimizeMethod(HostObject object, std::int32_t flags, HostObject params) {
  MainCall call(object, "Optimize");
  call.trace.LogInt64(flags, "Flags");
  call.trace.LogPointer(params, "params");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return RunOptimize(call, &Tarvoni::Optimize, pdf, flags, params);
}

}  // namespace

// Each name in the list needs a function called name plus Method above, or the expansion does not
// compile. For GetPage the macro writes Wrapper_GetPage, which returns the entry for
// GetPageMethod.
#define TARVONI_MAIN_DEFINE_RECORD_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_RECORD_QUERIES(TARVONI_MAIN_DEFINE_RECORD_WRAPPER)
#undef TARVONI_MAIN_DEFINE_RECORD_WRAPPER
