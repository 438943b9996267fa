// Page rendering into host pictures, as the main document class offers it.
#include "classes/main_rendering.h"

#include <cstdint>

#include "classes/missing_function.h"

namespace {

HostPicture RenderPagePictureEntry(HostObject, std::int32_t /*pageNum*/) {
  return MissingFunction<HostPicture>("RenderPagePicture");
}

HostPicture RenderPagePictureSizedEntry(HostObject, std::int32_t /*pageNum*/, std::int32_t /*width*/,
                                        std::int32_t /*height*/, std::int32_t /*defScale*/,
                                        HostObject /*matrix*/) {
  return MissingFunction<HostPicture>("RenderPagePicture");
}

bool RenderPageToPictureEntry(HostObject, std::int32_t /*pageNum*/, HostPicture /*picture*/,
                              std::int32_t /*defScale*/, HostObject /*matrix*/) {
  return MissingFunction<bool>("RenderPageToPicture");
}

}  // namespace

void* Wrapper_RenderPagePicture() { return EntryFunction(&RenderPagePictureEntry); }
void* Wrapper_RenderPagePictureSized() { return EntryFunction(&RenderPagePictureSizedEntry); }
void* Wrapper_RenderPageToPicture() { return EntryFunction(&RenderPageToPictureEntry); }
