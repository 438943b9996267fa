// Wrappers of the main document class that read the document information
// and metadata of the import file.
#include <cstdint>

#include "classes/main/main_frame.h"
#include "classes/main/import/main_import_members.h"
#include "classes/record_fields.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

// One entry of a document information dictionary (the document's or the
// import file's) with its key and kind.
std::int32_t DocInfoEntryMethod(HostObject object, const char* traceName, TDocInfoEntryFn entry, std::int32_t index,
                                std::int32_t* code, HostString* key, HostString* value) {
  MainCall call(object, traceName);
  call.trace.LogInt64(index, "index");
  if (code) *code = 0;
  if (value) ReleaseField(*value);
  if (key) ReleaseField(*key);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The flag goes in as 1: asked with 0, the engine turns a UTF-16 value
  // into 8-bit text in place, in the document itself.
  std::int32_t kind = 0, unicode = 1;
  const char* keyName = nullptr;
  const void* text = nullptr;
  const std::int32_t result = entry(pdf, index, &kind, &keyName, &text, &unicode);
  if (code) *code = kind;
  if (value) *value = result > 0 ? HostTextFromFlagged(text, unicode != 0, result) : nullptr;
  if (key) *key = keyName && *keyName ? HostTextFromAnsi(keyName) : nullptr;
  call.trace.LogInt64(kind, "DInfo");
  if (key) call.trace.LogString(*key, "Key");
  if (value) call.trace.LogString(*value, "Value");
  return call.ResultInt(result);
}

namespace {

std::int32_t GetInDocInfoMethod(HostObject object, std::int32_t key, HostString* value) {
  MainCall call(object, "GetInDocInfo");
  call.trace.LogInt64(key, "DInfo");
  if (value) ReleaseField(*value);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  const std::uint16_t* text = nullptr;
  const std::int32_t result = Tarvoni::GetInDocInfo(pdf, key, &text);
  if (value) {
    *value = result > 0 && text ? BuildHostStringUTF16(text) : nullptr;
    call.trace.LogString(*value, "Value");
  }
  return call.ResultInt(result);
}

std::int32_t GetInDocInfoExMethod(HostObject object, std::int32_t index, std::int32_t* code, HostString* key,
                                  HostString* value) {
  return DocInfoEntryMethod(object, "GetInDocInfoEx", &Tarvoni::GetInDocInfoEx, index, code, key, value);
}

HostString GetInMetadataMethod(HostObject object, std::int32_t pageNum) {
  MainCall call(object, "GetInMetadata");
  call.trace.LogInt64(pageNum, "PageNum");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  HostString result = nullptr;
  // The packet's bytes as they are: the host string carries no encoding.
  if (Tarvoni::GetInMetadata(pdf, pageNum, &data, &size) && data)
    result = BuildHostString(data, size, HostEncoding::None);
  return call.ResultString(result);
}

}  // namespace

#define TARVONI_MAIN_DEFINE_IMPORT_INFO_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_IMPORT_INFO(TARVONI_MAIN_DEFINE_IMPORT_INFO_WRAPPER)
#undef TARVONI_MAIN_DEFINE_IMPORT_INFO_WRAPPER
