// Annotation records: the short and the full form of an annotation, and the
// caption and leader-line parameters of a line annotation.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "classes/records/annotations/annotation_records.h"
#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "classes/record_fields.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"

namespace {

// Copies the engine's annotation records into host objects and turns a line-parameter object back
// into an engine record. MakeHostAnnotation and MakeHostAnnotationEx create an instance and fill
// its data once; after that the host reads it through property rows that carry a field's byte
// offset, and reaches the float arrays and ink lists through indexed methods. The strings,
// rectangles and arrays stored in the data belong to the object until its destructor gives them
// back. Line parameters go the other way: the host writes the fields, and
// LineAnnotParameterToEngine copies them out.
struct AnnotationData {
  std::int32_t Type;
  bool Deleted;
  HostObject BBox;
  float BorderWidth;
  std::uint32_t BorderColor;
  std::int32_t BorderStyle;
  std::uint32_t BackColor;
  std::int32_t Handle;
  HostString Author;
  HostString Content;
  HostString Name;
  HostString Subject;
  std::int32_t PageNum;
  std::int32_t HighlightMode;
};

// Instance data of the full form. Rows and accessors find fields through offsetof, so the order
// may change, but a field's C++ type must go on matching the type named in its row. A new string,
// object or array field also has to be added to ReleaseAnnotationEx, or its reference is never
// given back.
struct AnnotationExData {
  std::int32_t Type;
  bool Deleted;
  HostObject BBox;
  float BorderWidth;
  std::uint32_t BorderColor;
  std::int32_t BorderStyle;
  std::uint32_t BackColor;
  std::int32_t Handle;
  HostString Author;
  HostString Content;
  HostString Name;
  HostString Subject;
  std::uint32_t PageNum;
  std::int32_t HighlightMode;
  std::int32_t DestPage;
  HostObject DestPos;
  std::int32_t DestType;
  HostString DestFile;
  std::int32_t Icon;
  HostString StampName;
  std::uint32_t AnnotFlags;
  HostString CreateDate;
  HostString ModDate;
  bool Grouped;
  bool Open;
  std::int32_t Parent;
  std::int32_t PopUp;
  HostString State;
  HostString StateModel;
  std::int32_t EmbeddedFileHandle;
  HostString Subtype;
  std::uint32_t PageIndex;
  bool MarkupAnnot;
  float Opacity;
  // Each array and its count are set as a pair: the count is 0 whenever the pointer is null, and
  // IndexedValue relies on the count as the bound for its read.
  float* quadPoints;  // hidden copies in plug-in memory
  std::uint32_t QuadPointsCount;
  float* dashPattern;
  std::uint32_t DashPatternCount;
  HostString Intent;
  std::int32_t LE1;
  std::int32_t LE2;
  float* vertices;
  std::uint32_t VerticesCount;
  bool Caption;
  float CaptionOffsetX;
  float CaptionOffsetY;
  std::int32_t CaptionPos;
  float LeaderLineLen;
  float LeaderLineExtend;
  float LeaderLineOffset;
  std::int32_t BorderEffect;
  HostString RichStyle;
  HostString RichText;
  // The array block and the host arrays in it are owned separately, so both have to be released.
  // Single entries may be nil.
  HostArray* inkLists;  // hidden: InkListCount host Single arrays, plug-in memory
  std::int32_t InkListCount;
  std::int32_t OC;
  HostObject RD;
  std::int32_t Rotate;
};

// Holds only plain values and no references, which is why its class sets no destructor. Unlike the
// annotation records, these fields are written by the host.
struct LineAnnotParameterData {
  float CaptionOffsetX;
  bool Caption;
  float CaptionOffsetY;
  float LeaderLineLen;
  float LeaderLineExtend;
  float LeaderLineOffset;
  std::int32_t CaptionPos;
};

// Readers (and, for the line parameters, writers) of a field at a byte offset.
template <class Data, class T>
T FieldGetter(HostObject object, HostWord offset);
// The accessors are declared here and defined further down because of a cycle: the property tables
// need their addresses, their bodies need the class definitions, and the class definitions point
// to the tables.
template <class Data, class T>
void FieldSetter(HostObject object, HostWord offset, T value);

// Constructor of both annotation classes. The fields get their values from the MakeHost functions
// after the instance has been created.
void DoNothing(HostObject) {}
void ReleaseAnnotation(HostObject object);
void ReleaseAnnotationEx(HostObject object);
float QuadPointsMethod(HostObject object, std::uint32_t index);
float DashPatternMethod(HostObject object, std::uint32_t index);
float VerticesMethod(HostObject object, std::uint32_t index);
HostArray InkListMethod(HostObject object, std::uint32_t index);

// Read-only row that lets the host read the field itself. The field name also becomes the property
// name, so renaming a field renames what host code sees.
#define DIRECT(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)
// Read-only row served by FieldGetter, with the byte offset as the accessor's parameter. T must be
// the field's exact type, because the getter reinterprets the bytes at that offset and the
// compiler can't check the match.
#define GETTER(record, name, type, T) \
  AccessorProperty(#name, type, EntryFunction(&FieldGetter<record, T>), nullptr, offsetof(record, name))
// As GETTER, but writable: FieldSetter gets the same offset, so a wrong T here would also
// overwrite neighbouring fields.
#define ACCESSOR(record, name, type, T)                                                           \
  AccessorProperty(#name, type, EntryFunction(&FieldGetter<record, T>),                           \
                   EntryFunction(&FieldSetter<record, T>), offsetof(record, name))

OMBRpropertyDefinition gAnnotationProperties[] = {
    DIRECT(AnnotationData, Type, "Integer"),
    DIRECT(AnnotationData, Deleted, "Boolean"),
    DIRECT(AnnotationData, BBox, "TarvoniRectZVK"),
    GETTER(AnnotationData, BorderWidth, "Single", float),
    GETTER(AnnotationData, BorderColor, "UInt32", std::uint32_t),
    DIRECT(AnnotationData, BorderStyle, "Integer"),
    GETTER(AnnotationData, BackColor, "UInt32", std::uint32_t),
    DIRECT(AnnotationData, Handle, "Integer"),
    DIRECT(AnnotationData, Author, "String"),
    DIRECT(AnnotationData, Content, "String"),
    DIRECT(AnnotationData, Name, "String"),
    DIRECT(AnnotationData, Subject, "String"),
    DIRECT(AnnotationData, PageNum, "Integer"),
    DIRECT(AnnotationData, HighlightMode, "Integer"),
};

using Ex = AnnotationExData;
// The lower-case fields quadPoints, dashPattern, vertices and inkLists have no row; the host sees
// their counts here and reads the values through the methods. PageNum is unsigned in this form and
// signed in the short one, so the two rows differ in type.
OMBRpropertyDefinition gAnnotationExProperties[] = {
    DIRECT(Ex, Type, "Integer"),
    DIRECT(Ex, Deleted, "Boolean"),
    DIRECT(Ex, BBox, "TarvoniRectZVK"),
    GETTER(Ex, BorderWidth, "Single", float),
    GETTER(Ex, BorderColor, "UInt32", std::uint32_t),
    GETTER(Ex, BorderStyle, "Integer", std::int32_t),
    GETTER(Ex, BackColor, "UInt32", std::uint32_t),
    GETTER(Ex, Handle, "Integer", std::int32_t),
    GETTER(Ex, PageNum, "UInt32", std::uint32_t),
    DIRECT(Ex, HighlightMode, "Integer"),
    DIRECT(Ex, Author, "String"),
    DIRECT(Ex, Content, "String"),
    DIRECT(Ex, Name, "String"),
    DIRECT(Ex, Subject, "String"),
    DIRECT(Ex, DestPage, "Integer"),
    DIRECT(Ex, DestType, "Integer"),
    DIRECT(Ex, DestFile, "String"),
    DIRECT(Ex, DestPos, "TarvoniRectZVK"),
    DIRECT(Ex, Icon, "Integer"),
    DIRECT(Ex, StampName, "String"),
    GETTER(Ex, AnnotFlags, "UInt32", std::uint32_t),
    DIRECT(Ex, CreateDate, "String"),
    DIRECT(Ex, ModDate, "String"),
    DIRECT(Ex, State, "String"),
    DIRECT(Ex, StateModel, "String"),
    DIRECT(Ex, Grouped, "Boolean"),
    DIRECT(Ex, Open, "Boolean"),
    DIRECT(Ex, Parent, "Integer"),
    DIRECT(Ex, PopUp, "Integer"),
    DIRECT(Ex, EmbeddedFileHandle, "Integer"),
    DIRECT(Ex, Subtype, "String"),
    GETTER(Ex, PageIndex, "UInt32", std::uint32_t),
    DIRECT(Ex, MarkupAnnot, "Boolean"),
    GETTER(Ex, Opacity, "Single", float),
    GETTER(Ex, QuadPointsCount, "UInt32", std::uint32_t),
    GETTER(Ex, DashPatternCount, "UInt32", std::uint32_t),
    DIRECT(Ex, Intent, "String"),
    DIRECT(Ex, LE1, "Integer"),
    DIRECT(Ex, LE2, "Integer"),
    GETTER(Ex, VerticesCount, "UInt32", std::uint32_t),
    DIRECT(Ex, Caption, "Boolean"),
    DIRECT(Ex, CaptionPos, "Integer"),
    GETTER(Ex, CaptionOffsetX, "Single", float),
    GETTER(Ex, CaptionOffsetY, "Single", float),
    GETTER(Ex, LeaderLineLen, "Single", float),
    GETTER(Ex, LeaderLineExtend, "Single", float),
    GETTER(Ex, LeaderLineOffset, "Single", float),
    DIRECT(Ex, BorderEffect, "Integer"),
    DIRECT(Ex, InkListCount, "Integer"),
    DIRECT(Ex, RichStyle, "String"),
    DIRECT(Ex, RichText, "String"),
    DIRECT(Ex, OC, "Integer"),
    DIRECT(Ex, Rotate, "Integer"),
    DIRECT(Ex, RD, "TarvoniRectZVK"),
};

using Line = LineAnnotParameterData;
// The only writable table of the three; the values set here are what LineAnnotParameterToEngine
// later reads.
OMBRpropertyDefinition gLineAnnotParameterProperties[] = {
    ACCESSOR(Line, CaptionOffsetX, "Single", float),
    FieldProperty("Caption", "Boolean", offsetof(Line, Caption)),
    ACCESSOR(Line, CaptionOffsetY, "Single", float),
    ACCESSOR(Line, LeaderLineLen, "Single", float),
    ACCESSOR(Line, LeaderLineExtend, "Single", float),
    ACCESSOR(Line, LeaderLineOffset, "Single", float),
    FieldProperty("CaptionPos", "Integer", offsetof(Line, CaptionPos)),
};

#undef DIRECT
#undef GETTER
#undef ACCESSOR

OMBRmethodDefinition gAnnotationMethods[] = {RecordConstructorRow(EntryFunction(&DoNothing))};
// The signature text and the C++ function have to agree: "index as UInt32" stands for the
// std::uint32_t parameter, "as single" for float and "as Single()" for a HostArray.
OMBRmethodDefinition gAnnotationExMethods[] = {
    {EntryFunction(&QuadPointsMethod), nullptr, "QuadPoints(index as UInt32) as single", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&DashPatternMethod), nullptr, "DashPattern(index as UInt32) as single", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&VerticesMethod), nullptr, "Vertices(index as UInt32) as single", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&InkListMethod), nullptr, "InkList(index as UInt32) as Single()", kFlagConsoleSafe, 0, nullptr},
    RecordConstructorRow(EntryFunction(&DoNothing)),
};

}  // namespace

OMBRclassDefinition TarvoniAnnotationZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniAnnotationZVK", sizeof(AnnotationData));
  d.destructor = EntryFunction(&ReleaseAnnotation);
  d.properties = gAnnotationProperties;
  d.propertyCount = CountOf(gAnnotationProperties);
  d.methods = gAnnotationMethods;
  d.methodCount = CountOf(gAnnotationMethods);
  return d;
}();

// The destructor is what frees the plug-in memory and references of the full form; the data size
// must be that of AnnotationExData, since the accessors address fields up to its end.
OMBRclassDefinition TarvoniAnnotationExZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniAnnotationExZVK", sizeof(AnnotationExData));
  d.destructor = EntryFunction(&ReleaseAnnotationEx);
  d.properties = gAnnotationExProperties;
  d.propertyCount = CountOf(gAnnotationExProperties);
  d.methods = gAnnotationExMethods;
  d.methodCount = CountOf(gAnnotationExMethods);
  return d;
}();

OMBRclassDefinition TarvoniLineAnnotParameterZVKClass = [] {
  OMBRclassDefinition d =
      MakeClassDefinition("TarvoniLineAnnotParameterZVK", sizeof(LineAnnotParameterData));
  d.properties = gLineAnnotParameterProperties;
  d.propertyCount = CountOf(gLineAnnotParameterProperties);
  return d;
}();

namespace {

// Maps an instance data type to its class definition, so that the accessor templates can find the
// data offset from the type alone. A record type used with GETTER or ACCESSOR needs a
// specialisation here.
template <class Data>
const OMBRclassDefinition& ClassOf();
template <>
const OMBRclassDefinition& ClassOf<AnnotationData>() { return TarvoniAnnotationZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<AnnotationExData>() { return TarvoniAnnotationExZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<LineAnnotParameterData>() { return TarvoniLineAnnotParameterZVKClass; }

// Adds the row's offset to the start of the instance data and reads a T there. With 8-byte
// pointers, AnnotationData has Type at 0, Deleted at 4, BBox at 8 and BorderWidth at 16, so the
// BorderWidth row passes 16 and reads a float. A nil object yields T(), that is 0.
template <class Data, class T>
T FieldGetter(HostObject object, HostWord offset) {
  Data* d = RecordData<Data>(object, ClassOf<Data>());
  return d ? *reinterpret_cast<const T*>(reinterpret_cast<const char*>(d) + offset) : T();
}

// Counterpart of FieldGetter; a write to a nil object is dropped. It stores plain values without
// releasing an old one, so it doesn't suit string or object fields.
template <class Data, class T>
void FieldSetter(HostObject object, HostWord offset, T value) {
  if (Data* d = RecordData<Data>(object, ClassOf<Data>()))
    *reinterpret_cast<T*>(reinterpret_cast<char*>(d) + offset) = value;
}

AnnotationExData* AnnotEx(HostObject object) {
  return RecordData<AnnotationExData>(object, TarvoniAnnotationExZVKClass);
}

// Destructor of the short form. Each reference MakeHostAnnotation stored is given back once, and
// nil fields are skipped by ReleaseField.
void ReleaseAnnotation(HostObject object) {
  AnnotationData* d = RecordData<AnnotationData>(object, TarvoniAnnotationZVKClass);
  if (!d) return;
  ReleaseField(d->BBox);
  for (HostString* s : {&d->Author, &d->Content, &d->Name, &d->Subject}) ReleaseField(*s);
}

// Destructor of the full form: rectangles, strings, float arrays, then ink lists. The list of
// fields has to cover everything MakeHostAnnotationEx creates.
void ReleaseAnnotationEx(HostObject object) {
  AnnotationExData* d = AnnotEx(object);
  if (!d) return;
  for (HostObject* o : {&d->BBox, &d->RD, &d->DestPos}) ReleaseField(*o);
  for (HostString* s : {&d->Author, &d->Content, &d->Name, &d->Subject, &d->DestFile, &d->StampName,
                        &d->CreateDate, &d->ModDate, &d->State, &d->StateModel, &d->Subtype,
                        &d->Intent, &d->RichStyle, &d->RichText})
    ReleaseField(*s);
  for (float** values : {&d->quadPoints, &d->dashPattern, &d->vertices})
    PluginFreeField(reinterpret_cast<void**>(values));
  // The counts go to 0 together with the arrays, so that no index passes the bounds check once the
  // memory is gone.
  d->QuadPointsCount = d->DashPatternCount = d->VerticesCount = 0;
  if (d->inkLists) {
    // The references in the block have to be released before the block itself is freed, as the
    // pointers to them are lost with it.
    for (std::int32_t i = 0; i < d->InkListCount; ++i) ReleaseField(d->inkLists[i]);
    PluginFreeField(reinterpret_cast<void**>(&d->inkLists));
  }
  d->InkListCount = 0;
}

// Shared body of the three float methods; the member pointers choose which array and count to use.
// A nil object or a missing array counts as empty. With a count of 8, index 7 returns the last
// value and index 8 raises the out-of-bounds exception.
float IndexedValue(HostObject object, std::uint32_t index, float* AnnotationExData::*values,
                   std::uint32_t AnnotationExData::*count, const char* methodName) {
  const AnnotationExData* d = AnnotEx(object);
  const std::uint32_t n = d ? d->*count : 0;
  if (!d || !(d->*values) || index >= n) {
    RaiseOutOfBoundsException(index, 0, n, "index", methodName);
    // The exception is raised through a call, so the function still has to return here to keep the
    // array read below from being reached.
    return 0.0f;
  }
  return (d->*values)[index];
}

float QuadPointsMethod(HostObject object, std::uint32_t index) {
  return IndexedValue(object, index, &AnnotationExData::quadPoints, &AnnotationExData::QuadPointsCount,
                      "QuadPoints");
}
float DashPatternMethod(HostObject object, std::uint32_t index) {
  return IndexedValue(object, index, &AnnotationExData::dashPattern,
                      &AnnotationExData::DashPatternCount, "DashPattern");
}
float VerticesMethod(HostObject object, std::uint32_t index) {
  return IndexedValue(object, index, &AnnotationExData::vertices, &AnnotationExData::VerticesCount,
                      "Vertices");
}

// Returns one ink list as a host array, or nil where the engine's list could not be converted.
HostArray InkListMethod(HostObject object, std::uint32_t index) {
  const AnnotationExData* d = AnnotEx(object);
  const std::int64_t n = d && d->inkLists ? d->InkListCount : 0;
  // Both sides are compared as 64-bit values: index 0xFFFFFFFF stays 4294967295 and is rejected,
  // where a 32-bit signed comparison would take it for -1 and let it through.
  if (std::int64_t(index) >= n) {
    RaiseOutOfBoundsException(index, 0, n, "index", "InkList");
    return nullptr;
  }
  HostArray list = d->inkLists[index];
  // The caller gets a reference of its own. The record keeps the one it holds until
  // ReleaseAnnotationEx, so without this lock the same reference would be given back twice.
  if (list) host::OMBRLockObject(list);
  return list;
}

// A plug-in copy of count floats; null for none or when memory runs out.
float* CopyFloats(const float* values, std::uint32_t count) {
  if (!values || count == 0) return nullptr;
  // The size is computed in 64 bits, since a large count would overflow 32: 4294967295 floats take
  // 17179869180 bytes.
  auto* copy = static_cast<float*>(PluginAlloc(std::int64_t(count) * std::int64_t(sizeof(float))));
  if (copy)
    for (std::uint32_t i = 0; i < count; ++i) copy[i] = values[i];
  return copy;
}

// Converts one engine ink list to a host Single array. A failed query, an empty list or a count
// above 0x7FFFFFFF gives nil, which the caller stores as the entry.
HostArray InkListToHost(const Tarvoni::TPDFInkList* entry) {
  const float* values = nullptr;
  std::uint32_t count = 0;
  if (Tarvoni::GetInkList(entry, &values, &count) != 1) return nullptr;
  if (!values || count == 0 || count > 0x7FFFFFFFu) return nullptr;
  // The host array is created by its last index, not its length: 6 values need the bound 5.
  HostArray array = NewHostSingleArray(std::int64_t(count) - 1);
  if (array)
    for (std::uint32_t i = 0; i < count; ++i) HostSingleArray::Set(array, i, values[i]);
  return array;
}

// Texts of the full form: the UTF-16 text when there, else 8-bit text as
// ASCII, UTF-8 or Windows Latin-1, whichever it is.
HostString AutoText(const char* ansi, const std::uint16_t* wide = nullptr) {
  // An empty UTF-16 text counts as absent, so the 8-bit text still gets its turn.
  if (wide && *wide) return BuildHostStringUTF16(wide);
  return ansi ? BuildHostTextAutoDetect(ansi, HostEncoding::WindowsLatin1) : nullptr;
}

// The engine passes RD as a pointer that may be null; the property then reads nil instead of an
// empty rectangle.
HostObject FloatRectOrNil(const float* rect) { return rect ? RectToHost(rect) : nullptr; }

}  // namespace

// Builds the short form. A null record gives nil; the texts and the rectangle are copied into new
// host values held by the object.
HostObject MakeHostAnnotation(const Tarvoni::TPDFAnnotation* record) {
  if (!record) return nullptr;
  // The name has to be the one in TarvoniAnnotationZVKClass, because the next line applies that
  // class's data offset to the new instance.
  HostObject object = host::PluginNewInstance("TarvoniAnnotationZVK");
  AnnotationData* d = RecordData<AnnotationData>(object, TarvoniAnnotationZVKClass);
  // The data pointer is null only for a nil object, so this returns nil when no instance could be
  // created.
  if (!d) return object;
  d->Type = record->Type;
  d->Deleted = record->Deleted != 0;
  d->BBox = MakeHostRect(record->BBox);
  d->BorderWidth = float(record->BorderWidth);
  d->BorderColor = record->BorderColor;
  d->BorderStyle = record->BorderStyle;
  d->BackColor = record->BackColor;
  d->Handle = record->Handle;
  // The short form reads 8-bit text as Windows Latin-1 without detection, whereas the full form
  // goes through AutoText; the same bytes can therefore give different strings in the two forms.
  d->Author = HostTextFromEither(record->AuthorA, record->AuthorW);
  d->Content = HostTextFromEither(record->ContentA, record->ContentW);
  d->Name = HostTextFromEither(record->NameA, record->NameW);
  d->Subject = HostTextFromEither(record->SubjectA, record->SubjectW);
  d->PageNum = record->PageNum;
  d->HighlightMode = record->HighlightMode;
  return object;
}

// Builds the full form. Arrays and ink lists are copied too, so the object's indexed methods don't
// depend on the engine's record afterwards.
HostObject MakeHostAnnotationEx(const Tarvoni::TPDFAnnotationEx* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniAnnotationExZVK");
  AnnotationExData* d = AnnotEx(object);
  if (!d) return object;
  const Tarvoni::TPDFAnnotationEx& r = *record;
  d->Type = r.Type;
  d->Deleted = r.Deleted != 0;
  d->BBox = MakeHostRect(r.BBox);
  d->BorderWidth = r.BorderWidth;
  d->BorderColor = r.BorderColor;
  d->BorderStyle = r.BorderStyle;
  d->BackColor = r.BackColor;
  d->Handle = r.Handle;
  d->Author = AutoText(r.AuthorA, r.AuthorW);
  d->Content = AutoText(r.ContentA, r.ContentW);
  d->Name = AutoText(r.NameA, r.NameW);
  d->Subject = AutoText(r.SubjectA, r.SubjectW);
  d->PageNum = r.PageNum;
  d->HighlightMode = r.HighlightMode;
  d->DestPage = r.DestPage;
  d->DestPos = MakeHostRect(r.DestPos);
  d->DestType = r.DestType;
  // DestFile and the other one-argument calls below have only an 8-bit text; a null pointer leaves
  // the property nil.
  d->DestFile = AutoText(r.DestFile);
  d->Icon = r.Icon;
  d->StampName = AutoText(r.StampName);
  d->AnnotFlags = r.AnnotFlags;
  d->CreateDate = AutoText(r.CreateDate);
  d->ModDate = AutoText(r.ModDate);
  d->Grouped = r.Grouped != 0;
  d->Open = r.Open != 0;
  d->Parent = r.Parent;
  d->PopUp = r.PopUp;
  d->State = AutoText(r.State);
  d->StateModel = AutoText(r.StateModel);
  d->EmbeddedFileHandle = r.EmbeddedFile;
  d->Subtype = AutoText(r.Subtype);
  d->PageIndex = r.PageIndex;
  d->MarkupAnnot = r.MarkupAnnot != 0;
  d->Opacity = r.Opacity;
  d->quadPoints = CopyFloats(r.QuadPoints, r.QuadPointsCount);
  // The count follows the copy, not the record: if 8 values can't be allocated, the host sees a
  // count of 0 instead of 8 values that aren't there. The other two arrays are handled the same
  // way.
  d->QuadPointsCount = d->quadPoints ? r.QuadPointsCount : 0;
  d->dashPattern = CopyFloats(r.DashPattern, r.DashPatternCount);
  d->DashPatternCount = d->dashPattern ? r.DashPatternCount : 0;
  d->Intent = AutoText(r.Intent);
  d->LE1 = r.LE1;
  d->LE2 = r.LE2;
  d->vertices = CopyFloats(r.Vertices, r.VerticesCount);
  d->VerticesCount = d->vertices ? r.VerticesCount : 0;
  d->Caption = r.Caption != 0;
  d->CaptionOffsetX = r.CaptionOffsetX;
  d->CaptionOffsetY = r.CaptionOffsetY;
  d->CaptionPos = r.CaptionPos;
  d->LeaderLineLen = r.LeaderLineLen;
  d->LeaderLineExtend = r.LeaderLineExtend;
  d->LeaderLineOffset = r.LeaderLineOffset;
  d->BorderEffect = r.BorderEffect;
  d->RichStyle = AutoText(r.RichStyle);
  d->RichText = AutoText(r.RichText);
  // The upper limit keeps the count within the signed InkListCount field; a larger one would turn
  // negative in the conversion below.
  if (r.InkList && r.InkListCount > 0 && r.InkListCount <= 0x7FFFFFFFu) {
    d->inkLists = static_cast<HostArray*>(
        PluginAlloc(std::int64_t(r.InkListCount) * std::int64_t(sizeof(HostArray))));
    if (d->inkLists) {
      d->InkListCount = std::int32_t(r.InkListCount);
      // A list that can't be converted stays in place as nil, so index i in InkList still means
      // the engine's list i.
      for (std::uint32_t i = 0; i < r.InkListCount; ++i) d->inkLists[i] = InkListToHost(r.InkList[i]);
    }
  }
  d->OC = r.OC;
  d->RD = FloatRectOrNil(r.RD);
  d->Rotate = r.Rotate;
  return object;
}

// Fills the engine's line parameters from a host object. Returns 1 when the record was filled, and
// 0 with the record untouched when the object is nil or record is null.
std::int32_t LineAnnotParameterToEngine(HostObject object, Tarvoni::TLineAnnotParms* record) {
  const LineAnnotParameterData* d =
      RecordData<LineAnnotParameterData>(object, TarvoniLineAnnotParameterZVKClass);
  if (!d || !record) return 0;
  // The size is set here on each successful call, so callers needn't prepare the record.
  record->StructSize = sizeof(*record);
  record->Caption = d->Caption ? 1 : 0;
  record->CaptionOffsetX = d->CaptionOffsetX;
  record->CaptionOffsetY = d->CaptionOffsetY;
  record->CaptionPos = d->CaptionPos;
  record->LeaderLineLen = d->LeaderLineLen;
  record->LeaderLineExtend = d->LeaderLineExtend;
  record->LeaderLineOffset = d->LeaderLineOffset;
  return 1;
}
