// Wrappers of ParseContent, which reports the open page's content to the
// events of a parse-interface object.
#include <cstdint>

#include "classes/main_content_edit.h"
#include "classes/main_frame.h"
#include "classes/parse_interface_bridges.h"
#include "host/host_entries.h"
#include "host/host_ref_pair.h"

namespace {

bool ParseContentMethod(HostObject object, HostObject parse, std::int32_t flags) {
  MainCall call(object, "ParseContent");
  call.trace.LogInt64(flags, "Flags");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Both objects live through the whole parse, whatever the handlers do.
  if (parse) host::OMBRLockObject(parse);
  host::OMBRLockObject(object);
  HostRefPair parseRef(parse, nullptr);
  HostRefPair documentRef(object, nullptr);
  const Tarvoni::TParseInterfaceOps ops = BuildParseInterfaceOps(parse, pdf, object);
  return call.ResultBool(Tarvoni::ParseContent(pdf, parse, &ops, flags));
}

}  // namespace

#define TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_CONTENT_EDIT(TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER
