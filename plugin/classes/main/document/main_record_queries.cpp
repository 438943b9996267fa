// Main-class methods that hand out record objects of the document.
#include <cstdint>

#include "classes/records/colour/colour_profile_records.h"
#include "classes/records/images/image_object_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/document/main_record_queries.h"
#include "classes/records/navigation/measure_records.h"
#include "classes/records/page_records.h"
#include "classes/records/settings_records.h"
#include "host/folder_item_path.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

using Tarvoni::IPDF;

// The host object is passed along with the engine pointer, so GetImageObjectOf has both when it
// builds the result.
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
  // The engine and PageToHost take the same signed number, so it is converted once. Values above
  // 0x7FFFFFFF turn negative: 0xFFFFFFFF becomes -1.
  const auto number = static_cast<std::int32_t>(pageNum);
  return call.ResultObject(PageToHost(object, Tarvoni::GetPageObject(pdf, number), number));
}

HostObject GetOutputIntentMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetOutputIntent");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFOutputIntent record{};
  // Set before the call on an otherwise zeroed record, so that the engine can read the size of the
  // record it is to fill.
  record.StructSize = sizeof(record);
  // A refused index still ends through ResultObject, so the nil result passes through the call
  // object like a successful one.
  if (!Tarvoni::GetOutputIntent(pdf, index, &record)) return call.ResultObject(nullptr);
  return call.ResultObject(MakeHostOutputIntent(&record));
}

HostObject GetViewportMethod(HostObject object, std::uint32_t pageNum, std::int32_t index) {
  MainCall call(object, "GetViewport");
  call.trace.LogUInt64(pageNum, "Page");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFViewport record{};
  record.StructSize = sizeof(record);
  // The host's signed index is passed as unsigned, so -1 arrives as 4294967295.
  if (!Tarvoni::GetViewport(pdf, pageNum, static_cast<std::uint32_t>(index), &record)) return call.ResultObject(nullptr);
  return call.ResultObject(MakeHostViewport(&record));
}

std::int32_t GetViewportCountMethod(HostObject object, std::uint32_t pageNum) {
  MainCall call(object, "GetViewportCount");
  call.trace.LogUInt64(pageNum, "Page");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetViewportCount(pdf, pageNum));
}

std::int32_t AddOutputIntentMethod(HostObject object, HostFolderItem file) {
  // A nil file is refused before the call object exists, so it leaves no trace entry for this
  // method; OpenOutputFileMethod traces first.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  MainCall call(object, "AddOutputIntentWfile");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Logged after the engine check, so a call without an engine does not record the file.
  call.trace.LogFolderItem(file, "file");
  FolderItemPath path(file);
  const char* native = path.GetPath();
  return call.ResultInt(Tarvoni::AddRenderingIntentA(pdf, native ? native : ""));
}

// Common end of the two byte-buffer methods. It finishes the caller's own call object, and the
// caller's locked data must still be in scope because only its pointer and length are passed on.
std::int32_t AddOutputIntentBytes(MainCall& call, IPDF* pdf, const HostLockedData& data) {
  return call.ResultInt(Tarvoni::AddRenderingIntentEx(pdf, data.data, static_cast<std::uint32_t>(data.length)));
}

std::int32_t AddOutputIntentExMMethod(HostObject object, HostMemoryBlock buffer) {
  MainCall call(object, "AddOutputIntentExM");
  call.trace.LogMemoryBlock(buffer, "buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  // A nil block is not locked, and data then goes to the engine just as it was constructed.
  if (buffer) data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return AddOutputIntentBytes(call, pdf, data);
}

std::int32_t AddOutputIntentExSMethod(HostObject object, HostString buffer) {
  MainCall call(object, "AddOutputIntentExS");
  call.trace.LogString(buffer, "buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  // The string's bytes are locked without conversion, since they are profile data and not text.
  data.LockString(buffer);
  return AddOutputIntentBytes(call, pdf, data);
}

bool OptimizeMethod(HostObject object, std::int32_t flags, HostObject params) {
  MainCall call(object, "Optimize");
  call.trace.LogInt64(flags, "Flags");
  call.trace.LogPointer(params, "params");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TOptimizeParams record{};
  // The && keeps nil params away from OptimizeParamsToEngine. Nil params and a failed conversion
  // both lead to a null pointer, and the engine is called in either case. The record lives in this
  // method so that the pointer holds during the call.
  Tarvoni::TOptimizeParams* passed = params && OptimizeParamsToEngine(params, &record) ? &record : nullptr;
  return call.ResultBool(Tarvoni::Optimize(pdf, flags, passed));
}

}  // namespace

// Gives each listed method a wrapper that other files can link to, although the method itself sits
// in the unnamed namespace.
#define TARVONI_MAIN_DEFINE_RECORD_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_RECORD_QUERIES(TARVONI_MAIN_DEFINE_RECORD_WRAPPER)
#undef TARVONI_MAIN_DEFINE_RECORD_WRAPPER
