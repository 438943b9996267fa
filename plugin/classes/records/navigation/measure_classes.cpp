// Viewport, measure, number format and point-data records. They are plain
// results: what a host program writes into them does not flow back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "classes/constant_rows.h"
#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "classes/records/navigation/measure_records.h"
#include "classes/record_fields.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"

namespace {

// Converts engine records into host objects by nesting: a viewport pulls in a rectangle, a measure
// and point data, and a measure pulls in arrays of number formats. Each struct below is the
// instance data of one host class, and ClassOf links the two so the shared templates can find the
// data inside an object. The Make functions create the object first and then fill its struct.
// Strings, objects and arrays stored there are references the record owns until its Release
// routine runs. Property tables reach fields by byte offset, while arrays go out through methods.
struct ViewportData {
  HostObject BBox;
  HostObject Measure;
  HostString Name;
  HostObject PtData;
};

// The counts are the engine's own and are stored apart from the arrays, so a count can be non-zero
// beside a nil array, for example when the engine gave no handles. The lower-case members are the
// arrays handed out by the methods in gMeasureMethods under other names: areas is reached as Area
// and xFormats as X. A new string or array member also has to be added to ReleaseMeasure.
struct MeasureData {
  bool IsRectilinear;
  HostArray angles;
  std::int32_t AnglesCount;
  HostArray areas;
  std::int32_t AreaCount;
  float CXY;
  HostArray distances;
  std::int32_t DistanceCount;
  float OriginX;
  float OriginY;
  HostString R;
  HostArray slopes;
  std::int32_t SlopeCount;
  HostArray xFormats;
  std::int32_t XCount;
  HostArray yFormats;
  std::int32_t YCount;
  HostArray bounds;
  std::int32_t BoundCount;
  bool DCS_IsSet;
  bool DCS_Projected;
  std::int32_t DCS_EPSG;
  HostString DCS_WKT;
  bool GCS_Projected;
  std::int32_t GCS_EPSG;
  HostString GCS_WKT;
  HostArray gpts;
  std::int32_t GPTSCount;
  HostArray lpts;
  std::int32_t LPTSCount;
  HostString PDU1;
  HostString PDU2;
  HostString PDU3;
};

// The five strings are owned references that ReleaseNumberFormat gives back; the numbers and the
// flag need no cleanup.
struct NumberFormatData {
  float C;
  std::int32_t D;
  std::int32_t F;
  bool FD;
  std::int32_t O;
  HostString PS;
  HostString RD;
  HostString RT;
  HostString SS;
  HostString U;
};

// Count is what the engine reported, while arrays holds just the entries that could be read. With
// three reported and one unreadable, Count is 3 and the array has two elements.
struct PointDataDictionaryData {
  HostString Subtype;
  std::int32_t Count;
  HostArray arrays;
};

struct PointDataData {
  HostString DataType;
  std::int32_t ValCount;
  std::int32_t Index;
  HostArray values;
};

// Declared without a body because the specializations need the class definitions further down, and
// those in turn need the tables built from these templates. A new record struct must get its own
// specialization, or the templates that use it will not build.
template <class Data>
const OMBRclassDefinition& ClassOf();

// The offset is the byte offset that SINGLE stored in the property row, so one getter per record
// type serves all its Single properties. An object without data reads as 0.
template <class Data>
float SingleGetter(HostObject object, HostWord offset) {
  Data* d = RecordData<Data>(object, ClassOf<Data>());
  return d ? *reinterpret_cast<const float*>(reinterpret_cast<const char*>(d) + offset) : 0.0f;
}
// Counterpart of SingleGetter with the same offset rule; a write to an object without data is
// dropped.
template <class Data>
void SingleSetter(HostObject object, HostWord offset, float value) {
  if (Data* d = RecordData<Data>(object, ClassOf<Data>()))
    *reinterpret_cast<float*>(reinterpret_cast<char*>(d) + offset) = value;
}

// Methods that hand out a held array with an added reference.
template <class Data, HostArray Data::*Field>
HostArray HeldArray(HostObject object) {
  // The record keeps its own reference, and the lock adds one for the caller. Without it, the
  // caller's release would use up the record's reference and the later Release routine would give
  // it back a second time. A nil array is returned as nil and is not locked.
  Data* d = RecordData<Data>(object, ClassOf<Data>());
  HostArray array = d ? d->*Field : nullptr;
  if (array) host::OMBRLockObject(array);
  return array;
}

// Shared constructor body of the record classes: it leaves the fields as the host set them up,
// since the Make functions fill them afterwards.
void DoNothing(HostObject) {}
// These are declared ahead because the class definitions store their addresses, while their bodies
// need the finished definitions through ClassOf.
void ReleaseViewport(HostObject object);
void ReleaseMeasure(HostObject object);
void ReleaseNumberFormat(HostObject object);
void ReleasePointDataDictionary(HostObject object);
void ReleasePointData(HostObject object);

// The member's name becomes the property name the host sees, so renaming a struct member renames
// the property. The compiler does not check the type text against the member's C++ type; the two
// must be kept in step by hand.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
#define SINGLE(record, name)                                                                   \
  AccessorProperty(#name, "Single", EntryFunction(&SingleGetter<record>),                      \
                   EntryFunction(&SingleSetter<record>), offsetof(record, name))
// The field is a template argument, so each row gets its own HeldArray instance and needs no
// offset. The declaration text sets the method's name and type and may differ from the member's
// name.
#define ARRAY_METHOD(record, field, declaration) \
  {EntryFunction(&HeldArray<record, &record::field>), nullptr, declaration, kFlagConsoleSafe, 0, nullptr}

OMBRpropertyDefinition gViewportProperties[] = {
    FIELD(ViewportData, BBox, "TarvoniRectZVK"),
    FIELD(ViewportData, Measure, "TarvoniMeasureZVK"),
    FIELD(ViewportData, Name, "String"),
    FIELD(ViewportData, PtData, "TarvoniPointDataDictionaryZVK"),
};

// Rows may stand in any order, as each carries its own offset. The nine array members are absent
// here because they are reached through gMeasureMethods.
OMBRpropertyDefinition gMeasureProperties[] = {
    FIELD(MeasureData, R, "String"),           FIELD(MeasureData, DCS_WKT, "String"),
    FIELD(MeasureData, GCS_WKT, "String"),     FIELD(MeasureData, PDU1, "String"),
    FIELD(MeasureData, PDU2, "String"),        FIELD(MeasureData, PDU3, "String"),
    FIELD(MeasureData, AnglesCount, "Integer"), FIELD(MeasureData, AreaCount, "Integer"),
    FIELD(MeasureData, DistanceCount, "Integer"), FIELD(MeasureData, SlopeCount, "Integer"),
    FIELD(MeasureData, XCount, "Integer"),     FIELD(MeasureData, YCount, "Integer"),
    FIELD(MeasureData, BoundCount, "Integer"), FIELD(MeasureData, DCS_EPSG, "Integer"),
    FIELD(MeasureData, GCS_EPSG, "Integer"),   FIELD(MeasureData, GPTSCount, "Integer"),
    FIELD(MeasureData, LPTSCount, "Integer"),  FIELD(MeasureData, IsRectilinear, "Boolean"),
    FIELD(MeasureData, DCS_IsSet, "Boolean"),  FIELD(MeasureData, DCS_Projected, "Boolean"),
    FIELD(MeasureData, GCS_Projected, "Boolean"), SINGLE(MeasureData, CXY),
    SINGLE(MeasureData, OriginX),              SINGLE(MeasureData, OriginY),
};

OMBRpropertyDefinition gNumberFormatProperties[] = {
    FIELD(NumberFormatData, PS, "String"), FIELD(NumberFormatData, RD, "String"),
    FIELD(NumberFormatData, RT, "String"), FIELD(NumberFormatData, SS, "String"),
    FIELD(NumberFormatData, U, "String"),  FIELD(NumberFormatData, D, "Integer"),
    FIELD(NumberFormatData, F, "Integer"), FIELD(NumberFormatData, O, "Integer"),
    FIELD(NumberFormatData, FD, "Boolean"), SINGLE(NumberFormatData, C),
};

OMBRpropertyDefinition gPointDataDictionaryProperties[] = {
    FIELD(PointDataDictionaryData, Subtype, "String"),
    FIELD(PointDataDictionaryData, Count, "Integer"),
};

OMBRpropertyDefinition gPointDataProperties[] = {
    FIELD(PointDataData, DataType, "String"),
    FIELD(PointDataData, ValCount, "Integer"),
    FIELD(PointDataData, Index, "Integer"),
};

OMBRmethodDefinition gDoNothingConstructor[] = {RecordConstructorRow(EntryFunction(&DoNothing))};

OMBRmethodDefinition gMeasureMethods[] = {
    ARRAY_METHOD(MeasureData, bounds, "Bounds as Single()"),
    ARRAY_METHOD(MeasureData, gpts, "GPTS as Single()"),
    ARRAY_METHOD(MeasureData, lpts, "LPTS as Single()"),
    ARRAY_METHOD(MeasureData, angles, "Angles as TarvoniNumberFormatZVK()"),
    ARRAY_METHOD(MeasureData, areas, "Area as TarvoniNumberFormatZVK()"),
    ARRAY_METHOD(MeasureData, distances, "Distance as TarvoniNumberFormatZVK()"),
    ARRAY_METHOD(MeasureData, slopes, "Slope as TarvoniNumberFormatZVK()"),
    ARRAY_METHOD(MeasureData, xFormats, "X as TarvoniNumberFormatZVK()"),
    ARRAY_METHOD(MeasureData, yFormats, "Y as TarvoniNumberFormatZVK()"),
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

OMBRmethodDefinition gPointDataDictionaryMethods[] = {
    ARRAY_METHOD(PointDataDictionaryData, arrays, "Arrays as TarvoniPointDataZVK()"),
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

OMBRmethodDefinition gPointDataMethods[] = {
    ARRAY_METHOD(PointDataData, values, "values as Single()"),
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

#undef FIELD
#undef SINGLE
#undef ARRAY_METHOD

// The first two constants keep the engine's names; the other four are published under names of
// their own, such as mnfFractional for nfFraction.
const ConstantRow kNumberFormatConstantRows[] = {
    TARVONI_CONSTANT(Tarvoni::mlpSuffix),
    TARVONI_CONSTANT(Tarvoni::mlpPrefix),
    TARVONI_CONSTANT_AS(mnfDecimal, Tarvoni::nfDecimal),
    TARVONI_CONSTANT_AS(mnfFractional, Tarvoni::nfFraction),
    TARVONI_CONSTANT_AS(mnfRound, Tarvoni::nfRound),
    TARVONI_CONSTANT_AS(mnfTruncate, Tarvoni::nfTruncate),
};
// Must stay above TarvoniNumberFormatZVKClass: objects in one source file are initialized from top
// to bottom, and that class takes this table's address and size.
auto gNumberFormatConstants = MakeConstantTable(std::array<const char*, 0>{}, kNumberFormatConstantRows);

// Takes the tables as array references so that the row counts come from the arrays themselves and
// cannot drift from them. The definition keeps plain pointers, so the tables must live as long as
// the class; namespace-scope arrays do.
template <std::size_t P, std::size_t M>
OMBRclassDefinition MeasureClass(const char* name, HostWord dataSize,
                                 OMBRpropertyDefinition (&properties)[P],
                                 OMBRmethodDefinition (&methods)[M], void (*destructor)(HostObject)) {
  OMBRclassDefinition d = MakeClassDefinition(name, dataSize);
  d.properties = properties;
  d.propertyCount = HostWord(P);
  d.methods = methods;
  d.methodCount = HostWord(M);
  d.destructor = EntryFunction(destructor);
  return d;
}

}  // namespace

OMBRclassDefinition TarvoniViewportZVKClass =
    MeasureClass("TarvoniViewportZVK", sizeof(ViewportData), gViewportProperties,
                 gDoNothingConstructor, &ReleaseViewport);
OMBRclassDefinition TarvoniMeasureZVKClass = MeasureClass(
    "TarvoniMeasureZVK", sizeof(MeasureData), gMeasureProperties, gMeasureMethods, &ReleaseMeasure);
OMBRclassDefinition TarvoniPointDataZVKClass =
    MeasureClass("TarvoniPointDataZVK", sizeof(PointDataData), gPointDataProperties,
                 gPointDataMethods, &ReleasePointData);
OMBRclassDefinition TarvoniPointDataDictionaryZVKClass =
    MeasureClass("TarvoniPointDataDictionaryZVK", sizeof(PointDataDictionaryData),
                 gPointDataDictionaryProperties, gPointDataDictionaryMethods,
                 &ReleasePointDataDictionary);
// Built by a lambda because this is the one class here with constants, which MeasureClass does not
// set.
OMBRclassDefinition TarvoniNumberFormatZVKClass = [] {
  OMBRclassDefinition d =
      MeasureClass("TarvoniNumberFormatZVK", sizeof(NumberFormatData), gNumberFormatProperties,
                   gDoNothingConstructor, &ReleaseNumberFormat);
  d.constants = gNumberFormatConstants.data();
  d.constantCount = HostWord(gNumberFormatConstants.size());
  return d;
}();

namespace {

// These specializations are the one place where a struct is paired with its class. The struct
// named here must be the one whose sizeof was given to that class's definition, or field access
// would use the wrong layout.
template <>
const OMBRclassDefinition& ClassOf<ViewportData>() { return TarvoniViewportZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<MeasureData>() { return TarvoniMeasureZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<NumberFormatData>() { return TarvoniNumberFormatZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<PointDataDictionaryData>() {
  return TarvoniPointDataDictionaryZVKClass;
}
template <>
const OMBRclassDefinition& ClassOf<PointDataData>() { return TarvoniPointDataZVKClass; }

template <class Data>
Data* DataOf(HostObject object) {
  return RecordData<Data>(object, ClassOf<Data>());
}

void ReleaseViewport(HostObject object) {
  if (auto* d = DataOf<ViewportData>(object)) {
    // The list holds addresses, so ReleaseField works on the record's own fields and not on copies
    // of them.
    for (HostObject* o : {&d->BBox, &d->Measure, &d->PtData}) ReleaseField(*o);
    ReleaseField(d->Name);
  }
}

void ReleaseMeasure(HostObject object) {
  auto* d = DataOf<MeasureData>(object);
  if (!d) return;
  for (HostString* s : {&d->R, &d->DCS_WKT, &d->GCS_WKT, &d->PDU1, &d->PDU2, &d->PDU3})
    ReleaseField(*s);
  // Only the arrays are released here; the number formats in them are held by the arrays' own
  // references.
  for (HostArray* a : {&d->bounds, &d->gpts, &d->lpts, &d->angles, &d->areas, &d->distances,
                       &d->slopes, &d->xFormats, &d->yFormats})
    ReleaseField(*a);
}

void ReleaseNumberFormat(HostObject object) {
  if (auto* d = DataOf<NumberFormatData>(object))
    for (HostString* s : {&d->PS, &d->RD, &d->RT, &d->SS, &d->U}) ReleaseField(*s);
}

void ReleasePointDataDictionary(HostObject object) {
  if (auto* d = DataOf<PointDataDictionaryData>(object)) {
    ReleaseField(d->Subtype);
    ReleaseField(d->arrays);
  }
}

void ReleasePointData(HostObject object) {
  if (auto* d = DataOf<PointDataData>(object)) {
    ReleaseField(d->DataType);
    ReleaseField(d->values);
  }
}

// Creates the object from the class name and returns a pointer to its data, with the object itself
// handed back through the parameter. Callers fill the data only when the pointer is not null.
template <class Data>
Data* NewRecord(HostObject* object) {
  *object = host::PluginNewInstance(ClassOf<Data>().name);
  return DataOf<Data>(*object);
}

// Counts beyond a host array's reach are treated as no values.
bool UsableCount(std::uint32_t count) { return count > 0 && count <= 0x7FFFFFFFu; }

}  // namespace

// The host array is sized by its last index, so 3 values ask for an upper bound of 2 and fill 0 to
// 2. A count of 0 gives nil, not an empty array, and so does 0x80000000.
HostArray MakeHostSingleArray(const float* values, std::uint32_t count) {
  if (!values || !UsableCount(count)) return nullptr;
  HostArray array = NewHostSingleArray(std::int64_t(count) - 1);
  if (array)
    for (std::uint32_t i = 0; i < count; ++i) HostSingleArray::Set(array, i, values[i]);
  return array;
}

// An unreadable handle leaves its slot unfilled instead of closing the gap, so indexes match the
// engine's: if the second of three fails, the third format is still at index 2.
HostArray MakeHostNumberFormatArray(const Tarvoni::TNumberFormatHandle* handles, std::uint32_t count) {
  if (!handles || !UsableCount(count)) return nullptr;
  HostArray array = NewHostObjectArray(std::int64_t(count) - 1);
  if (!array) return nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    HostObject format = NumberFormatToHost(handles[i]);
    if (!format) continue;
    HostObjectArray::Set(array, i, format);  // the array keeps its own reference
    // Gives back the reference from NumberFormatToHost; without this each format would outlive its
    // array.
    host::OMBRUnlockObject(format);
  }
  return array;
}

// StructSize has to be set before the call, as it tells the engine how large the record is. The
// record is a local, and MakeHostMeasure reads its handles before it goes out of scope.
HostObject MeasureToHost(const void* handle) {
  if (!handle) return nullptr;
  Tarvoni::TPDFMeasure record{};
  record.StructSize = sizeof(record);
  return Tarvoni::GetMeasureObj(handle, &record) == 1 ? MakeHostMeasure(&record) : nullptr;
}

HostObject NumberFormatToHost(Tarvoni::TNumberFormatHandle handle) {
  if (!handle) return nullptr;
  Tarvoni::TPDFNumberFormat record{};
  record.StructSize = sizeof(record);
  return Tarvoni::GetNumberFormatObj(handle, &record) == 1 ? MakeHostNumberFormat(&record) : nullptr;
}

// One point-data object per array the engine can read; the others are left
// out.
HostObject MakeHostPointDataDictionary(const void* handle) {
  const char* subtype = nullptr;
  std::uint32_t count = 0;
  if (!handle || Tarvoni::GetPtDataObj(handle, &subtype, &count) != 1) return nullptr;
  HostObject object = nullptr;
  PointDataDictionaryData* d = NewRecord<PointDataDictionaryData>(&object);
  if (!d) return object;
  d->Subtype = HostTextFromAnsi(subtype);
  // Capped because the host's Integer is signed here: 0x80000000 would turn negative and is stored
  // as 0x7FFFFFFF.
  d->Count = std::int32_t(std::min<std::uint32_t>(count, 0x7FFFFFFFu));
  // An upper bound of -1 makes an empty array that grows by Append, since the number of readable
  // entries is not known yet. If no array is made, the loop below does not run and the object
  // still carries Subtype and Count.
  d->arrays = NewHostObjectArray(-1);
  for (std::uint32_t i = 0; d->arrays && i < count; ++i) {
    const char* type = nullptr;
    const float* values = nullptr;
    std::uint32_t n = 0;
    if (Tarvoni::GetPtDataArray(handle, i, &type, &values, &n) != 1) continue;
    HostObject array = MakeHostPointData(type, values, n);
    if (!array) continue;
    HostObjectArray::Append(d->arrays, array);  // the array keeps its own reference
    host::OMBRUnlockObject(array);
  }
  return object;
}

HostObject MakeHostViewport(const Tarvoni::TPDFViewport* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  ViewportData* d = NewRecord<ViewportData>(&object);
  if (!d) return object;
  // The converters return new objects whose reference passes straight to the record, so there is
  // no unlock here, unlike with objects put into arrays. A part that cannot be read leaves its
  // field nil and does not stop the others.
  d->BBox = RectToHost(record->BBox);
  d->Measure = MeasureToHost(record->Measure);
  d->Name = HostTextFromEither(record->NameA, record->NameW);
  d->PtData = MakeHostPointDataDictionary(record->PtData);
  return object;
}

HostObject MakeHostMeasure(const Tarvoni::TPDFMeasure* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  MeasureData* d = NewRecord<MeasureData>(&object);
  if (!d) return object;
  const Tarvoni::TPDFMeasure& r = *record;
  // Engine flags are integers; comparing with 0 turns any non-zero value into true.
  d->IsRectilinear = r.IsRectilinear != 0;
  d->angles = MakeHostNumberFormatArray(r.Angles, r.AnglesCount);
  d->AnglesCount = std::int32_t(r.AnglesCount);
  d->areas = MakeHostNumberFormatArray(r.Area, r.AreaCount);
  d->AreaCount = std::int32_t(r.AreaCount);
  d->CXY = r.CXY;
  d->distances = MakeHostNumberFormatArray(r.Distance, r.DistanceCount);
  d->DistanceCount = std::int32_t(r.DistanceCount);
  d->OriginX = r.OriginX;
  d->OriginY = r.OriginY;
  d->R = HostTextFromEither(r.RA, r.RW);
  d->slopes = MakeHostNumberFormatArray(r.Slope, r.SlopeCount);
  d->SlopeCount = std::int32_t(r.SlopeCount);
  d->xFormats = MakeHostNumberFormatArray(r.X, r.XCount);
  d->XCount = std::int32_t(r.XCount);
  d->yFormats = MakeHostNumberFormatArray(r.Y, r.YCount);
  d->YCount = std::int32_t(r.YCount);
  d->bounds = MakeHostSingleArray(r.Bounds, r.BoundsCount);
  d->BoundCount = std::int32_t(r.BoundsCount);
  d->DCS_IsSet = r.DCS_IsSet != 0;
  d->DCS_Projected = r.DCS_Projected != 0;
  d->DCS_EPSG = r.DCS_EPSG;
  d->DCS_WKT = HostTextFromAnsi(r.DCS_WKT);
  d->GCS_Projected = r.GCS_Projected != 0;
  d->GCS_EPSG = r.GCS_EPSG;
  d->GCS_WKT = HostTextFromAnsi(r.GCS_WKT);
  d->gpts = MakeHostSingleArray(r.GPTS, r.GPTSCount);
  d->GPTSCount = std::int32_t(r.GPTSCount);
  d->lpts = MakeHostSingleArray(r.LPTS, r.LPTSCount);
  d->LPTSCount = std::int32_t(r.LPTSCount);
  d->PDU1 = HostTextFromAnsi(r.PDU1);
  d->PDU2 = HostTextFromAnsi(r.PDU2);
  d->PDU3 = HostTextFromAnsi(r.PDU3);
  return object;
}

HostObject MakeHostNumberFormat(const Tarvoni::TPDFNumberFormat* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  NumberFormatData* d = NewRecord<NumberFormatData>(&object);
  if (!d) return object;
  d->C = record->C;
  d->D = record->D;
  d->F = record->F;
  d->FD = record->FD != 0;
  d->O = record->O;
  d->PS = HostTextFromEither(record->PSA, record->PSW);
  d->RD = HostTextFromEither(record->RDA, record->RDW);
  d->RT = HostTextFromEither(record->RTA, record->RTW);
  d->SS = HostTextFromEither(record->SSA, record->SSW);
  d->U = HostTextFromEither(record->UA, record->UW);
  return object;
}

// An object is made even when there are no values: a null pointer or a count of 0 gives a nil
// array, while ValCount still takes the count passed in.
HostObject MakeHostPointData(const char* name, const float* values, std::uint32_t count) {
  HostObject object = nullptr;
  PointDataData* d = NewRecord<PointDataData>(&object);
  if (!d) return object;
  d->DataType = HostTextFromAnsi(name);
  d->ValCount = std::int32_t(count);
  d->values = MakeHostSingleArray(values, count);
  return object;
}

// Uses the same rows as the class's constant table, so both list the same names and values.
std::vector<ConstantGroup> NumberFormatConstantRows() { return {GroupOf(kNumberFormatConstantRows)}; }
