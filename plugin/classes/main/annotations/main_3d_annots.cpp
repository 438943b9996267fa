// Wrappers of the 3D annotation methods of the main document class: texts
// go to the engine as 8-bit text, view references travel as the host's
// integers; the engine does the work.
#include <cstdint>
#include <cstring>

#include "classes/main/annotations/main_3d_annots.h"
#include "classes/main/main_frame.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// A camera matrix is 12 doubles.
constexpr std::int64_t kMatrixBytes = 12 * sizeof(double);

// Turns the integer a host program kept back into the engine's pointer. Only a value that
// Create3DView returned is meaningful; 0 becomes a null pointer.
void* ViewOf(std::intptr_t reference) { return reinterpret_cast<void*>(reference); }

std::int32_t Create3DAnnotEntry(HostObject object, double x, double y, double w, double h, HostString author,
                                HostString name, HostString u3dFile, HostString image) {
  // The entries share one course: open the call, trace the arguments, fetch the engine, check the
  // texts, call the engine and hand the result back through the call. Tracing comes first, so a
  // refused call still shows its arguments.
  MainCall call(object, "Create3DAnnot");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogDouble(w, "Width");
  call.trace.LogDouble(h, "Height");
  call.trace.LogString(author, "Author");
  call.trace.LogString(name, "Name");
  call.trace.LogString(u3dFile, "U3DFile");
  call.trace.LogString(image, "Image");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, name, u3dFile, image})) return 0;
  // One converter per text, all in scope until the engine has returned, because the pointers from
  // Ansi may refer to their buffers.
  HostStringConverter a, n, f, i;
  a.Attach(author);
  n.Attach(name);
  f.Attach(u3dFile);
  i.Attach(image);
  return call.ResultInt(Tarvoni::Create3DAnnot(pdf, x, y, w, h, a.Ansi(), n.Ansi(), f.Ansi(), i.Ansi()));
}

std::intptr_t Create3DViewEntry(HostObject object, std::int32_t annot, HostString name, bool setAsDefault,
                                HostMemoryBlock matrix, double camDistance, std::int32_t renderingMode,
                                std::int32_t lightingScheme) {
  MainCall call(object, "Create3DView");
  call.trace.LogInt64(annot, "Base3DAnnot");
  call.trace.LogString(name, "Name");
  call.trace.LogBool(setAsDefault, "SetAsDefault");
  call.trace.LogMemoryBlock(matrix, "Matrix");
  call.trace.LogDouble(camDistance, "CamDistance");
  call.trace.LogInt64(renderingMode, "RM");
  call.trace.LogInt64(lightingScheme, "LS");
  IPDF* pdf = call.Engine();
  // A nil matrix is allowed and skips the size check below; the engine then gets a null pointer
  // for it.
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  // A block too short for 12 doubles would be read past its end: refused.
  if (matrix && MemoryBlockSize(matrix) < kMatrixBytes) {
    // No Result function runs on this path, so the call is closed by hand before the exception is
    // raised. The limit is 12 times 8, or 96 bytes: a block of 95 is refused, and of a longer one
    // only the first 96 are read.
    call.Finish();
    RaiseOutOfBoundsException(MemoryBlockSize(matrix), kMatrixBytes, INT64_MAX, "Matrix", "Create3DView");
    return 0;
  }
  // The copy gives the engine properly aligned doubles wherever the block's data starts. Without a
  // matrix the array stays uninitialized, which is why the call passes null then and not the
  // array.
  double values[12];
  if (matrix) std::memcpy(values, MemoryBlockData(matrix), sizeof(values));
  HostStringConverter n;
  n.Attach(name);
  void* view = Tarvoni::Create3DView(pdf, static_cast<std::uint32_t>(annot), n.Ansi(), setAsDefault,
                                     matrix ? values : nullptr, camDistance, renderingMode, lightingScheme);
  // A host program keeps the reference as an integer: traced as one.
  const auto reference = reinterpret_cast<std::intptr_t>(view);
  // Stands in for ResultInt, whose 32-bit integer would cut a 64-bit pointer; tracing and closing
  // the call are therefore written out.
  call.trace.LogInt64(reference, "Result");
  call.Finish();
  return reference;
}

bool Create3DBackgroundEntry(HostObject object, std::intptr_t view, std::int32_t color) {
  MainCall call(object, "Create3DBackground");
  call.trace.LogInt64(view, "IView");
  call.trace.LogInt64(color, "BackColor");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The cast keeps the bits of the host's signed colour: -1 reaches the engine as 0xFFFFFFFF.
  return call.ResultBool(Tarvoni::Create3DBackground(pdf, ViewOf(view), static_cast<std::uint32_t>(color)));
}

bool Create3DProjectionEntry(HostObject object, std::intptr_t view, std::int32_t projType, std::int32_t scaleType,
                             double diameter, double fov) {
  MainCall call(object, "Create3DProjection");
  call.trace.LogInt64(view, "IView");
  call.trace.LogInt64(projType, "ProjType");
  call.trace.LogInt64(scaleType, "ScaleType");
  call.trace.LogDouble(diameter, "Diameter");
  call.trace.LogDouble(fov, "FOV");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::Create3DProjection(pdf, ViewOf(view), projType, scaleType, diameter, fov));
}

// Needs the annotation handle as well as the view; a view of 0 reaches the engine as a null
// pointer beside the unchanged named code.
std::int32_t Create3DGotoViewActionEntry(HostObject object, std::int32_t annot, std::intptr_t view,
                                         std::int32_t named) {
  MainCall call(object, "Create3DGotoViewAction");
  call.trace.LogInt64(annot, "Base3DAnnot");
  call.trace.LogInt64(view, "IView");
  call.trace.LogInt64(named, "Named");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::Create3DGotoViewAction(pdf, static_cast<std::uint32_t>(annot), ViewOf(view), named));
}

bool Set3DAnnotPropsEntry(HostObject object, std::int32_t annot, std::int32_t actType, std::int32_t deActType,
                          std::int32_t instType, std::int32_t deInstType, bool toolbar, bool modelTree) {
  MainCall call(object, "Set3DAnnotProps");
  call.trace.LogInt64(annot, "Annot");
  call.trace.LogInt64(actType, "ActType");
  call.trace.LogInt64(deActType, "DeActType");
  call.trace.LogInt64(instType, "InstType");
  call.trace.LogInt64(deInstType, "DeInstType");
  call.trace.LogBool(toolbar, "DisplayToolbar");
  call.trace.LogBool(modelTree, "DisplayModelTree");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Annotation handles are signed for the host and unsigned for the engine, so a handle of -1
  // arrives there as 4294967295.
  return call.ResultBool(Tarvoni::Set3DAnnotProps(pdf, static_cast<std::uint32_t>(annot), actType, deActType, instType,
                                                  deInstType, toolbar, modelTree));
}

bool Set3DAnnotScriptAnsiEntry(HostObject object, std::int32_t annot, HostString value) {
  // The trace uses the engine-style name ending in A, while the host's method ends in Ansi.
  MainCall call(object, "Set3DAnnotScriptA");
  call.trace.LogInt64(annot, "Annot");
  call.trace.LogString(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({value})) return false;
  HostStringConverter v;
  v.Attach(value);
  const char* text = v.Ansi();
  // Measured after the conversion, in bytes of the 8-bit text, since that is what the engine
  // receives. A null text counts as 0 and keeps strlen from reading through a null pointer; an
  // embedded zero byte ends the script.
  const auto length = static_cast<std::int32_t>(text ? std::strlen(text) : 0);
  return call.ResultBool(Tarvoni::Set3DAnnotScript(pdf, static_cast<std::uint32_t>(annot), text, length));
}

}  // namespace

#define TARVONI_3D_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Each row of the header's list becomes one Wrapper_ function that returns the address of the
// entry of the same name. A new method needs both a row and a function called like the row with
// Entry at the end, otherwise this expansion does not compile.
TARVONI_MAIN_3D_ANNOTS(TARVONI_3D_DEFINE_WRAPPER)
#undef TARVONI_3D_DEFINE_WRAPPER
