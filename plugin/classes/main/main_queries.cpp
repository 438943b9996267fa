// Wrappers of the state and handle queries of the main document class:
// each hands the engine's 32-bit answer to the host unchanged.
#include <cstdint>

#include "classes/main/main_frame.h"
#include "classes/main/main_members.h"

namespace {

// Builds one complete method per entry. For X(GetPageCount, integer) it defines
// GetPageCountMethod, which traces "GetPageCount" and calls Tarvoni::GetPageCount, so the listed
// name must match the engine function exactly. The type is ignored: each of these methods returns
// a 32-bit integer, whether the list spells it integer or Integer. The cast brings other engine
// result types to that width, so an unsigned 0xFFFFFFFF reaches the host as -1. The 0 returned
// without an engine is only a filler that accompanies the raised exception.
#define QUERY_METHOD(name, type)                                            \
  std::int32_t name##Method(HostObject object) {                            \
    MainCall call(object, #name);                                           \
    Tarvoni::IPDF* pdf = call.Engine();                                     \
    if (!pdf) return 0;                                                     \
    return call.ResultInt(std::int32_t(CallFlat(&Tarvoni::name, pdf)));     \
  }
// Expanded inside the unnamed namespace, so the generated methods stay private to this translation
// unit and are reached from outside only through the pointers that the Wrapper functions return.
TARVONI_MAIN_QUERIES(QUERY_METHOD)
#undef QUERY_METHOD

// One integer argument; the trace label "value" where the method names it so.
#define QUERY_WITH_ARGUMENT(name, type, label)                                 \
  std::int32_t name##Method(HostObject object, type argument) {                \
    MainCall call(object, #name);                                              \
    TraceArgument(call.trace, argument, label);                                \
    Tarvoni::IPDF* pdf = call.Engine();                                        \
    if (!pdf) return 0;                                                        \
    return call.ResultInt(std::int32_t(CallFlat(&Tarvoni::name, pdf, argument))); \
  }
QUERY_WITH_ARGUMENT(GetFieldBorderStyle, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldOrientation, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldIndex, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldTextAlign, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldHighlightMode, std::int32_t, "Field")
QUERY_WITH_ARGUMENT(GetFieldGroupType, std::int32_t, "Field")
QUERY_WITH_ARGUMENT(GetFieldFlags, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldExpValCount, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetFieldType, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetMaxFieldLen, std::int32_t, "TxtField")
QUERY_WITH_ARGUMENT(GetCheckBoxDefState, std::int32_t, "Field")
QUERY_WITH_ARGUMENT(GetAnnotType, std::int32_t, "Handle")
QUERY_WITH_ARGUMENT(GetActionType, std::int32_t, "ActHandle")
QUERY_WITH_ARGUMENT(GetInOrientation, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetImageWidth, std::int32_t, "value")
QUERY_WITH_ARGUMENT(GetImageHeight, std::int32_t, "value")
QUERY_WITH_ARGUMENT(IsColorPage, bool, "GrayIsColor")
QUERY_WITH_ARGUMENT(SetAllocBy, std::int32_t, "value")
#undef QUERY_WITH_ARGUMENT

std::int32_t GetActionTypeExMethod(HostObject object, std::int32_t objType, std::int32_t objHandle,
                                   std::int32_t actIndex) {
  // Written out by hand because the macro above handles a single argument. The order is the same:
  // the arguments are logged before Engine(), which flushes them, so a call without an engine
  // still shows what it was given.
  MainCall call(object, "GetActionTypeEx");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(objHandle, "ObjHandle");
  call.trace.LogInt64(actIndex, "ActIndex");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // CallFlat decides at compile time whether the engine function accepts these three arguments. If
  // it does not, the function is called with the engine object alone and the arguments appear only
  // in the trace.
  return call.ResultInt(
      std::int32_t(CallFlat(&Tarvoni::GetActionTypeEx, pdf, objType, objHandle, actIndex)));
}

// The handle and the index are unsigned here, matching the UInt32 in the method's declaration,
// while GetActionTypeEx takes both as signed integers.
std::int32_t GetActionHandleMethod(HostObject object, std::int32_t objType, std::uint32_t objHandle,
                                   std::uint32_t actIndex) {
  MainCall call(object, "GetActionHandle");
  call.trace.LogInt64(objType, "ObjType");
  // Logged as unsigned to match the parameter: a handle with all bits set appears as 4294967295,
  // where LogInt64 on a signed parameter would show -1.
  call.trace.LogUInt64(objHandle, "ObjHandle");
  call.trace.LogUInt64(actIndex, "ActIndex");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(
      std::int32_t(CallFlat(&Tarvoni::GetActionHandle, pdf, objType, objHandle, actIndex)));
}

}  // namespace

// The method's type is lost in the void pointer, so the compiler cannot compare a method's
// parameters with the declaration text in main_members.h. When either one changes, the other must
// be changed by hand to keep the number, order and width of the arguments equal.
#define TARVONI_MAIN_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// These expansions must follow the methods, whose addresses they take, and must stay outside the
// unnamed namespace: the Wrapper functions need external linkage to be the ones declared in
// main_members.h.
TARVONI_MAIN_QUERIES(TARVONI_MAIN_DEFINE_WRAPPER)
TARVONI_MAIN_QUERIES_WITH_ARGUMENTS(TARVONI_MAIN_DEFINE_WRAPPER)
