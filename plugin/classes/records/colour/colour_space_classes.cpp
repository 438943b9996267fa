// TarvoniColorSpaceZVK and TarvoniDeviceNAttributesZVK: one colour space of a
// document as the engine describes it (kind, alternate, CIE parameters,
// colorants, ICC profile or colour table, DeviceN attributes), and the
// attributes of a DeviceN space. The texts of an embedded ICC profile are
// read through Little CMS on first demand.
#include <lcms2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <vector>

#include "classes/class_records.h"
#include "classes/records/colour/colour_space_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "tarvoni/api/colorspace_handles.h"

using Tarvoni::TDeviceNAttributes;
using Tarvoni::TPDFColorSpaceObj;

namespace {

// These limits size the arrays in the instance data and also bound the copies from the engine's
// records and the index checks, so a change here moves all of them together.
constexpr std::int32_t kMaxGamma = 20;
constexpr std::int32_t kMaxRange = 40;
constexpr std::int32_t kMaxColorants = 32;
constexpr std::int32_t kMaxProcessColorants = 8;
constexpr std::int32_t kMaxSeparations = 32;
// Alternates and separations nest; a damaged document may make them loop.
constexpr int kMaxNesting = 16;

// Members with a capital first letter are properties that the host reaches directly by offset; the
// others are read through methods or accessors. The strings and the two nested objects each hold
// one reference, given back in ReleaseColorSpace. The fixed arrays keep the record one flat block,
// at the price of dropping values beyond the limits.
struct ColorSpaceData {
  std::int32_t Type;
  std::int32_t AlternateType;
  HostObject Alternate;
  HostString Buffer;
  std::int32_t BufferSize;
  bool HasBlackPoint;
  float blackPoint[3];
  bool HasWhitePoint;
  float whitePoint[3];
  bool HasGamma;
  float gamma[kMaxGamma];
  bool HasRange;
  float range[kMaxRange];
  bool HasMatrix;
  float matrix[9];
  std::int32_t NumInComponents;
  std::int32_t NumOutComponents;
  std::int32_t NumColors;
  HostString colorants[kMaxColorants];
  std::int32_t ColorantsCount;
  HostString Metadata;
  std::int32_t MetadataSize;
  HostObject DeviceNAttributes;
  void* Handle;
  // Upper bound for the index of Gamma, set from the component counts even when the engine gives
  // no gamma values.
  std::int32_t gammaCount;
  std::int32_t Index;
  HostString typeName;
  HostString model, manufacturer, description, name;
  // Set before the first attempt to read the ICC profile, so the four texts are worked out once,
  // and nil then means that there is no text.
  bool profileRead;
};

// Entries from the counts up to the capacity stay nil. Both counts are open to the host, so
// ProcessColorants and Separations bound them again before they index the arrays.
struct DeviceNData {
  HostObject ProcessColorSpace;
  HostString processColorants[kMaxProcessColorants];
  std::int32_t ProcessColorantsCount;
  HostObject separations[kMaxSeparations];
  std::int32_t SeparationsCount;
};

ColorSpaceData* Space(HostObject object) {
  return RecordData<ColorSpaceData>(object, TarvoniColorSpaceZVKClass);
}

DeviceNData* DeviceN(HostObject object) {
  return RecordData<DeviceNData>(object, TarvoniDeviceNAttributesZVKClass);
}

// The count of a writable property, bounded by what the record can hold.
std::int32_t Held(std::int32_t count, std::int32_t capacity) { return std::clamp(count, 0, capacity); }

// Adds the reference that the caller will give back. Without it, the caller's release would use up
// the one held by the field, and the field would point to a string that is gone. Nil passes
// through unchanged.
HostString WithReference(HostString text) {
  if (text) host::OMBRLockString(text);
  return text;
}

HostObject WithReference(HostObject object) {
  if (object) host::OMBRLockObject(object);
  return object;
}

// Indexed values: an index outside 0..limit-1 raises for the method's name.
double IndexedValue(HostObject self, std::int32_t index, std::int32_t limit, const float* values,
                    std::int32_t held, const char* method) {
  // A nil object answers 0 before the index is looked at, so it raises nothing even for a bad
  // index. This also covers the null values pointer that the callers pass in that case.
  if (!Space(self)) return 0.0;
  if (index < 0 || index >= limit) {
    RaiseOutOfBoundsException(index, 0, limit, "index", method);
    return 0.0;
  }
  return index < held ? double(values[index]) : 0.0;
}

double WhitePoint(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  // An absent white point reads as 0 for indexes 0 to 2, the same as a real zero; HasWhitePoint
  // tells the two apart.
  return IndexedValue(self, index, 3, d ? d->whitePoint : nullptr, 3, "WhitePoint");
}

double BlackPoint(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  return IndexedValue(self, index, 3, d ? d->blackPoint : nullptr, 3, "BlackPoint");
}

double Gamma(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  // The bound differs from space to space: with 3 input and 3 output components gammaCount is 6,
  // so index 5 gives a value and index 6 raises.
  return IndexedValue(self, index, d ? d->gammaCount : 0, d ? d->gamma : nullptr, kMaxGamma, "Gamma");
}

double Range(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  // The bound is the full capacity and not the number of values the engine gave. With 6 values
  // copied, index 6 reads 0, and only an index below 0 or from 40 on raises.
  return IndexedValue(self, index, kMaxRange, d ? d->range : nullptr, kMaxRange, "Range");
}

double Matrix(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  return IndexedValue(self, index, 9, d ? d->matrix : nullptr, 9, "Matrix");
}

HostString Colorants(HostObject self, std::int32_t index) {
  const ColorSpaceData* d = Space(self);
  if (!d) return nullptr;
  // The count is bounded on each call because the host can write ColorantsCount. If it is set to
  // 100, indexes 0 to 31 are accepted and 32 raises; set to -1, no index is accepted.
  const std::int32_t count = Held(d->ColorantsCount, kMaxColorants);
  if (index < 0 || index >= count) {
    RaiseOutOfBoundsException(index, 0, count, "index", "Colorants");
    return nullptr;
  }
  return WithReference(d->colorants[index]);
}

// The position in this table is the value of Type, so the order must follow the engine's
// numbering: Type 0 gives DeviceRGB and Type 6 gives ICC.
const char* const kTypeNames[] = {"DeviceRGB", "DeviceCMYK", "DeviceGray", "CalGray",   "CalRGB",  "Lab",
                                  "ICC",       "Pattern",    "Indexed",    "Separation", "DeviceN"};

// The name is built on the first read and kept in the object, and each read returns it with a
// reference of its own. A Type outside the table, such as -1 or 11, gives nil and keeps nothing.
HostString TypeString(HostObject self, HostWord) {
  ColorSpaceData* d = Space(self);
  if (!d) return nullptr;
  if (!d->typeName) {
    if (d->Type < 0 || d->Type >= std::int32_t(CountOf(kTypeNames))) return nullptr;
    const char* text = kTypeNames[d->Type];
    d->typeName = BuildHostString(text, std::int64_t(std::strlen(text)), HostEncoding::ASCII);
  }
  return WithReference(d->typeName);
}

// One text of an open profile as a host string of wide characters; nil when
// the profile lacks the tag or the text is empty.
HostString ProfileText(cmsHPROFILE profile, cmsTagSignature tag, cmsInfoType kind, std::size_t* length) {
  if (!cmsIsTag(profile, tag)) return nullptr;
  // The first call has no buffer and only asks for the size, which is in bytes. For 44 bytes the
  // vector below gets 11 + 8 = 19 characters, and the second call is still told 44, so the spare
  // ones stay zero.
  const cmsUInt32Number size = cmsGetProfileInfo(profile, kind, "\0\0\0", "\0\0\0", nullptr, 0);
  if (size == 0) return nullptr;
  // Zeroed with room to spare, so the text always ends in a zero.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 8, L'\0');
  if (cmsGetProfileInfo(profile, kind, "\0\0\0", "\0\0\0", text.data(), size) == 0) return nullptr;
  // Counting up to the first zero keeps the terminator and the padding out of the host string. The
  // count is in characters, while BuildHostString is given bytes, hence the factor of four below.
  const std::size_t characters = std::wcslen(text.data());
  if (length) *length = characters;
  static_assert(sizeof(wchar_t) == 4, "profile texts are 32-bit characters");
  return BuildHostString(text.data(), std::int64_t(characters * sizeof(wchar_t)), HostEncoding::UTF32);
}

void ReadIccProfileInfo(ColorSpaceData& d) {
  // Marked as read before anything can fail, so a missing buffer or one that Little CMS can't open
  // is not tried again on each property read. The early returns leave the texts nil.
  d.profileRead = true;
  if (!d.Buffer) return;
  // Declared ahead of the profile so that the bytes stay locked until after cmsCloseProfile.
  HostLockedData bytes;
  bytes.LockString(d.Buffer);
  if (!bytes.data || bytes.length <= 0) return;
  cmsHPROFILE profile =
      cmsOpenProfileFromMem(bytes.data, static_cast<cmsUInt32Number>(bytes.length));
  if (!profile) return;
  std::size_t modelLength = 0;
  d.manufacturer = ProfileText(profile, cmsSigDeviceMfgDescTag, cmsInfoManufacturer, nullptr);
  // The model is the one text whose length is kept, because it decides below how the name is put
  // together. The length stays 0 when there is no model.
  d.model = ProfileText(profile, cmsSigDeviceModelDescTag, cmsInfoModel, &modelLength);
  d.description = ProfileText(profile, cmsSigProfileDescriptionTag, cmsInfoDescription, nullptr);
  cmsCloseProfile(profile);

  // Without a maker the model names the profile, or else its description.
  // With one, a short model reads better joined with its maker; a long model
  // (or one equal to the maker) stands alone. A missing model counts as an
  // empty one here.
  if (!d.manufacturer) {
    // The name shares the string of the model or the description and takes its own reference,
    // because ReleaseColorSpace gives back name, model and description separately.
    d.name = WithReference(d.model ? d.model : d.description);
  } else if (modelLength <= 30 && host::RuntimeStringCompare(d.model, d.manufacturer) != 0) {
    // A model of up to 30 characters gets here: model "X100" and maker "Acme" become "X100 -
    // Acme", while 31 characters would leave the model alone. The separator and the half-joined
    // text are temporary and must be given back; the joined text stays with the object.
    HostString separator = BuildHostString(" - ", 3, HostEncoding::ASCII);
    HostString first = host::RuntimeAddString(d.model, separator);
    d.name = host::RuntimeAddString(first, d.manufacturer);
    ReleaseField(first);
    ReleaseField(separator);
  } else {
    d.name = WithReference(d.model);
  }
}

// These values are stored in the accessor rows of gColorSpaceProperties and come back as the field
// argument of ProfileInfo, which lets one function serve four properties.
enum ProfileField : HostWord { kDescription, kManufacturer, kModel, kName };

HostString ProfileInfo(HostObject self, HostWord field) {
  ColorSpaceData* d = Space(self);
  if (!d) return nullptr;
  // The profile is parsed here and not when the object is made, so listing many colour spaces
  // doesn't pay for profiles whose texts nobody reads.
  if (!d->profileRead) ReadIccProfileInfo(*d);
  switch (field) {
    case kDescription: return WithReference(d->description);
    case kManufacturer: return WithReference(d->manufacturer);
    case kModel: return WithReference(d->model);
    default: return WithReference(d->name);
  }
}

// Gives back each reference the object holds, including the texts made on demand. Handle is left
// alone because it belongs to the engine. The nested objects may live on if a host program still
// holds them.
void ReleaseColorSpace(HostObject self) {
  ColorSpaceData* d = Space(self);
  if (!d) return;
  ReleaseField(d->Alternate);
  ReleaseField(d->DeviceNAttributes);
  for (HostString* s : {&d->Buffer, &d->Metadata, &d->typeName, &d->model, &d->manufacturer,
                        &d->description, &d->name})
    ReleaseField(*s);
  // Runs over the whole array and not up to ColorantsCount, which the host may have lowered;
  // stopping at the count would then leak the strings behind it.
  for (HostString& s : d->colorants) ReleaseField(s);
  d->ColorantsCount = 0;
}

// Stands in the constructor rows of both classes. The contents come from ColorSpaceFrom and
// DeviceNAttributesFrom, which fill the instance after it has been made.
void DoNothing(HostObject) {}

HostString ProcessColorants(HostObject self, std::int32_t index) {
  const DeviceNData* d = DeviceN(self);
  if (!d) return nullptr;
  const std::int32_t count = Held(d->ProcessColorantsCount, kMaxProcessColorants);
  if (index < 0 || index >= count) {
    RaiseOutOfBoundsException(index, 0, count, "index", "ProcessColorants");
    return nullptr;
  }
  return WithReference(d->processColorants[index]);
}

// Returns the stored object itself with one more reference, not a copy, so a change made through
// it shows up in later reads. An entry can be nil when the engine couldn't describe that
// separation.
HostObject Separations(HostObject self, std::int32_t index) {
  const DeviceNData* d = DeviceN(self);
  if (!d) return nullptr;
  const std::int32_t count = Held(d->SeparationsCount, kMaxSeparations);
  if (index < 0 || index >= count) {
    RaiseOutOfBoundsException(index, 0, count, "index", "Separations");
    return nullptr;
  }
  return WithReference(d->separations[index]);
}

// The whole capacity is given back: the counts are writable, the fields
// beyond them are nil.
void ReleaseDeviceN(HostObject self) {
  DeviceNData* d = DeviceN(self);
  if (!d) return;
  ReleaseField(d->ProcessColorSpace);
  for (HostString& s : d->processColorants) ReleaseField(s);
  for (HostObject& o : d->separations) ReleaseField(o);
}

#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)
OMBRpropertyDefinition gColorSpaceProperties[] = {
    FIELD(ColorSpaceData, Type, "Integer"),
    FIELD(ColorSpaceData, AlternateType, "Integer"),
    FIELD(ColorSpaceData, Alternate, "TarvoniColorSpaceZVK"),
    FIELD(ColorSpaceData, Buffer, "String"),
    FIELD(ColorSpaceData, BufferSize, "Integer"),
    FIELD(ColorSpaceData, HasBlackPoint, "Boolean"),
    FIELD(ColorSpaceData, HasWhitePoint, "Boolean"),
    FIELD(ColorSpaceData, HasGamma, "Boolean"),
    FIELD(ColorSpaceData, HasRange, "Boolean"),
    FIELD(ColorSpaceData, HasMatrix, "Boolean"),
    FIELD(ColorSpaceData, NumInComponents, "Integer"),
    FIELD(ColorSpaceData, NumOutComponents, "Integer"),
    FIELD(ColorSpaceData, NumColors, "Integer"),
    FIELD(ColorSpaceData, ColorantsCount, "Integer"),
    FIELD(ColorSpaceData, Metadata, "String"),
    FIELD(ColorSpaceData, MetadataSize, "Integer"),
    FIELD(ColorSpaceData, DeviceNAttributes, "TarvoniDeviceNAttributesZVK"),
    // The engine's handle is a pointer: an Integer would cut it on 64-bit hosts.
    FIELD(ColorSpaceData, Handle, "Ptr"),
    FIELD(ColorSpaceData, Index, "Integer"),
    AccessorProperty("TypeString", "String", EntryFunction(&TypeString), nullptr, 0),
    AccessorProperty("Description", "String", EntryFunction(&ProfileInfo), nullptr, kDescription),
    AccessorProperty("Manufacturer", "String", EntryFunction(&ProfileInfo), nullptr, kManufacturer),
    AccessorProperty("Model", "String", EntryFunction(&ProfileInfo), nullptr, kModel),
    AccessorProperty("Name", "String", EntryFunction(&ProfileInfo), nullptr, kName),
};
#undef FIELD

// Each declaration text tells the host how to call the function, so its parameters and result must
// match the C++ signature after self.
OMBRmethodDefinition gColorSpaceMethods[] = {
    {EntryFunction(&WhitePoint), nullptr, "WhitePoint(index as Integer) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&BlackPoint), nullptr, "BlackPoint(index as Integer) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&Gamma), nullptr, "Gamma(index as Integer) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&Range), nullptr, "Range(index as Integer) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&Matrix), nullptr, "Matrix(index as Integer) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&Colorants), nullptr, "Colorants(index as Integer) as string", kFlagConsoleSafe, 0, nullptr},
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

OMBRpropertyDefinition gDeviceNProperties[] = {
    FieldProperty("ProcessColorSpace", "TarvoniColorSpaceZVK", offsetof(DeviceNData, ProcessColorSpace)),
    FieldProperty("ProcessColorantsCount", "Integer", offsetof(DeviceNData, ProcessColorantsCount)),
    FieldProperty("SeparationsCount", "Integer", offsetof(DeviceNData, SeparationsCount)),
};

OMBRmethodDefinition gDeviceNMethods[] = {
    {EntryFunction(&ProcessColorants), nullptr, "ProcessColorants(index as integer) as string", kFlagConsoleSafe, 0,
     nullptr},
    {EntryFunction(&Separations), nullptr, "Separations(index as integer) as TarvoniColorSpaceZVK", kFlagConsoleSafe,
     0, nullptr},
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

// Taking the tables by array reference lets the compiler deduce P and M, so the counts follow the
// tables when rows are added. The definition keeps pointers to the tables, which must therefore
// have static lifetime.
template <std::size_t P, std::size_t M>
OMBRclassDefinition RecordClass(const char* name, HostWord dataSize, OMBRpropertyDefinition (&properties)[P],
                                OMBRmethodDefinition (&methods)[M], void (*destructor)(HostObject)) {
  OMBRclassDefinition d = MakeClassDefinition(name, dataSize);
  d.destructor = EntryFunction(destructor);
  d.properties = properties;
  d.propertyCount = HostWord(P);
  d.methods = methods;
  d.methodCount = HostWord(M);
  return d;
}

HostString Utf8Name(const char* name) {
  return name ? BuildHostString(name, std::int64_t(std::strlen(name)), HostEncoding::UTF8) : nullptr;
}

// Declared ahead because the builders call each other: a space builds its DeviceN attributes, and
// these build their process space and separations as spaces again.
HostObject ColorSpaceFromHandle(void* handle, int depth);

HostObject DeviceNAttributesFrom(const TDeviceNAttributes* r, int depth) {
  if (!r) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniDeviceNAttributesZVK");
  DeviceNData* d = DeviceN(object);
  if (!d) return nullptr;
  // The bounded counts are stored first and then drive the loops below, so neither array is
  // overrun: 40 separations in the record become 32 in the object, and the rest are dropped.
  d->ProcessColorantsCount = Held(std::int32_t(r->ProcessColorantsCount), kMaxProcessColorants);
  d->SeparationsCount = Held(std::int32_t(r->SeparationsCount), kMaxSeparations);
  // The depth is passed on unchanged, as the step from a space to its attributes has already
  // raised it. Any loop through attributes passes through ColorSpaceFrom again, so it still
  // reaches the limit.
  d->ProcessColorSpace = ColorSpaceFromHandle(r->ProcessColorSpace, depth);
  for (std::int32_t i = 0; i < d->ProcessColorantsCount; ++i) d->processColorants[i] = Utf8Name(r->ProcessColorants[i]);
  for (std::int32_t i = 0; i < d->SeparationsCount; ++i) d->separations[i] = ColorSpaceFromHandle(r->Separations[i], depth);
  return object;
}

HostObject DeviceNAttributesFromHandle(void* attributes, int depth) {
  if (!attributes) return nullptr;
  TDeviceNAttributes record{};
  if (!Tarvoni::GetDeviceNAttributes(attributes, &record)) return nullptr;
  return DeviceNAttributesFrom(&record, depth);
}

HostObject ColorSpaceFrom(const TPDFColorSpaceObj* r, std::int32_t index, int depth) {
  if (!r) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniColorSpaceZVK");
  ColorSpaceData* d = Space(object);
  if (!d) return nullptr;
  d->Type = r->Type;
  d->AlternateType = r->AlternateType;
  d->Buffer = BuildHostString(r->Buffer, r->BufferSize, HostEncoding::None);
  d->BufferSize = std::int32_t(r->BufferSize);
  // The assignment inside the condition is intended: it stores the flag and guards the copy from a
  // null pointer. The same pattern serves the other optional arrays below.
  if ((d->HasBlackPoint = r->BlackPoint != nullptr)) std::copy_n(r->BlackPoint, 3, d->blackPoint);
  if ((d->HasWhitePoint = r->WhitePoint != nullptr)) std::copy_n(r->WhitePoint, 3, d->whitePoint);
  // Added in 64 bits so that two large counts can't wrap to a small sum before the bound applies:
  // 4 and 3 give 7, while 15 and 15 give 20.
  d->gammaCount = std::int32_t(std::min<std::uint64_t>(std::uint64_t(r->NumInComponents) + r->NumOutComponents,
                                                       kMaxGamma));
  // Only the values the engine holds are copied; the rest of a bound reads 0.
  if ((d->HasGamma = r->Gamma != nullptr))
    std::copy_n(r->Gamma, std::min<std::uint32_t>(Tarvoni::ColorSpaceGammaCount(*r), kMaxGamma), d->gamma);
  if ((d->HasRange = r->Range != nullptr))
    std::copy_n(r->Range, std::min<std::uint32_t>(Tarvoni::ColorSpaceRangeCount(*r), kMaxRange), d->range);
  if ((d->HasMatrix = r->Matrix != nullptr)) std::copy_n(r->Matrix, 9, d->matrix);
  d->NumInComponents = std::int32_t(r->NumInComponents);
  d->NumOutComponents = std::int32_t(r->NumOutComponents);
  d->NumColors = std::int32_t(r->NumColors);
  // The minimum is taken while the count is still unsigned. A damaged count of 3000000000 becomes
  // 32 here, whereas converting it first would turn it negative.
  d->ColorantsCount = Held(std::int32_t(std::min<std::uint32_t>(r->ColorantsCount, kMaxColorants)), kMaxColorants);
  for (std::int32_t i = 0; i < d->ColorantsCount; ++i) d->colorants[i] = Utf8Name(r->Colorants[i]);
  d->Metadata = BuildHostString(r->Metadata, r->MetadataSize, HostEncoding::None);
  d->MetadataSize = std::int32_t(r->MetadataSize);
  d->Handle = r->Handle;
  d->Index = index;
  // The space asked for has depth 0 and its alternate depth 1. A space at depth 16 is still built,
  // but with no alternate or attributes, so a chain that loops ends after 17 spaces.
  if (depth < kMaxNesting) {
    d->Alternate = ColorSpaceFromHandle(r->Alternate, depth + 1);
    d->DeviceNAttributes = DeviceNAttributesFromHandle(r->DeviceNAttributes, depth + 1);
  }
  return object;
}

HostObject ColorSpaceFromHandle(void* handle, int depth) {
  if (!handle) return nullptr;
  TPDFColorSpaceObj record{};
  if (!Tarvoni::GetColorSpaceObjFromHandle(handle, &record)) return nullptr;
  // A space reached through a handle has no position given by the caller, so its Index is -1. This
  // holds for alternates, process spaces and separations as well as for
  // MakeHostColorSpaceFromHandle.
  return ColorSpaceFrom(&record, -1, depth);
}

}  // namespace

OMBRclassDefinition TarvoniColorSpaceZVKClass = RecordClass(
    "TarvoniColorSpaceZVK", sizeof(ColorSpaceData), gColorSpaceProperties, gColorSpaceMethods, &ReleaseColorSpace);
OMBRclassDefinition TarvoniDeviceNAttributesZVKClass = RecordClass(
    "TarvoniDeviceNAttributesZVK", sizeof(DeviceNData), gDeviceNProperties, gDeviceNMethods, &ReleaseDeviceN);

// Building starts at depth 0 and reads the nested spaces at once, so the result already holds its
// alternates and attributes. The index is kept as given, without a check.
HostObject MakeHostColorSpace(const TPDFColorSpaceObj* record, std::int32_t index) {
  return ColorSpaceFrom(record, index, 0);
}

HostObject MakeHostColorSpaceFromHandle(void* handle) { return ColorSpaceFromHandle(handle, 0); }

HostObject MakeHostDeviceNAttributes(const TDeviceNAttributes* record) { return DeviceNAttributesFrom(record, 0); }

// Nil for a null handle or when the engine can't fill the record; otherwise the same path as for a
// record that the caller already has.
HostObject MakeHostDeviceNAttributesFromHandle(void* attributes) {
  return DeviceNAttributesFromHandle(attributes, 0);
}
