// Wrappers of the metafile methods of the main document class. The engine
// receives the path, buffer or handle first, then the view, then the
// position and size.
#include <cstdint>

#include "classes/main/buffer_arguments.h"
#include "classes/records/geometry_records.h"
#include "classes/main/main_forwarding.h"
#include "classes/main/main_frame.h"
#include "classes/main/images/main_metafile_members.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Shared by the ForwardFlag setters below, so that they all ask for the same point of the engine
// check.
constexpr auto kFrame = EngineCheck::AfterTrace;

// Called after the source and the view have been traced, which keeps the trace in the order of the
// host declaration.
void TracePlacement(MainCall& call, double posX, double posY, double width, double height) {
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
}

// The view must not be nil here: the callers test it first, each with its own answer to a nil
// view. The edges are copied as they are, without sorting or scaling.
Tarvoni::TRectL ViewOf(HostObject view) {
  const EngineIntRect r = HostRectToIntRect(view);
  return {r.left, r.top, r.right, r.bottom};
}

// Replaces a null path by a literal, so the engine gets a valid pointer in any case. The text
// comes from the path object, which is why the callers keep it as a named local until the engine
// call has returned.
const char* PathOf(FolderItemPath& path) {
  const char* native = path.GetPath();
  return native ? native : "";
}

// The folder-item methods, with or without a view: a nil file is refused
// before a nil view.
bool InsertMetafileFile(HostObject object, const char* traceName, HostFolderItem file, bool hasView, HostObject view,
                        double posX, double posY, double width, double height) {
  // The arguments are traced before any check, so a refused call still shows what it was given.
  MainCall call(object, traceName);
  call.trace.LogFolderItem(file, "FileName");
  if (hasView) call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // A missing engine is tested before the nil file, so in that case the result is a plain false
  // without an exception.
  if (!pdf) return false;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  // The null view passed by InsertMetafileMethod is no error; hasView tells it apart from a nil
  // view that the host handed to the Ext method.
  if (hasView && !view) {
    RaiseNilObjectException("view is nil");
    return false;
  }
  // Declared outside the condition because the engine receives its address. Without a view the
  // engine gets a null pointer instead, not a pointer to this zeroed rectangle.
  Tarvoni::TRectL r{};
  if (hasView) r = ViewOf(view);
  FolderItemPath path(file);
  return call.ResultBool(
      Tarvoni::InsertMetafileA(pdf, PathOf(path), hasView ? &r : nullptr, posX, posY, width, height));
}

// The memory-block and string methods, with or without a view: a nil view
// is a plain false, without an exception.
template <class Buffer>
bool InsertMetafileBuffer(HostObject object, const char* traceName, Buffer buffer, bool hasView, HostObject view,
                          double posX, double posY, double width, double height) {
  // The type of Buffer, a memory block or a string, selects the overloads of TraceBuffer and
  // LockBuffer; all other steps are common to both.
  MainCall call(object, traceName);
  TraceBuffer(call.trace, buffer, "Buffer");
  if (hasView) call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || (hasView && !view)) return false;
  // The lock object has function scope, so it still exists while the engine reads the bytes.
  HostLockedData data;
  LockBuffer(data, buffer);
  Tarvoni::TRectL r{};
  if (hasView) r = ViewOf(view);
  return call.ResultBool(Tarvoni::InsertMetafileEx(pdf, KnownBytes(data).data, KnownBytes(data).size,
                                                   hasView ? &r : nullptr, posX, posY, width, height));
}

// The handle methods: a nil view is no view.
bool InsertMetafileHandle(HostObject object, const char* traceName, std::int32_t handle, bool hasView,
                          HostObject view, double posX, double posY, double width, double height) {
  // Here hasView only decides whether the view is traced. The view pointer itself decides what the
  // engine gets, so InsertMetafileFromHandleEx with a nil view places the metafile just as
  // InsertMetafileFromHandle does.
  MainCall call(object, traceName);
  call.trace.LogInt64(handle, "hEnhMetafile");
  if (hasView) call.trace.LogPointer(view, "view");
  TracePlacement(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TRectL r{};
  if (view) r = ViewOf(view);
  // The 32-bit handle is widened with its sign before it becomes a pointer. On a 64-bit build the
  // handle -2 turns into 0xFFFFFFFFFFFFFFFE, and a positive handle keeps its value with zero upper
  // bits.
  return call.ResultBool(Tarvoni::InsertMetafileFromHandle(
      pdf, reinterpret_cast<const void*>(static_cast<std::intptr_t>(handle)), view ? &r : nullptr, posX, posY, width,
      height));
}

// The trace name is a literal of its own and can differ from the method's identifier, as it does
// here, so look for the literal when reading a trace.
bool InsertMetafileMethod(HostObject object, HostFolderItem file, double posX, double posY, double width,
                          double height) {
  return InsertMetafileFile(object, "InsertMetafilefile", file, false, nullptr, posX, posY, width, height);
}
bool InsertMetafileExtMethod(HostObject object, HostFolderItem file, HostObject view, double posX, double posY,
                             double width, double height) {
  return InsertMetafileFile(object, "InsertMetafileExtfile", file, true, view, posX, posY, width, height);
}
bool InsertMetafileExMMethod(HostObject object, HostMemoryBlock buffer, double posX, double posY, double width,
                             double height) {
  return InsertMetafileBuffer(object, "InsertMetafileExM", buffer, false, nullptr, posX, posY, width, height);
}
bool InsertMetafileExSMethod(HostObject object, HostString buffer, double posX, double posY, double width,
                             double height) {
  return InsertMetafileBuffer(object, "InsertMetafileExS", buffer, false, nullptr, posX, posY, width, height);
}
// Passing true makes the view mandatory: nil ends the call with false before the buffer is locked.
bool InsertMetafileExtExMMethod(HostObject object, HostMemoryBlock buffer, HostObject view, double posX, double posY,
                                double width, double height) {
  return InsertMetafileBuffer(object, "InsertMetafileExtExM", buffer, true, view, posX, posY, width, height);
}
bool InsertMetafileExtExSMethod(HostObject object, HostString buffer, HostObject view, double posX, double posY,
                                double width, double height) {
  return InsertMetafileBuffer(object, "InsertMetafileExtExS", buffer, true, view, posX, posY, width, height);
}
bool InsertMetafileFromHandleMethod(HostObject object, std::int32_t handle, double posX, double posY, double width,
                                    double height) {
  return InsertMetafileHandle(object, "InsertMetafileFromHandle", handle, false, nullptr, posX, posY, width, height);
}
bool InsertMetafileFromHandleExMethod(HostObject object, std::int32_t handle, HostObject view, double posX,
                                      double posY, double width, double height) {
  return InsertMetafileHandle(object, "InsertMetafileFromHandleEx", handle, true, view, posX, posY, width, height);
}

// Returns 0 without an engine and for a nil file, but only the nil file also raises an exception.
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
    call.Finish();
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  // The cast keeps all 32 bits: flags of -1 are traced as -1 and reach the engine as 0xFFFFFFFF.
  return call.ResultInt(Tarvoni::ConvertEMFSpoolA(pdf, PathOf(path), leftMargin, topMargin,
                                                  static_cast<std::uint32_t>(flags)));
}

// Both parameters are passed by reference from the host, so their incoming values are traced first
// and then overwritten.
bool GetWMFDefExtentMethod(HostObject object, std::int32_t* width, std::int32_t* height) {
  MainCall call(object, "GetWMFDefExtent");
  call.trace.LogInt64(width ? *width : 0, "Width");
  call.trace.LogInt64(height ? *height : 0, "Height");
  // Cleared before the engine check, so that a caller who passes 640 and has no engine gets 0 back
  // with the false, not the old 640.
  if (width) *width = 0;
  if (height) *height = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Locals give the engine two valid addresses even if a host pointer is null.
  std::int32_t w = 0, h = 0;
  const std::int32_t ok = Tarvoni::GetWMFDefExtent(pdf, &w, &h);
  // Copied back whatever the engine returned; only the Boolean result tells the caller whether the
  // numbers count.
  if (width) *width = w;
  if (height) *height = h;
  // The same labels appear a second time in the trace, now with the values that came out.
  call.trace.LogInt64(w, "Width");
  call.trace.LogInt64(h, "Height");
  return call.ResultBool(ok);
}

// The labels in braces pair up by position with the values at the end of the call, so both lists
// must keep the same length and order.
bool SetEMFPatternDistanceMethod(HostObject object, double value) {
  return ForwardFlag(object, "SetEMFPatternDistance", kFrame, {"value"}, &Tarvoni::SetEMFPatternDistance, value);
}

// Without an engine the result is 0, which the caller cannot tell from a distance of 0.
double GetEMFPatternDistanceMethod(HostObject object) {
  MainCall call(object, "GetEMFPatternDistance");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultDouble(Tarvoni::GetEMFPatternDistance(pdf));
}

bool SetEMFFrameDPIMethod(HostObject object, std::int32_t dpiX, std::int32_t dpiY) {
  return ForwardFlag(object, "SetEMFFrameDPI", kFrame, {"DPIX", "DPIY"}, &Tarvoni::SetEMFFrameDPI, dpiX, dpiY);
}
// The flags are traced as the signed host value and reach the engine as
// their 32 bits.
bool SetMetaConvFlagsMethod(HostObject object, std::int32_t flags) {
  return ForwardFlag(object, "SetMetaConvFlags", kFrame, {"Flags"}, &Tarvoni::SetMetaConvFlags, flags);
}
bool SetWMFDefExtentMethod(HostObject object, std::int32_t width, std::int32_t height) {
  return ForwardFlag(object, "SetWMFDefExtent", kFrame, {"Width", "Height"}, &Tarvoni::SetWMFDefExtent, width,
                     height);
}
bool SetWMFPixelPerInchMethod(HostObject object, std::int32_t value) {
  return ForwardFlag(object, "SetWMFPixelPerInch", kFrame, {"Value"}, &Tarvoni::SetWMFPixelPerInch, value);
}

// A measured frame as a new rectangle (host order left, bottom, right,
// top), or nil when the engine failed.
HostObject FrameResult(MainCall& call, std::int32_t ok, const Tarvoni::TRectL& r) {
  // Only a return value of exactly 1 counts as success. A frame with Left 0, Top 0, Right 200 and
  // Bottom 100 is handed on as {0, 100, 200, 0}.
  HostObject result = nullptr;
  if (ok == 1) {
    const std::int32_t box[4] = {r.Left, r.Bottom, r.Right, r.Top};
    result = MakeHostRect2(box);
  }
  return call.ResultObject(result);
}

// A nil result can mean a missing engine or a failed measurement; a nil file raises an exception
// as well.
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
  // FrameResult takes r by reference, so it reads the rectangle after the engine has filled it.
  // Passed by value, r could be copied before the engine call, as the order of argument evaluation
  // is not fixed.
  return FrameResult(call, Tarvoni::GetLogMetafileSizeA(pdf, PathOf(path), &r), r);
}

// Measures without placing anything; the buffer type selects the trace and lock overloads as in
// InsertMetafileBuffer.
template <class Buffer>
HostObject LogMetafileSizeOfBuffer(HostObject object, const char* traceName, Buffer buffer) {
  MainCall call(object, traceName);
  TraceBuffer(call.trace, buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  HostLockedData data;
  LockBuffer(data, buffer);
  Tarvoni::TRectL r{};
  return FrameResult(call,
                     Tarvoni::GetLogMetafileSizeEx(pdf, KnownBytes(data).data, KnownBytes(data).size, &r), r);
}
HostObject GetLogMetafileSizeExMMethod(HostObject object, HostMemoryBlock buffer) {
  return LogMetafileSizeOfBuffer(object, "GetLogMetafileSizeExM", buffer);
}
HostObject GetLogMetafileSizeExSMethod(HostObject object, HostString buffer) {
  return LogMetafileSizeOfBuffer(object, "GetLogMetafileSizeExS", buffer);
}

} // namespace

// Each row of the list needs a function here called name plus Method, so a new row without one
// does not compile. The expansion stands outside the unnamed namespace, which gives the wrappers
// external linkage while the methods stay local to this unit.
#define TARVONI_MAIN_DEFINE_METAFILE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_METAFILES(TARVONI_MAIN_DEFINE_METAFILE_WRAPPER)
#undef TARVONI_MAIN_DEFINE_METAFILE_WRAPPER
