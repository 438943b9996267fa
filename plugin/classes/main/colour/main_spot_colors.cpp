// Wrappers of the spot-colour methods of the main document class. Colorant
// names go to the engine as UTF-8 (the unsuffixed methods, which say so with
// the UTF-8 marker in a count or handle) or as Windows-Latin-1 text (the
// Ansi methods).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "classes/main/main_frame.h"
#include "classes/main/colour/main_spot_colors.h"
#include "classes/record_fields.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// A single high bit that is ORed into a count or handle. The value below it stays readable as long
// as it does not reach that bit, so 3 names are passed as 0x10000003.
constexpr std::uint32_t kUTF8Marker = 0x10000000;
// Sizes the fixed tables below, so an index into them has to stay within 0 to 99. The type is
// signed because it is compared with array bounds that can be -1.
constexpr std::int64_t kMostNames = 100;

// The names of a host string array in one 8-bit form, at most
// kMostNames of them; the converters keep the texts until the call ends.
class ColorantNames {
 public:
  // Count gives the last index and not the number of elements: five names give 4, and a negative
  // result means the loop does not run. A nil array leaves the object empty, with Count() at 0.
  // Longer arrays are cut, so an upper index of 120 becomes 99 and the first 100 names are kept.
  ColorantNames(HostArray names, bool utf8) {
    if (!names) return;
    std::int64_t upper = HostStringArray::Count(names);
    if (upper >= kMostNames) upper = kMostNames - 1;
    for (std::int64_t i = 0; i <= upper; ++i) {
      HostString element = HostStringArray::Get(names, i);
      auto converter = std::make_unique<HostStringConverter>();
      converter->Attach(element);
      texts_[static_cast<std::size_t>(i)] = utf8 ? converter->UTF8() : converter->Ansi();
      // The element is unlocked only after its text has been converted, and a nil element has
      // nothing to unlock.
      if (element) host::OMBRUnlockString(element);
      // Pushed for a nil element too, so Count() matches the number of slots filled and later
      // names keep their index.
      converters_.push_back(std::move(converter));
    }
  }
  // The pointers belong to the converters, so the table may be used only while this object lives.
  // Callers keep it as a local until the engine call has returned.
  const char* const* Table() const { return texts_; }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(converters_.size()); }

 private:
  const char* texts_[kMostNames] = {};
  // Held by pointer so that growth of the vector moves only the pointers; the converters, whose
  // texts the table refers to, stay where they are.
  std::vector<std::unique_ptr<HostStringConverter>> converters_;
};

// Arguments are logged before the engine is fetched, so a call that ends early for lack of an
// engine has already passed them to the trace. The other methods that take arguments keep this
// order.
bool SetSeparationInfoEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "SetSeparationInfo");
  call.trace.LogInt64(handle, "info");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetSeparationInfo(pdf, static_cast<std::uint32_t>(handle)));
}

bool DeleteSeparationInfoEntry(HostObject object, bool allPages) {
  MainCall call(object, "DeleteSeparationInfo");
  call.trace.LogBool(allPages, "AllPages");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::DeleteSeparationInfo(pdf, allPages));
}

std::int32_t RenameSpotColorEntry(HostObject object, HostString colorant, HostString newName) {
  MainCall call(object, "RenameSpotColor");
  call.trace.LogString(colorant, "Colorant");
  call.trace.LogString(newName, "NewName");
  IPDF* pdf = call.Engine();
  // Both texts have to pass the encoding check before either is converted; otherwise the method
  // returns 0 and the engine is not called.
  if (!pdf || !call.TextsHaveEncoding({colorant, newName})) return 0;
  HostStringConverter from, to;
  from.Attach(colorant);
  to.Attach(newName);
  return call.ResultInt(Tarvoni::RenameSpotColor(pdf, from.UTF8(), to.UTF8OrNull()));
}

// Shared body of the two Separation constructors. The utf8 flag selects three things that have to
// agree: the name in the trace, the form in which the colorant is converted, and whether the
// handle carries the marker.
std::int32_t CreateSeparationCall(HostObject object, bool utf8, HostString colorant, std::int32_t alternate,
                                  std::int32_t handle, std::int32_t color) {
  MainCall call(object, utf8 ? "CreateSeparationCS" : "CreateSeparationCSA");
  call.trace.LogString(colorant, "aColorant");
  call.trace.LogInt64(alternate, "Alternate");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogInt64(color, "Color");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({colorant})) return 0;
  HostStringConverter text;
  text.Attach(colorant);
  std::int32_t engineHandle = handle;
  // A negative handle is replaced by the bare marker, because -1 already has every bit set and
  // ORing would leave it at -1. So 5 becomes 0x10000005, while -1 and 0 both become 0x10000000.
  // The Ansi form passes the handle through unchanged.
  if (utf8) engineHandle = static_cast<std::int32_t>(handle >= 0 ? (static_cast<std::uint32_t>(handle) | kUTF8Marker) : kUTF8Marker);
  return call.ResultInt(Tarvoni::CreateSeparationCS(pdf, utf8 ? text.UTF8() : text.Ansi(), alternate, engineHandle,
                                                    static_cast<std::uint32_t>(color)));
}
std::int32_t CreateSeparationCSEntry(HostObject o, HostString c, std::int32_t a, std::int32_t h, std::int32_t v) {
  return CreateSeparationCall(o, true, c, a, h, v);
}
std::int32_t CreateSeparationCSAnsiEntry(HostObject o, HostString c, std::int32_t a, std::int32_t h, std::int32_t v) {
  return CreateSeparationCall(o, false, c, a, h, v);
}

// The host declaration gives AltHandle a default of -1, so this function takes all four arguments
// and needs no default of its own.
bool ChangeSeparationColorEntry(HostObject object, std::uint32_t handle, std::uint32_t color, std::int32_t alternate,
                                std::int32_t altHandle) {
  MainCall call(object, "ChangeSeparationColor");
  call.trace.LogUInt64(handle, "CSHandle");
  call.trace.LogUInt64(color, "NewColor");
  call.trace.LogInt64(alternate, "AlternateExtColorSpace");
  call.trace.LogInt64(altHandle, "AltHandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ChangeSeparationColor(pdf, handle, color, alternate, altHandle));
}

// Shared body of the two DeviceN constructors. The flag affects the colorant names and the marker
// in the count; the PostScript function is passed in its Ansi form either way. A nil or empty
// colorant array is not rejected here: the engine then gets a count of zero, with or without the
// marker.
std::int32_t CreateDeviceNCall(HostObject object, bool utf8, HostArray colorants, HostString program,
                               std::int32_t alternate, std::int32_t handle) {
  MainCall call(object, utf8 ? "CreateDeviceNColorSpace" : "CreateDeviceNColorSpaceA");
  call.trace.LogStringArray(colorants, utf8 ? "oColorants" : "aColorants");
  call.trace.LogString(program, "PostScriptFunc");
  call.trace.LogInt64(alternate, "Alternate");
  call.trace.LogInt64(handle, "H");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({program})) return 0;
  ColorantNames names(colorants, utf8);
  HostStringConverter text;
  text.Attach(program);
  // The count is at most 100, so it cannot run into the marker bit: three names give 0x10000003 in
  // the UTF-8 form and 3 in the Ansi form.
  const std::uint32_t count = names.Count() | (utf8 ? kUTF8Marker : 0u);
  return call.ResultInt(Tarvoni::CreateDeviceNColorSpace(pdf, names.Table(), count, text.Ansi(), alternate, handle));
}
std::int32_t CreateDeviceNColorSpaceEntry(HostObject o, HostArray c, HostString p, std::int32_t a, std::int32_t h) {
  return CreateDeviceNCall(o, true, c, p, a, h);
}
std::int32_t CreateDeviceNColorSpaceAnsiEntry(HostObject o, HostArray c, HostString p, std::int32_t a, std::int32_t h) {
  return CreateDeviceNCall(o, false, c, p, a, h);
}

bool AddDeviceNProcessColorantsEntry(HostObject object, std::int32_t deviceN, HostArray colorants,
                                     std::int32_t processSpace, std::int32_t handle) {
  MainCall call(object, "AddDeviceNProcessColorants");
  call.trace.LogInt64(deviceN, "DeviceNCS");
  call.trace.LogStringArray(colorants, "Colorants");
  call.trace.LogInt64(processSpace, "ProcessCS");
  call.trace.LogInt64(handle, "theHandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A nil array raises an exception in the host program, whereas an empty one just returns false
  // below. The check follows the engine check, so without an engine no exception is raised.
  if (!colorants) {
    RaiseNilObjectException("Colorants array is nil");
    return false;
  }
  ColorantNames names(colorants, true);
  if (names.Count() == 0) return false;
  return call.ResultInt(Tarvoni::AddDeviceNProcessColorants(pdf, static_cast<std::uint32_t>(deviceN), names.Table(),
                                                            names.Count(), processSpace, handle)) != 0;
}

// Pairs colorants with separation handles by index. The separation array may be shorter or longer
// than the colorants, but it must hold at least one handle.
bool AddDeviceNSeparationsEntry(HostObject object, std::int32_t deviceN, HostArray colorants, HostArray separations) {
  MainCall call(object, "AddDeviceNSeparations");
  call.trace.LogInt64(deviceN, "DeviceNCS");
  call.trace.LogStringArray(colorants, "Colorants");
  call.trace.LogIntegerArray(separations, "SeparationCS");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Both values are last indexes, with -1 standing for a nil array, so nil and empty separation
  // arrays are turned away by the same test.
  const std::int64_t n = colorants ? HostStringArray::Count(colorants) : -1;
  const std::int64_t m = separations ? HostIntegerArray::Count(separations) : -1;
  // Arrays of more than 100 elements are refused here and not cut, since a last index of 99 is the
  // highest that passes. ColorantNames therefore keeps every name and the handles fit their table.
  if (!colorants || n < 0 || n >= kMostNames || m < 0 || m >= kMostNames) return false;
  ColorantNames names(colorants, true);
  // Handles missing because the second array is shorter are passed as 0.
  std::int32_t handles[kMostNames] = {};
  // Stops at the shorter array. With three colorants and one handle, n is 2 and m is 0, so the
  // table starts h, 0, 0; surplus handles are ignored.
  for (std::int64_t i = 0; i <= m && i <= n; ++i) handles[i] = HostIntegerArray::Value(separations, i);
  return call.ResultInt(Tarvoni::AddDeviceNSeparations(pdf, static_cast<std::uint32_t>(deviceN), names.Table(),
                                                       handles, names.Count() | kUTF8Marker)) != 0;
}

// The Windows-Latin-1 form: one handle for every colorant, at most 100.
bool AddDeviceNSeparationsAnsiEntry(HostObject object, std::int32_t deviceN, HostArray colorants,
                                    HostArray separations) {
  MainCall call(object, "AddDeviceNSeparationsA");
  call.trace.LogInt64(deviceN, "DeviceNCS");
  call.trace.LogStringArray(colorants, "Colorants");
  call.trace.LogIntegerArray(separations, "SeparationCS");
  IPDF* pdf = call.Engine();
  if (!pdf || !colorants) return false;
  const std::int64_t n = HostStringArray::Count(colorants);
  const std::int64_t m = separations ? HostIntegerArray::Count(separations) : -1;
  // Because n is at least 0 here and a nil separation array gives -1, requiring m to equal n also
  // rules out nil, which the loop below relies on when it reads the array.
  if (n < 0 || n >= kMostNames || m != n) return false;
  ColorantNames names(colorants, false);
  std::int32_t handles[kMostNames] = {};
  for (std::int64_t i = 0; i <= n; ++i) handles[i] = HostIntegerArray::Value(separations, i);
  return call.ResultInt(Tarvoni::AddDeviceNSeparations(pdf, static_cast<std::uint32_t>(deviceN), names.Table(),
                                                       handles, names.Count())) != 0;
}

// The colorant comes back as text, nil when there is none.
bool GetSeparationInfoEntry(HostObject object, HostString* colorant, std::int32_t* colorSpace) {
  MainCall call(object, "GetSeparationInfo");
  // Both results are reset before the engine is fetched, so an early return does not leave the
  // caller with old values.
  if (colorSpace) *colorSpace = 0;
  if (colorant) ReleaseField(*colorant);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Starts as null so that a call which sets no name can be told apart; the text is built only for
  // a non-null name, whatever the status says.
  const char* name = nullptr;
  std::int32_t space = 0;
  const std::int32_t ok = Tarvoni::GetSeparationInfo(pdf, &name, &space);
  // Colorant names are kept as UTF-8 (Latin-1 names are converted when a
  // space is made); a name of other bytes, read from a file, is Latin-1.
  if (colorant && name) *colorant = BuildHostTextAutoDetect(name, HostEncoding::WindowsLatin1);
  if (colorSpace) *colorSpace = space;
  // Logged after the engine call, unlike in the other methods, because these values are results.
  call.trace.LogString(colorant ? *colorant : nullptr, "Colorant");
  call.trace.LogInt64(space, "Colorspace");
  return call.ResultFlag(ok);
}

}  // namespace

// Pastes the row's identifier into the entry name, so each row needs a function of that name plus
// Entry above; a row without one does not compile.
#define TARVONI_SPOT_COLORS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_SPOT_COLORS(TARVONI_SPOT_COLORS_DEFINE_WRAPPER)
#undef TARVONI_SPOT_COLORS_DEFINE_WRAPPER
