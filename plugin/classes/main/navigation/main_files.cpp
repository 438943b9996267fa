// Wrappers of the embedded-file methods of the main document class: files
// attached from folder items, MemoryBlocks or Strings, associated with
// document objects, found, counted and deleted.
#include <cstdint>

#include "classes/main/buffer_arguments.h"
#include "classes/main/navigation/main_files.h"
#include "classes/main/main_frame.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_memory_blocks.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Arguments reach the trace before the engine is asked for, so a call that stops early has still
// logged them. The failure value is 0 on each early return.
std::int32_t AttachFileEntry(HostObject object, HostFolderItem file, HostString description, bool compress) {
  MainCall call(object, "AttachFileWfile");
  call.trace.LogFolderItem(file, "aFilePath");
  call.trace.LogString(description, "aDescription");
  call.trace.LogBool(compress, "Compress");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({description})) return 0;
  // This test comes after the engine and encoding checks, so a nil file raises the host exception
  // only when both have passed; otherwise the call returns 0 without it.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  const char* native = path.GetPath();
  HostStringConverter desc;
  desc.Attach(description);
  // A null or empty path both reach the engine as a null pointer, so it sees a single form of "no
  // path". The description goes in its 8-bit form here, while AttachBytes sends UTF-16. path and
  // desc stay in scope until the engine has returned.
  return call.ResultInt(Tarvoni::AttachFileA(pdf, native && *native ? native : nullptr, desc.Ansi(), compress));
}

// The buffer goes unchanged; the names as UTF-16, Description checked first.
std::int32_t AttachBytes(MainCall& call, IPDF* pdf, const HostLockedData& data, HostString fileName,
                         HostString description, bool compress) {
  HostStringConverter name, desc;
  name.Attach(fileName);
  desc.Attach(description);
  const EngineBytes bytes = KnownBytes(data);
  return call.ResultInt(
      Tarvoni::AttachFileExW(pdf, bytes.data, bytes.size, name.UTF16(), desc.UTF16(), compress));
}

// MemoryBlock form of AttachFileEx. It differs from the String form only in how the buffer is
// locked; both end in AttachBytes.
std::int32_t AttachFileExMEntry(HostObject object, HostMemoryBlock buffer, HostString fileName,
                                HostString description, bool compress) {
  MainCall call(object, "AttachFileExWfileM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  call.trace.LogString(fileName, "aFileName");
  call.trace.LogString(description, "aDescription");
  call.trace.LogBool(compress, "Compress");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({description, fileName})) return 0;
  HostLockedData data;
  // A nil block is no error here, unlike a nil folder item in AttachFileEntry: data stays unlocked
  // and the call goes on. data belongs to this function, so the lock object outlives the engine
  // call inside AttachBytes.
  if (buffer) data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return AttachBytes(call, pdf, data, fileName, description, compress);
}

std::int32_t AttachFileExSEntry(HostObject object, HostString buffer, HostString fileName, HostString description,
                                bool compress) {
  MainCall call(object, "AttachFileExWfileS");
  call.trace.LogString(buffer, "Buffer");
  call.trace.LogString(fileName, "aFileName");
  call.trace.LogString(description, "aDescription");
  call.trace.LogBool(compress, "Compress");
  IPDF* pdf = call.Engine();
  // Only the two names are checked for an encoding. The buffer is taken as raw bytes, so its
  // encoding does not matter.
  if (!pdf || !call.TextsHaveEncoding({description, fileName})) return 0;
  HostLockedData data;
  data.LockString(buffer);
  return AttachBytes(call, pdf, data, fileName, description, compress);
}

bool AssociateEmbFileEntry(HostObject object, std::int32_t destObject, std::int32_t destHandle,
                           std::int32_t relationship, std::uint32_t embFile) {
  MainCall call(object, "AssociateEmbFile");
  call.trace.LogInt64(destObject, "DestObject");
  call.trace.LogInt64(destHandle, "DestHandle");
  call.trace.LogInt64(relationship, "Relationship");
  // embFile is unsigned 32-bit; the 64-bit trace call has room for its whole range.
  call.trace.LogInt64(embFile, "EmbFile");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::AssociateEmbFile(pdf, destObject, destHandle, relationship, embFile));
}

// No text check: a name without an encoding still searches.
std::int32_t FindEmbeddedFileEntry(HostObject object, HostString name) {
  MainCall call(object, "FindEmbeddedFile");
  call.trace.LogString(name, "Name");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostStringConverter text;
  text.Attach(name);
  return call.ResultInt(Tarvoni::FindEmbeddedFileW(pdf, text.UTF16()));
}

std::int32_t GetEmbeddedFileCountEntry(HostObject object) {
  MainCall call(object, "GetEmbeddedFileCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetEmbeddedFileCount(pdf));
}

bool DeleteEmbeddedFileEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "DeleteEmbeddedFile");
  call.trace.LogInt64(handle, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The host passes a signed Integer while the engine takes an unsigned handle, so the bits are
  // kept and reinterpreted: -1 arrives as 4294967295. Rejecting such a handle is left to the
  // engine.
  return call.ResultBool(Tarvoni::DeleteEmbeddedFile(pdf, static_cast<std::uint32_t>(handle)));
}

}  // namespace

// For the row AttachFile this yields Wrapper_AttachFile, which returns the address of
// AttachFileEntry as a host entry. The signature string falls into the variadic part and is
// dropped.
#define TARVONI_FILES_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Expanded outside the unnamed namespace, so that these definitions match the declarations in the
// header. A row without a matching Entry function does not compile.
TARVONI_MAIN_FILES(TARVONI_FILES_DEFINE_WRAPPER)
#undef TARVONI_FILES_DEFINE_WRAPPER
