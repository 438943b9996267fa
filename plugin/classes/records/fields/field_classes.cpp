// The form-field records (this folder): the short records here, the full
// field record and the form actions that hold fields (field_ex_classes).
//
// Form field, choice value, barcode and signature records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "classes/class_records.h"
#include "classes/records/fields/field_records.h"
#include "classes/records/geometry_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

namespace {

// Carries form-field, choice-value, barcode and signature records from the engine into host
// objects whose instance data are the structs below. A MakeHost function creates an instance by
// class name, fills its data and returns it; property tables then let host code reach the members
// by offset, and the class's release routine gives back the strings and objects it holds. ClassOf
// ties a data struct to its class definition, and DataOf goes through it to find the data of an
// object. Barcodes also travel back: the two functions that fill an engine record point its text
// at converters kept inside the barcode object, so that object must outlive the record's use.
struct FieldData {
  double FontSize;
  HostString ToolTip;
  HostString FieldName;
  HostString Font;
  HostString Value;
  HostObject BBox;
  std::int32_t FieldType;
  bool Deleted;
  std::int32_t Handle;
  std::int32_t FieldNameLen;
  std::int32_t BackCS;
  std::int32_t TextCS;
  std::int32_t BackColor;
  std::int32_t BorderColor;
  std::int32_t TextColor;
  bool Checked;
  std::int32_t Parent;
  std::int32_t KidCount;
  bool valueIsUnicode;  // hidden copies of the engine's text forms
  std::int32_t valueLength;
  bool toolTipIsUnicode;
  std::int32_t toolTipLength;
};

// Host code can set these three members as well as read them, so the strings released at the end
// may be ones the program assigned.
struct ChoiceValueData {
  HostString ExpValue;
  bool Selected;
  HostString Value;
};

// The object owns both converters. They are null until the barcode is first turned into an engine
// record, and ReleaseBarcode deletes them.
struct BarcodeData {
  HostString Caption;
  float ECC;
  float Height;
  float nCodeWordCol;
  float nCodeWordRow;
  std::int32_t Resolution;
  HostString Symbology;
  float Version;
  float Width;
  float XSymHeight;
  float XSymWidth;
  HostStringConverter* captionView;  // hidden: views handed to the engine
  HostStringConverter* symbologyView;
};

// Cert and Contents hold raw bytes without an encoding; the other strings hold text.
struct SigDictData {
  HostString Cert;
  HostString ContactInfo;
  HostString Contents;
  HostString Filter;
  HostString Location;
  HostString SignTime;
  HostString Name;
  std::int32_t PropAuthTime;
  HostString PropAuthType;
  HostString Reason;
  std::int32_t Revision;
  HostString SubFilter;
  std::int32_t Version;
};

// There is no general body: a data struct needs its own specialisation, given further down once
// the class definitions exist.
template <class Data>
const OMBRclassDefinition& ClassOf();
// The instance data of an object, found by way of its class. Callers test the result for null and
// then do nothing or return an empty value.
template <class Data>
Data* DataOf(HostObject object) {
  return RecordData<Data>(object, ClassOf<Data>());
}

// Shared getter for members of one type. The offset comes from the property row, and the cast is
// unchecked, so T must be the member's real type: FontSize is the first member of FieldData, at
// offset 0, and is read there as a double. Without data the result is zero.
template <class Data, class T>
T FieldGetter(HostObject object, HostWord offset) {
  Data* d = DataOf<Data>(object);
  return d ? *reinterpret_cast<const T*>(reinterpret_cast<const char*>(d) + offset) : T();
}
// Counterpart of FieldGetter, with the same demand on T and offset. Without data the value is
// dropped silently.
template <class Data, class T>
void FieldSetter(HostObject object, HostWord offset, T value) {
  if (Data* d = DataOf<Data>(object)) *reinterpret_cast<T*>(reinterpret_cast<char*>(d) + offset) = value;
}

// Constructor of the field class: the new instance is left as the host made it, and MakeHostField
// fills it afterwards.
void DoNothing(HostObject) {}
// Declared ahead because the method table and the class definitions take these addresses before
// the bodies can be written, which depend on the class definitions in turn.
void ReleaseFieldRecord(HostObject object);
void ReleaseChoiceValue(HostObject object);
void ReleaseBarcode(HostObject object);
void ReleaseSigDict(HostObject object);

// The member's spelling becomes the property name that host code sees, so renaming a struct member
// renames the property too.
#define READ_ONLY(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
// Floats go through an accessor pair; the offset in the last argument is what the getter and
// setter receive as their second parameter.
#define SINGLE(record, name)                                                                     \
  AccessorProperty(#name, "Single", EntryFunction(&FieldGetter<record, float>),                  \
                   EntryFunction(&FieldSetter<record, float>), offsetof(record, name))

// The four members that keep the text flags and lengths have no row here and so stay out of host
// code's sight. FontSize has no setter, which makes it read-only like the rest.
OMBRpropertyDefinition gFieldProperties[] = {
    AccessorProperty("FontSize", "Double", EntryFunction(&FieldGetter<FieldData, double>), nullptr,
                     offsetof(FieldData, FontSize)),
    READ_ONLY(FieldData, ToolTip, "String"),
    READ_ONLY(FieldData, FieldName, "String"),
    READ_ONLY(FieldData, Font, "String"),
    READ_ONLY(FieldData, Value, "String"),
    READ_ONLY(FieldData, BBox, "TarvoniRectZVK"),
    READ_ONLY(FieldData, FieldType, "Integer"),
    READ_ONLY(FieldData, Deleted, "Boolean"),
    READ_ONLY(FieldData, Handle, "Integer"),
    READ_ONLY(FieldData, FieldNameLen, "Integer"),
    READ_ONLY(FieldData, BackCS, "Integer"),
    READ_ONLY(FieldData, TextCS, "Integer"),
    READ_ONLY(FieldData, BackColor, "Integer"),
    READ_ONLY(FieldData, BorderColor, "Integer"),
    READ_ONLY(FieldData, TextColor, "Integer"),
    READ_ONLY(FieldData, Checked, "Boolean"),
    READ_ONLY(FieldData, Parent, "Integer"),
    READ_ONLY(FieldData, KidCount, "Integer"),
};

OMBRpropertyDefinition gChoiceValueProperties[] = {
    FIELD(ChoiceValueData, ExpValue, "String"),
    FIELD(ChoiceValueData, Selected, "Boolean"),
    FIELD(ChoiceValueData, Value, "String"),
};

// Writable throughout, so a program can fill a barcode itself before it is handed to the engine.
// The converters have no row.
OMBRpropertyDefinition gBarcodeProperties[] = {
    FIELD(BarcodeData, Caption, "String"),     SINGLE(BarcodeData, ECC),
    SINGLE(BarcodeData, Height),               SINGLE(BarcodeData, nCodeWordCol),
    SINGLE(BarcodeData, nCodeWordRow),         FIELD(BarcodeData, Resolution, "Integer"),
    FIELD(BarcodeData, Symbology, "String"),   SINGLE(BarcodeData, Version),
    SINGLE(BarcodeData, Width),                SINGLE(BarcodeData, XSymHeight),
    SINGLE(BarcodeData, XSymWidth),
};

OMBRpropertyDefinition gSigDictProperties[] = {
    FIELD(SigDictData, Cert, "String"),         FIELD(SigDictData, ContactInfo, "String"),
    FIELD(SigDictData, Contents, "String"),     FIELD(SigDictData, Filter, "String"),
    FIELD(SigDictData, Location, "String"),     FIELD(SigDictData, SignTime, "String"),
    FIELD(SigDictData, Name, "String"),         FIELD(SigDictData, PropAuthTime, "Integer"),
    FIELD(SigDictData, PropAuthType, "String"), FIELD(SigDictData, Reason, "String"),
    FIELD(SigDictData, Revision, "Integer"),    FIELD(SigDictData, SubFilter, "String"),
    FIELD(SigDictData, Version, "Integer"),
};

#undef READ_ONLY
#undef FIELD
#undef SINGLE

// One row, matching the method count of 1 passed with the field class below.
OMBRmethodDefinition gFieldMethods[] = {RecordConstructorRow(EntryFunction(&DoNothing))};
// The choice value's constructor row is its release routine.
OMBRmethodDefinition gChoiceValueMethods[] = {RecordConstructorRow(EntryFunction(&ReleaseChoiceValue))};

// P is deduced from the property array, so that count follows the table. The method count is
// passed by hand because two of the classes have no methods and pass a null pointer with 0; it
// must match the array given.
template <std::size_t P>
OMBRclassDefinition FieldClass(const char* name, HostWord dataSize, OMBRpropertyDefinition (&properties)[P],
                               OMBRmethodDefinition* methods, HostWord methodCount,
                               void (*destructor)(HostObject)) {
  OMBRclassDefinition d = MakeClassDefinition(name, dataSize);
  d.properties = properties;
  d.propertyCount = HostWord(P);
  d.methods = methods;
  d.methodCount = methodCount;
  d.destructor = EntryFunction(destructor);
  return d;
}

}  // namespace

// These definitions sit outside the unnamed namespace so that other source files can refer to
// them. The size of the data struct tells the host how much instance data an object needs.
OMBRclassDefinition TarvoniFieldZVKClass = FieldClass(
    "TarvoniFieldZVK", sizeof(FieldData), gFieldProperties, gFieldMethods, 1, &ReleaseFieldRecord);
OMBRclassDefinition TarvoniChoiceValueZVKClass =
    FieldClass("TarvoniChoiceValueZVK", sizeof(ChoiceValueData), gChoiceValueProperties,
               gChoiceValueMethods, 1, &ReleaseChoiceValue);
OMBRclassDefinition TarvoniBarcodeZVKClass = FieldClass(
    "TarvoniBarcodeZVK", sizeof(BarcodeData), gBarcodeProperties, nullptr, 0, &ReleaseBarcode);
OMBRclassDefinition TarvoniSigDictZVKClass = FieldClass(
    "TarvoniSigDictZVK", sizeof(SigDictData), gSigDictProperties, nullptr, 0, &ReleaseSigDict);

namespace {

// The specialisations follow the definitions they return, and they return references, so no copy
// of a class definition is made.
template <>
const OMBRclassDefinition& ClassOf<FieldData>() { return TarvoniFieldZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<ChoiceValueData>() { return TarvoniChoiceValueZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<BarcodeData>() { return TarvoniBarcodeZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<SigDictData>() { return TarvoniSigDictZVKClass; }

// Gives back the four strings and the rectangle object; the remaining members are plain values and
// need nothing.
void ReleaseFieldRecord(HostObject object) {
  if (FieldData* d = DataOf<FieldData>(object)) {
    for (HostString* s : {&d->ToolTip, &d->FieldName, &d->Font, &d->Value}) ReleaseField(*s);
    ReleaseField(d->BBox);
  }
}

// Runs twice in an object's life, first as the constructor and then as the destructor, so it has
// to be harmless on an instance with nothing set.
void ReleaseChoiceValue(HostObject object) {
  if (ChoiceValueData* d = DataOf<ChoiceValueData>(object)) {
    ReleaseField(d->ExpValue);
    ReleaseField(d->Value);
  }
}

// Besides the strings this destroys the converters, and with them the text that an engine record
// filled from this barcode still points to.
void ReleaseBarcode(HostObject object) {
  BarcodeData* d = DataOf<BarcodeData>(object);
  if (!d) return;
  ReleaseField(d->Caption);
  ReleaseField(d->Symbology);
  // Deleting a null pointer does nothing, so a barcode that was never converted needs no test.
  delete d->captionView;
  delete d->symbologyView;
  d->captionView = d->symbologyView = nullptr;
}

// The ten strings are released; PropAuthTime, Revision and Version are plain numbers.
void ReleaseSigDict(HostObject object) {
  SigDictData* d = DataOf<SigDictData>(object);
  if (!d) return;
  for (HostString* s : {&d->Cert, &d->ContactInfo, &d->Contents, &d->Filter, &d->Location,
                        &d->SignTime, &d->Name, &d->PropAuthType, &d->Reason, &d->SubFilter})
    ReleaseField(*s);
}

// Creates an instance by its class name and returns its data. The object is stored through the
// pointer even when the data comes back null, so callers can return it as it stands.
template <class Data>
Data* NewRecord(HostObject* object) {
  *object = host::PluginNewInstance(ClassOf<Data>().name);
  return DataOf<Data>(*object);
}

// The field name is 8-bit text exactly when its length is the length of the
// text read as zero-terminated 8-bit text; UTF-16 text otherwise.
HostString FieldNameText(const void* name, std::int32_t length) {
  // A missing name and a name of length 0 both give nil.
  if (!name || length == 0) return nullptr;
  const auto* text = static_cast<const char*>(name);
  // On a little-endian machine the 8-bit text "Name" with length 4 measures 4 and matches. The
  // same name in UTF-16 starts with the bytes 4E 00, measures 1 and falls through. The test for a
  // positive length comes first because a negative one would turn into a huge unsigned number.
  if (length > 0 && std::strlen(text) == std::size_t(length))
    return BuildHostString(text, length, HostEncoding::WindowsLatin1);
  // The length is not passed on, so UTF-16 names must be zero-terminated.
  return BuildHostStringUTF16(static_cast<const std::uint16_t*>(name));
}

// UTF-16 text when given, else 8-bit text of exactly length bytes.
HostString TextOfLength(const char* ansi, const std::uint16_t* wide, std::int32_t length) {
  // Wide text is read up to its terminator; the length counts for the 8-bit form alone.
  if (wide) return BuildHostStringUTF16(wide);
  return HostTextFromFlagged(ansi, false, length);
}

// Bytes without text encoding; nil for none.
HostString RawBytes(const std::uint8_t* data, std::uint32_t length) {
  // The length decides where the data ends, so zero bytes inside a certificate or signature are
  // kept.
  return data ? BuildHostString(data, length, HostEncoding::None) : nullptr;
}

// A converter kept in a field of the object, attached to a new string.
HostStringConverter* View(HostStringConverter*& slot, HostString string) {
  // The converter is made once and reused by later calls. The non-throwing new gives null when
  // memory runs out, and callers then leave the text pointer of their record null.
  if (!slot) slot = new (std::nothrow) HostStringConverter();
  // Attached again on each call, since the program may have assigned another string since the last
  // one.
  if (slot) slot->Attach(string);
  return slot;
}

}  // namespace

// Returns nil for a null record. If the instance has no data, it is returned unfilled.
HostObject MakeHostField(const Tarvoni::TPDFField* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  FieldData* d = NewRecord<FieldData>(&object);
  if (!d) return object;
  const Tarvoni::TPDFField& r = *record;
  d->FontSize = r.FontSize;
  // The flag must be set before the tooltip is converted, because it decides whether the pointer
  // is read as 8-bit or UTF-16 text. The value below follows the same pattern.
  d->toolTipIsUnicode = r.UniToolTip != 0;
  d->toolTipLength = r.ToolTipLen;
  d->ToolTip = HostTextFromFlagged(r.ToolTip, d->toolTipIsUnicode, r.ToolTipLen);
  // The name comes without a flag, so its encoding is worked out from the length.
  d->FieldName = FieldNameText(r.FieldName, r.FieldNameLen);
  d->Font = HostTextFromAnsi(r.Font);
  d->valueIsUnicode = r.UniVal != 0;
  d->valueLength = r.ValLen;
  d->Value = HostTextFromFlagged(r.Value, d->valueIsUnicode, r.ValLen);
  // The rectangle is an object of its own; the field holds the reference until ReleaseFieldRecord
  // gives it back.
  d->BBox = MakeHostRect(r.BBox);
  d->FieldType = r.FieldType;
  d->Deleted = r.Deleted != 0;
  d->Handle = r.Handle;
  d->FieldNameLen = r.FieldNameLen;
  d->BackCS = r.BackCS;
  d->TextCS = r.TextCS;
  d->BackColor = r.BackColor;
  d->BorderColor = r.BorderColor;
  d->TextColor = r.TextColor;
  d->Checked = r.Checked != 0;
  d->Parent = r.Parent;
  d->KidCount = r.KidCount;
  return object;
}

HostObject MakeHostChoiceValue(const Tarvoni::TPDFChoiceValue* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  ChoiceValueData* d = NewRecord<ChoiceValueData>(&object);
  if (!d) return object;
  // Both text forms share one length, and the wide one wins when it is present.
  d->ExpValue = TextOfLength(record->ExpValueA, record->ExpValueW, record->ExpValueLen);
  d->Value = TextOfLength(record->ValueA, record->ValueW, record->ValueLen);
  d->Selected = record->Selected != 0;
  return object;
}

HostObject MakeHostBarcode(const Tarvoni::TPDFBarcode* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  BarcodeData* d = NewRecord<BarcodeData>(&object);
  if (!d) return object;
  // The 8-bit caption wins here, the reverse of the order used for choice values.
  d->Caption = record->CaptionA ? HostTextFromAnsi(record->CaptionA)
                                : BuildHostStringUTF16(record->CaptionW);
  d->ECC = record->ECC;
  d->Height = record->Height;
  d->nCodeWordCol = record->nCodeWordCol;
  d->nCodeWordRow = record->nCodeWordRow;
  d->Resolution = record->Resolution;
  d->Symbology = HostTextFromAnsi(record->Symbology);
  d->Version = record->Version;
  d->Width = record->Width;
  d->XSymHeight = record->XSymHeight;
  d->XSymWidth = record->XSymWidth;
  return object;
}

// Fills an engine record from a barcode object; with either one missing the record is left
// untouched. The caption and symbology pointers stay valid until the same barcode is converted
// again or released, so the caller must keep the object alive while the engine uses the record.
void BarcodeToRecord(HostObject barcode, Tarvoni::TPDFBarcode* record) {
  BarcodeData* d = DataOf<BarcodeData>(barcode);
  if (!d || !record) return;
  // Fresh converters are made on each call, which ends the life of the text handed out by the
  // previous one.
  delete d->captionView;
  delete d->symbologyView;
  // Cleared before the allocations: should one of them throw, the object holds no pointer to a
  // deleted converter that its release would delete again.
  d->captionView = d->symbologyView = nullptr;
  d->captionView = new HostStringConverter();
  d->symbologyView = new HostStringConverter();
  d->captionView->Attach(d->Caption);
  d->symbologyView->Attach(d->Symbology);
  *record = Tarvoni::TPDFBarcode{};
  // The record's own size (52 bytes in a 32-bit build): the engine refuses
  // any other.
  record->StructSize = static_cast<std::int32_t>(sizeof(Tarvoni::TPDFBarcode));
  // The caption goes out in its wide form alone.
  record->CaptionA = nullptr;
  record->CaptionW = d->captionView->UTF16();
  record->ECC = d->ECC;
  record->Height = d->Height;
  record->nCodeWordCol = d->nCodeWordCol;
  record->nCodeWordRow = d->nCodeWordRow;
  record->Resolution = d->Resolution;
  // The symbology goes out as UTF-8 here, whereas BarcodeToEngine asks its converter for ANSI
  // text.
  record->Symbology = d->symbologyView->UTF8();
  record->Version = d->Version;
  record->Width = d->Width;
  record->XSymHeight = d->XSymHeight;
  record->XSymWidth = d->XSymWidth;
}

HostObject MakeHostSigDict(const Tarvoni::TPDFSigDict* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  SigDictData* d = NewRecord<SigDictData>(&object);
  if (!d) return object;
  const Tarvoni::TPDFSigDict& r = *record;
  // The certificate and the contents are binary and come with explicit lengths, unlike the text
  // members around them.
  d->Cert = RawBytes(r.Cert, r.CertLen);
  d->ContactInfo = HostTextFromEither(r.ContactInfoA, r.ContactInfoW);
  d->Contents = RawBytes(r.Contents, r.ContentsLen);
  d->Filter = HostTextFromAnsi(r.Filter);
  d->Location = HostTextFromEither(r.LocationA, r.LocationW);
  d->SignTime = HostTextFromAnsi(r.SignTime);
  d->Name = HostTextFromEither(r.NameA, r.NameW);
  d->PropAuthTime = r.PropAuthTime;
  d->PropAuthType = HostTextFromAnsi(r.PropAuthType);
  d->Reason = HostTextFromEither(r.ReasonA, r.ReasonW);
  d->Revision = r.Revision;
  d->SubFilter = HostTextFromAnsi(r.SubFilter);
  d->Version = r.Version;
  return object;
}

// Fills an engine record like BarcodeToRecord, but reuses the converters and reports the outcome:
// 1 when the record was filled, 0 with the record untouched when the data or the record is
// missing.
std::int32_t BarcodeToEngine(HostObject object, Tarvoni::TPDFBarcode* record) {
  BarcodeData* d = DataOf<BarcodeData>(object);
  if (!d || !record) return 0;
  *record = Tarvoni::TPDFBarcode{};
  // Has to follow the clearing above, which would otherwise wipe the size.
  record->StructSize = sizeof(*record);
  // The caption may be any text: it travels as UTF-16; a symbology is a name.
  if (HostStringConverter* caption = View(d->captionView, d->Caption))
    record->CaptionW = caption->UTF16OrNull();
  // Without a converter the pointer keeps the null it got from the clearing.
  if (HostStringConverter* symbology = View(d->symbologyView, d->Symbology))
    record->Symbology = symbology->AnsiOrNull();
  record->ECC = d->ECC;
  record->Height = d->Height;
  record->nCodeWordCol = d->nCodeWordCol;
  record->nCodeWordRow = d->nCodeWordRow;
  record->Resolution = d->Resolution;
  record->Version = d->Version;
  record->Width = d->Width;
  record->XSymHeight = d->XSymHeight;
  record->XSymWidth = d->XSymWidth;
  return 1;
}
