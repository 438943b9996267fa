// Wrappers of the layer methods of the main document class. Each converts
// its arguments, calls one engine operation and converts the result; the
// layer records and layer-group objects are made by the record classes.
#include <cstdint>
#include <exception>
#include <vector>

#include "classes/records/graphics/layer_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/graphics/main_layers.h"
#include "host/host_arrays.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// --------------------------------------------------------------- creation

std::int32_t CreateOCGEntry(HostObject object, HostString name, bool displayInUI, bool visible,
                            std::int32_t intent) {
  MainCall call(object, "CreateOCGW");
  call.trace.LogString(name, "Name");
  call.trace.LogBool(displayInUI, "DisplayInUI");
  call.trace.LogBool(visible, "Visible");
  call.trace.LogInt64(intent, "Intent");
  IPDF* pdf = call.Engine();
  // The engine test comes first and the short circuit skips the encoding test when it fails. Both
  // refusals return 0 with the arguments already traced.
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  // The name travels as UTF-16 here. The converter owns the conversion and must remain in scope
  // until the engine returns.
  return call.ResultInt(Tarvoni::CreateOCGW(pdf, text.UTF16(), displayInUI, visible, intent));
}

// ANSI twin of the method above. Only the trace name, the text form and the engine function
// differ, so a change to the argument handling belongs in both.
std::int32_t CreateOCGAnsiEntry(HostObject object, HostString name, bool displayInUI, bool visible,
                                std::int32_t intent) {
  MainCall call(object, "CreateOCGA");
  call.trace.LogString(name, "Name");
  call.trace.LogBool(displayInUI, "DisplayInUI");
  call.trace.LogBool(visible, "Visible");
  call.trace.LogInt64(intent, "Intent");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  return call.ResultInt(Tarvoni::CreateOCGA(pdf, text.Ansi(), displayInUI, visible, intent));
}

// The handles of the array go to the engine as a table; an empty or nil
// array reaches it with a count of 0, which it refuses.
std::int32_t CreateOCMDEntry(HostObject object, std::int32_t visibility, HostArray ocgs) {
  MainCall call(object, "CreateOCMD");
  call.trace.LogInt64(visibility, "Visibility");
  call.trace.LogIntegerArray(ocgs, "OCGs");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Count is the index of the last element: three handles give 2, and a nil array is treated like
  // an empty one with -1. Adding 1 turns these into counts of 3 and 0.
  const std::int64_t upper = ocgs ? HostIntegerArray::Count(ocgs) : -1;
  const std::int64_t count = upper + 1;
  std::vector<std::uint32_t> table;
  try {
    // The table gets one element more than there are handles, so data() points to real storage
    // even when the count is 0. The spare element stays zero and is not included in the count
    // passed to the engine.
    table.assign(static_cast<std::size_t>(count + 1), 0);
  } catch (const std::exception&) {  // no memory, or more than a table can hold
    RaiseHostException("OutOfMemoryException", "Failed to allocate memory.");
    // Running out of memory answers -1, unlike the 0 for a missing engine. The C++ exception is
    // turned into a host exception above and does not leave this function.
    return -1;
  }
  // Each value is reduced to its unsigned 32-bit form, since layer handles are unsigned here. With
  // a count of 0 the body never runs, so a nil array is not read.
  for (std::int64_t i = 0; i < count; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(HostIntegerArray::Value(ocgs, i));
  return call.ResultInt(
      Tarvoni::CreateOCMD(pdf, visibility, table.data(), static_cast<std::uint32_t>(count)));
}

// ----------------------------------------------------- flags and counts

template <class F, class... A>
bool LayerFlag(MainCall& call, F function, A... arguments) {
  // Callers log their arguments first and then pass in their own MainCall, so the trace and the
  // engine belong to one call and end when the entry returns. The arguments go directly to the
  // engine function and must convert to its parameter types.
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(function(pdf, arguments...));
}

bool BeginLayerEntry(HostObject object, std::uint32_t layer) {
  MainCall call(object, "BeginLayer");
  call.trace.LogUInt64(layer, "OCG");
  return LayerFlag(call, &Tarvoni::BeginLayer, layer);
}

// Nothing here records whether a layer is open; a call without a matching BeginLayer goes to the
// engine like any other, and its answer becomes the result.
bool EndLayerEntry(HostObject object) {
  MainCall call(object, "EndLayer");
  return LayerFlag(call, &Tarvoni::EndLayer);
}

bool LockLayerEntry(HostObject object, std::uint32_t layer) {
  MainCall call(object, "LockLayer");
  call.trace.LogUInt64(layer, "layer");
  return LayerFlag(call, &Tarvoni::LockLayer, layer);
}

bool UnLockLayerEntry(HostObject object, std::uint32_t layer) {
  MainCall call(object, "UnLockLayer");
  call.trace.LogUInt64(layer, "layer");
  return LayerFlag(call, &Tarvoni::UnLockLayer, layer);
}

// The layer is unsigned, while the object type and handle are signed; all three are passed on
// without a check on their range or on whether they fit together.
bool AddObjectToLayerEntry(HostObject object, std::uint32_t layer, std::int32_t objType, std::int32_t handle) {
  MainCall call(object, "AddObjectToLayer");
  call.trace.LogUInt64(layer, "OCG");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(handle, "Handle");
  return LayerFlag(call, &Tarvoni::AddObjectToLayer, layer, objType, handle);
}

bool ApplyAppEventEntry(HostObject object, std::int32_t event, bool saveResult) {
  MainCall call(object, "ApplyAppEvent");
  call.trace.LogInt64(event, "v");
  call.trace.LogBool(saveResult, "SaveResult");
  return LayerFlag(call, &Tarvoni::ApplyAppEvent, event, saveResult);
}

// Traced as the engine's number; true when the state was set.
bool SetOCGStateEntry(HostObject object, std::uint32_t handle, bool on, bool save) {
  MainCall call(object, "SetOCGState");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogBool(on, "on");
  call.trace.LogBool(save, "save");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // ResultInt hands back the number it was given, so the trace gets the number itself and the
  // comparison is made afterwards.
  return call.ResultInt(Tarvoni::SetOCGState(pdf, handle, on, save)) != 0;
}

// The engine answers 0 on success or a negative code; the method answers
// true on success like every other Boolean method of the class.
bool DeleteOCGFromAppEventEntry(HostObject object, std::uint32_t handle, std::int32_t events,
                                std::int32_t categories, bool categoryOnly) {
  MainCall call(object, "DeleteOCGFromAppEvent");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogInt64(events, "Events");
  call.trace.LogInt64(categories, "Categories");
  call.trace.LogBool(categoryOnly, "DelCategoryOnly");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The comparison is the reverse of the one in SetOCGState: 0 gives true and a code such as -1
  // gives false. A successful call is therefore traced with 0 although the method answers true.
  return call.ResultInt(Tarvoni::DeleteOCGFromAppEvent(pdf, handle, events, categories, categoryOnly)) == 0;
}

// Without an engine the count is 0, the same as for a document that has no layers.
std::int32_t GetOCGCountEntry(HostObject object) {
  MainCall call(object, "GetOCGCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetOCGCount(pdf));
}

// ---------------------------------------------------------------- records

HostObject GetOCGEntry(HostObject object, std::uint32_t handle) {
  MainCall call(object, "GetOCG");
  call.trace.LogUInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFOCG record{};
  record.StructSize = sizeof(record);
  // The engine's number is reported before any host object exists, so the trace shows that number
  // and not the object returned.
  const bool ok = call.ResultInt(Tarvoni::GetOCG(pdf, handle, &record)) != 0;
  // The record is converted only after success; otherwise the caller gets nil and not an object
  // full of zeros. It lives on this stack frame, so the host object cannot go on referring to it
  // after the return.
  return ok ? MakeHostOCG(&record) : nullptr;
}

// Follows the same steps as GetOCG with the content-usage record: set the size, ask the engine,
// trace its number, then convert or return nil.
HostObject GetOCGContUsageEntry(HostObject object, std::uint32_t handle) {
  MainCall call(object, "GetOCGContUsage");
  call.trace.LogUInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFOCGContUsage record{};
  record.StructSize = sizeof(record);
  const bool ok = call.ResultInt(Tarvoni::GetOCGContUsage(pdf, handle, &record)) != 0;
  return ok ? MakeHostOCGContUsage(&record) : nullptr;
}

// -------------------------------------------------------------- the tree

// A nil parent is the root; the node handed back keeps the document alive.
HostObject AddLayerToDisplTreeCall(HostObject object, const char* traceName, bool wide, HostObject parent,
                                   std::uint32_t layer, HostString title) {
  // The trace name and the wide flag arrive separately, so the two entries below must pass a
  // matching pair: the W name with true, the A name with false.
  MainCall call(object, traceName);
  call.trace.LogPointer(parent, "Parent");
  call.trace.LogUInt64(layer, "Layer");
  call.trace.LogString(title, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({title})) return nullptr;
  // A parent object is unwrapped to the engine node it stands for; a nil parent becomes a null
  // node.
  auto* node = static_cast<Tarvoni::IPDFOCGroupNode*>(parent ? LayerGroupNode(parent) : nullptr);
  HostStringConverter text;
  text.Attach(title);
  // Only the chosen branch is evaluated, so the title is converted to one text form, UTF-16 or
  // ANSI. The layer was logged unsigned and is cast to the signed type both functions take.
  Tarvoni::IPDFOCGroupNode* result =
      wide ? Tarvoni::AddLayerToDisplTreeW(pdf, node, static_cast<std::int32_t>(layer), text.UTF16())
           : Tarvoni::AddLayerToDisplTreeA(pdf, node, static_cast<std::int32_t>(layer), text.Ansi());
  // A null node from the engine becomes a nil result, so no group object is ever made around a
  // null node. The document object is passed along for the new group to hold.
  return call.ResultObject(result ? MakeHostLayerGroup(result, object) : nullptr);
}

HostObject AddLayerToDisplTreeEntry(HostObject object, HostObject parent, std::uint32_t layer, HostString title) {
  return AddLayerToDisplTreeCall(object, "AddLayerToDisplTreeW", true, parent, layer, title);
}

HostObject AddLayerToDisplTreeAnsiEntry(HostObject object, HostObject parent, std::uint32_t layer,
                                        HostString title) {
  return AddLayerToDisplTreeCall(object, "AddLayerToDisplTreeA", false, parent, layer, title);
}

}  // namespace

// Rows of the layer table supply the names, and each needs an Entry function above. The Ansi
// variants have Entry functions of their own, so a wrapper for one needs its own name as well.
#define TARVONI_LAYERS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_LAYERS(TARVONI_LAYERS_DEFINE_WRAPPER)
#undef TARVONI_LAYERS_DEFINE_WRAPPER
