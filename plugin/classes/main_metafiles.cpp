// Wrappers of the metafile methods of the main document class. The engine
// receives the path, buffer or handle first, then the view, then the
// position and size.
#include <cstdint>

#include "classes/geometry_records.h"
#include "classes/main_frame.h"
#include "classes/main_metafile_members.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Called after a method's own arguments have been traced, so the placement comes last in the trace
// of each method that inserts a metafile.
void TracePlacement(MainCall& call, double posX, double posY, double width, double height) {
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
}

// Copies a host rectangle into the engine's type in the order left, top, right, bottom. There is
// no nil check here: each caller tests view first.
Tarvoni::TRectL ViewOf(HostObject view) {
  const EngineIntRect r = HostRectToIntRect(view);
  return {r.left, r.top, r.right, r.bottom};
}

// Replaces a null path with an empty string, so the engine is handed a terminated string in either
// case. The pointer may belong to path, which therefore has to outlive its use.
const char* PathOf(FolderItemPath& path) {
  const char* native = path.GetPath();
  return native ? native : "";
}

// Last step of both file methods, which have checked the engine and the file by then. A null view
// means that the caller gave none. The local path lives until the engine has returned.
bool InsertFile(MainCall& call, IPDF* pdf, HostFolderItem file, const Tarvoni::TRectL* view, double posX,
                double posY, double width, double height) {
  FolderItemPath path(file);
  return call.ResultBool(Tarvoni::InsertMetafileA(pdf, PathOf(path), view, posX, posY, width, height));
}

// Last step of the four buffer methods. The caller does the locking and must keep data in scope
// until this returns, since the engine reads straight from the locked bytes.
bool InsertBytes(MainCall& call, IPDF* pdf, const HostLockedData& data, const Tarvoni::TRectL* view, double posX,
                 double posY, double width, double height) {
  return call.ResultBool(Tarvoni::InsertMetafileEx(pdf, data.data, static_cast<std::uint32_t>(data.length), view,
                                                   posX, posY, width, height));
}

bool InsertMetafileMethod(HostObject object, HostFolderItem file, double posX, double posY, double width,
                          double height) {
  MainCall call(object, "InsertMetafilefile");
  call.trace.LogFolderItem(file, "FileName");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // The engine is tested before the file, so without an engine a nil file gives a plain false and
  // no exception.
  if (!pdf) return false;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  return InsertFile(call, pdf, file, nullptr, posX, posY, width, height);
}

// Like InsertMetafileMethod, but with a view that is required. The file is tested first, so when
// both are nil the exception names the folderitem.
bool InsertMetafileExtMethod(HostObject object, HostFolderItem file, HostObject view, double posX, double posY,
                             double width, double height) {
  MainCall call(object, "InsertMetafileExtfile");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  if (!view) {
    RaiseNilObjectException("view is nil");
    return false;
  }
  // The engine gets the address of this copy, which stays valid until InsertFile has returned.
  const Tarvoni::TRectL r = ViewOf(view);
  return InsertFile(call, pdf, file, &r, posX, posY, width, height);
}

bool InsertMetafileExMMethod(HostObject object, HostMemoryBlock buffer, double posX, double posY, double width,
                             double height) {
  MainCall call(object, "InsertMetafileExM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  // Locks the whole block, from offset 0 over its full size.
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return InsertBytes(call, pdf, data, nullptr, posX, posY, width, height);
}

// The string serves as a container of bytes: it is locked as stored, with no encoding check and no
// conversion, because either could refuse or alter binary metafile data.
bool InsertMetafileExSMethod(HostObject object, HostString buffer, double posX, double posY, double width,
                             double height) {
  MainCall call(object, "InsertMetafileExS");
  call.trace.LogString(buffer, "Buffer");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockString(buffer);
  return InsertBytes(call, pdf, data, nullptr, posX, posY, width, height);
}

bool InsertMetafileExtExMMethod(HostObject object, HostMemoryBlock buffer, HostObject view, double posX, double posY,
                                double width, double height) {
  MainCall call(object, "InsertMetafileExtExM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // A nil view is a plain false, without an exception.
  if (!pdf || !view) return false;
  // The lock is taken only after the engine and the view have been checked, so a refused call
  // never touches the buffer.
  HostLockedData data;
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  const Tarvoni::TRectL r = ViewOf(view);
  return InsertBytes(call, pdf, data, &r, posX, posY, width, height);
}

bool InsertMetafileExtExSMethod(HostObject object, HostString buffer, HostObject view, double posX, double posY,
                                double width, double height) {
  MainCall call(object, "InsertMetafileExtExS");
  call.trace.LogString(buffer, "Buffer");
  call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // As in the memory block variant, a nil view gives false without an exception, unlike
  // InsertMetafileExtMethod, which raises one.
  if (!pdf || !view) return false;
  HostLockedData data;
  data.LockString(buffer);
  const Tarvoni::TRectL r = ViewOf(view);
  return InsertBytes(call, pdf, data, &r, posX, posY, width, height);
}

bool InsertMetafileFromHandleMethod(HostObject object, std::int32_t handle, double posX, double posY, double width,
                                    double height) {
  MainCall call(object, "InsertMetafileFromHandle");
  call.trace.LogInt64(handle, "hEnhMetafile");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The handle arrives as a 32-bit integer and is widened with its sign before it becomes a
  // pointer: on a 64-bit system -2 turns into 0xFFFFFFFFFFFFFFFE. Casting through an unsigned type
  // would leave the upper half zero and give a different handle.
  return call.ResultBool(Tarvoni::InsertMetafileFromHandle(pdf, reinterpret_cast<const void*>(static_cast<std::intptr_t>(handle)), nullptr, posX,
                                                           posY, width, height));
}

bool InsertMetafileFromHandleExMethod(HostObject object, std::int32_t handle, HostObject view, double posX,
                                      double posY, double width, double height) {
  MainCall call(object, "InsertMetafileFromHandleEx");
  call.trace.LogInt64(handle, "hEnhMetafile");
  call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TRectL r{};
  // A nil view is allowed here. The engine then receives a null pointer, not the zeroed rectangle,
  // and the call equals InsertMetafileFromHandle.
  if (view) r = ViewOf(view);
  return call.ResultBool(Tarvoni::InsertMetafileFromHandle(pdf, reinterpret_cast<const void*>(static_cast<std::intptr_t>(handle)),
                                                           view ? &r : nullptr, posX, posY, width, height));
}

std::int32_t ConvertEMFSpoolMethod(HostObject object, HostFolderItem file, double leftMargin, double topMargin,
                                   std::int32_t flags) {
  MainCall call(object, "ConvertEMFSpool");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogDouble(leftMargin, "LeftMargin");
  call.trace.LogDouble(topMargin, "TopMargin");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    // The call is finished before the exception is raised; the other methods here that raise one
    // for a nil file do so without this step.
    call.Finish();
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  // The flags are a signed integer on the host's side; the cast keeps their bits, so a set top bit
  // survives.
  return call.ResultInt(Tarvoni::ConvertEMFSpoolA(pdf, PathOf(path), leftMargin, topMargin,
                                                  static_cast<std::uint32_t>(flags)));
}

// Either pointer may be null. The trace shows both labels twice when the engine is there: first
// the values the caller passed in, then the ones the engine gave.
bool GetWMFDefExtentMethod(HostObject object, std::int32_t* width, std::int32_t* height) {
  MainCall call(object, "GetWMFDefExtent");
  call.trace.LogInt64(width ? *width : 0, "Width");
  call.trace.LogInt64(height ? *height : 0, "Height");
  // Cleared after the incoming values are traced but before the engine is tested, so a call
  // without an engine leaves zeros and not the caller's old numbers.
  if (width) *width = 0;
  if (height) *height = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Locals give the engine valid addresses even when the caller passed null. They are copied back
  // whatever ok says, so after a failure the caller sees what the engine left in them, or 0 if it
  // wrote nothing.
  std::int32_t w = 0, h = 0;
  const std::int32_t ok = Tarvoni::GetWMFDefExtent(pdf, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  call.trace.LogInt64(w, "Width");
  call.trace.LogInt64(h, "Height");
  return call.ResultBool(ok);
}

bool SetEMFPatternDistanceMethod(HostObject object, double value) {
  MainCall call(object, "SetEMFPatternDistance");
  call.trace.LogDouble(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetEMFPatternDistance(pdf, value));
}

double GetEMFPatternDistanceMethod(HostObject object) {
  MainCall call(object, "GetEMFPatternDistance");
  IPDF* pdf = call.Engine();
  // Without an engine the result is 0, which a caller cannot tell from a distance of 0.
  if (!pdf) return 0;
  return call.ResultDouble(Tarvoni::GetEMFPatternDistance(pdf));
}

bool SetEMFFrameDPIMethod(HostObject object, std::int32_t dpiX, std::int32_t dpiY) {
  MainCall call(object, "SetEMFFrameDPI");
  call.trace.LogInt64(dpiX, "DPIX");
  call.trace.LogInt64(dpiY, "DPIY");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetEMFFrameDPI(pdf, dpiX, dpiY));
}

bool SetMetaConvFlagsMethod(HostObject object, std::int32_t flags) {
  MainCall call(object, "SetMetaConvFlags");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Passed on bit for bit, as the flags of ConvertEMFSpool are.
  return call.ResultBool(Tarvoni::SetMetaConvFlags(pdf, static_cast<std::uint32_t>(flags)));
}

bool SetWMFDefExtentMethod(HostObject object, std::int32_t width, std::int32_t height) {
  MainCall call(object, "SetWMFDefExtent");
  call.trace.LogInt64(width, "Width");
  call.trace.LogInt64(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetWMFDefExtent(pdf, width, height));
}

bool SetWMFPixelPerInchMethod(HostObject object, std::int32_t value) {
  MainCall call(object, "SetWMFPixelPerInch");
  call.trace.LogInt64(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetWMFPixelPerInch(pdf, value));
}

// A measured frame as a new rectangle (host order left, bottom, right,
// top), or nil when the engine failed.
HostObject FrameResult(MainCall& call, std::int32_t ok, const Tarvoni::TRectL& r) {
  HostObject result = nullptr;
  // Only exactly 1 counts as success; any other value, nonzero ones included, gives nil.
  if (ok == 1) {
    // Top and bottom change places on the way to the host: Left 10, Top 20, Right 110, Bottom 70
    // becomes {10, 70, 110, 20}. ViewOf goes the other way by field name and needs no such
    // reordering.
    const std::int32_t box[4] = {r.Left, r.Bottom, r.Right, r.Top};
    result = MakeHostRect2(box);
  }
  return call.ResultObject(result);
}

HostObject GetLogMetafileSizeMethod(HostObject object, HostFolderItem file) {
  MainCall call(object, "GetLogMetafileSize");
  call.trace.LogFolderItem(file, "FileName");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return nullptr;
  }
  FolderItemPath path(file);
  Tarvoni::TRectL r{};
  // FrameResult takes r by reference and reads it in its body, after the engine call in the
  // argument list has filled it. Were r passed by value, the copy could be made before the call
  // and hold zeros.
  return FrameResult(call, Tarvoni::GetLogMetafileSizeA(pdf, PathOf(path), &r), r);
}

// Measures metafile data held in memory; the block stays locked in data until the result object
// has been built.
HostObject GetLogMetafileSizeExMMethod(HostObject object, HostMemoryBlock buffer) {
  MainCall call(object, "GetLogMetafileSizeExM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  HostLockedData data;
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  Tarvoni::TRectL r{};
  return FrameResult(call,
                     Tarvoni::GetLogMetafileSizeEx(pdf, data.data, static_cast<std::uint32_t>(data.length), &r), r);
}

// Differs from the memory block variant only in how the bytes are locked; the string's content is
// again taken as stored.
HostObject GetLogMetafileSizeExSMethod(HostObject object, HostString buffer) {
  MainCall call(object, "GetLogMetafileSizeExS");
  call.trace.LogString(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  HostLockedData data;
  data.LockString(buffer);
  Tarvoni::TRectL r{};
  return FrameResult(call,
                     Tarvoni::GetLogMetafileSizeEx(pdf, data.data, static_cast<std::uint32_t>(data.length), &r), r);
}

} // namespace

// Pastes each listed name into a wrapper and into the function it hands out, so an entry Foo needs
// a FooMethod with the matching signature above. Adding a method takes both the list entry and the
// function.
#define TARVONI_MAIN_DEFINE_METAFILE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_METAFILES(TARVONI_MAIN_DEFINE_METAFILE_WRAPPER)
#undef TARVONI_MAIN_DEFINE_METAFILE_WRAPPER
