// The full form-field record (TarvoniFieldExZVK) and the reset-form and
// submit-form action records that hold such fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/records/fields/field_ex_records.h"
#include "classes/records/fields/field_records.h"
#include "classes/records/fonts/font_records.h"
#include "classes/records/geometry_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/plugin_memory.h"

namespace {

// Turns full field records, with their child fields, fonts, barcode and signature, into host
// objects, and does the same for two form actions that carry lists of fields. FieldExAtDepth
// copies one record; ReadFieldHandles walks its child handles, reads each through the caller's
// reader table and goes back into FieldExAtDepth one level deeper, down to a fixed limit.
// ReadHandlesNow then converts the font, barcode and signature handles before the object is
// returned, so later property reads work from stored objects. Lists are arrays owned by the
// object, and their real length is kept apart from the count that host code sees.
struct FieldExData {
  double FontSize;
  float BorderWidth;
  float CharSpacing;
  float TextScaling;
  float WordSpacing;
  bool Deleted;
  HostObject BBox;
  std::int32_t FieldType;
  std::int32_t GroupType;
  std::int32_t Handle;
  std::int32_t BackColor;
  std::int32_t BackColorSP;
  std::int32_t BorderColor;
  std::int32_t BorderColorSP;
  std::int32_t BorderStyle;
  bool Checked;
  std::int32_t CheckBoxChar;
  std::int32_t DefState;
  HostString DefValue;
  // Set from the record and cleared again by ReadHandlesNow, so it is null in a finished object;
  // fieldFont, barcode and signature follow the same course.
  const void* editFont;  // hidden: the engine's font objects and caches
  HostObject editFontObject;
  HostObject editFontInfo;
  HostString EditFont;
  std::int32_t ExpValCount;
  HostString ExpValue;
  std::int32_t FieldFlags;
  const void* fieldFont;
  HostObject fieldFontObject;
  HostObject fieldFontInfo;
  HostString FieldFont;
  // Copied from the record but given no property row, so host code cannot see it.
  std::int32_t reservedWord;  // the engine's word after FieldFont
  HostString FieldName;
  std::int32_t HighlightMode;
  bool IsCalcField;
  HostString MapName;
  std::int32_t MaxLen;
  HostObject* kids;  // hidden: kidsHeld references, elements may be nil
  // The number the record gave, which host code uses as its bound. It can exceed kidsHeld, for
  // instance when the array could not be allocated.
  std::int32_t KidCount;
  HostObject parent;  // hidden, always nil
  std::int32_t PageNum;
  std::int32_t Rotate;
  std::int32_t TextAlign;
  std::int32_t TextColor;
  std::int32_t TextColorSP;
  HostString ToolTip;
  HostString UniqueName;
  HostString Value;
  std::int32_t PageIndex;
  const void* barcode;
  HostObject barcodeObject;
  const void* signature;
  HostObject signatureObject;
  HostString ModDate;
  std::int32_t CaptionPos;
  HostString DownCaption;
  std::int32_t DownImage;
  HostString RollCaption;
  std::int32_t RollImage;
  HostString UpCaption;
  std::int32_t UpImage;
  std::int32_t OC;
  // The table is referenced, not copied. The font getters still look into it while their object
  // slot is empty, so it must outlive the object.
  const FieldExReaders* readers;  // hidden
  // The real length of the kids array; loops over the array and element reads go by this number.
  std::int32_t kidsHeld;
};

// Host code can write FieldsCount, which is why the array's real length is kept separately in
// fieldsHeld.
struct ResetFormActionData {
  HostObject* fields;  // hidden: fieldsHeld references
  bool Include;
  std::int32_t FieldsCount;
  std::int32_t fieldsHeld;
};

struct SubmitFormActionData {
  HostObject* fields;
  std::int32_t Flags;
  std::int32_t FieldsCount;
  HostString CharSet;
  HostString URL;
  // Plays the same part as in the reset action: the true array length, whatever FieldsCount is set
  // to.
  std::int32_t fieldsHeld;
};

// Each data struct of this file gets its specialisation below, after the class definitions.
template <class Data>
const OMBRclassDefinition& ClassOf();
template <class Data>
Data* DataOf(HostObject object) {
  return RecordData<Data>(object, ClassOf<Data>());
}

// Reads a member at the offset given by its property row, with T as the member's real type. It
// serves the float and double members, which have no setter here.
template <class Data, class T>
T FieldGetter(HostObject object, HostWord offset) {
  Data* d = DataOf<Data>(object);
  return d ? *reinterpret_cast<const T*>(reinterpret_cast<const char*>(d) + offset) : T();
}

// ------------------------------------------------------------- lifetimes

void ReleaseHandles(HostObject*& objects, std::int32_t& held) {
  // No array means nothing to release, as after a list that could not be read.
  if (objects) {
    // Runs over the elements held, not over the visible count, which may be larger than the array.
    for (std::int32_t i = 0; i < held; ++i) ReleaseField(objects[i]);
    PluginFreeField(reinterpret_cast<void**>(&objects));
  }
  // Close and the destructor can both get here for the same object. With the length at 0 the
  // second pass releases no elements, and element reads in between give nil.
  held = 0;
}

// Gives back everything the object holds; KidCount stays as it was.
void ReleaseFieldEx(HostObject object) {
  FieldExData* d = DataOf<FieldExData>(object);
  if (!d) return;
  // The raw engine handles are not in this list: they belong to the engine and are not host
  // references.
  for (HostObject* o : {&d->BBox, &d->editFontObject, &d->editFontInfo, &d->fieldFontObject, &d->fieldFontInfo,
                        &d->parent, &d->barcodeObject, &d->signatureObject})
    ReleaseField(*o);
  for (HostString* s : {&d->DefValue, &d->EditFont, &d->ExpValue, &d->FieldFont, &d->FieldName, &d->MapName,
                        &d->ToolTip, &d->UniqueName, &d->Value, &d->ModDate, &d->DownCaption, &d->RollCaption,
                        &d->UpCaption})
    ReleaseField(*s);
  // Letting go of a kid can end its life and so run this routine for it, which takes the tree down
  // level by level. A kid that host code still references survives.
  ReleaseHandles(d->kids, d->kidsHeld);
}

// FieldsCount keeps its value, so the visible count can outlast the array.
void ReleaseResetFormAction(HostObject object) {
  if (ResetFormActionData* d = DataOf<ResetFormActionData>(object)) ReleaseHandles(d->fields, d->fieldsHeld);
}

void ReleaseSubmitFormAction(HostObject object) {
  SubmitFormActionData* d = DataOf<SubmitFormActionData>(object);
  if (!d) return;
  ReleaseHandles(d->fields, d->fieldsHeld);
  ReleaseField(d->CharSet);
  ReleaseField(d->URL);
}

// --------------------------------------------------------------- methods

// An element of a held array with an added reference. An index outside
// 0..count-1 raises OutOfBoundsException; inside it but past the elements
// held (the array was released, or count was set higher) it gives nil.
HostObject HeldElement(HostObject* objects, std::int32_t held, std::int32_t count, std::int32_t index,
                       const char* methodName) {
  // With a count of 3 the indexes 0, 1 and 2 pass, while -1 and 3 raise the exception.
  if (index < 0 || index >= count) {
    RaiseOutOfBoundsException(index, 0, count, "index", methodName);
    return nullptr;
  }
  // If 3 elements are held and the program sets FieldsCount to 10, index 5 passes the first test
  // and stops here, before memory beyond the array is read.
  if (!objects || index >= held) return nullptr;
  HostObject element = objects[index];
  // The array keeps its own reference and the caller receives another, so releasing the result
  // does not take the element away from the array.
  if (element) host::OMBRLockObject(element);
  return element;
}

// Bounds come from KidCount, which Close leaves alone: after Close a formerly valid index gives
// nil, not an exception.
HostObject KidsMethod(HostObject object, std::int32_t index) {
  FieldExData* d = DataOf<FieldExData>(object);
  if (!d) return nullptr;
  return HeldElement(d->kids, d->kidsHeld, d->KidCount, index, "Kids");
}

// Serves both action classes, which use the same member names for the array, its length and the
// visible count.
template <class Data>
HostObject FieldsMethod(HostObject object, std::int32_t index) {
  Data* d = DataOf<Data>(object);
  if (!d) return nullptr;
  return HeldElement(d->fields, d->fieldsHeld, d->FieldsCount, index, "Fields");
}

// A lazily built object: kept once made, handed out with an added
// reference; a nil result is not kept, so the next read asks again.
template <class Build>
HostObject Lazy(HostObject& slot, Build build) {
  // Builds when the slot is empty; a filled slot is returned without asking the reader.
  if (!slot) slot = build();
  // The slot keeps the first reference for the release routine, and this one goes to the caller.
  if (slot) host::OMBRLockObject(slot);
  return slot;
}

// The table is tested here, but the font handle is passed on as it is, null included.
HostObject FontObjectOf(const FieldExReaders* readers, const void* font) {
  if (!readers) return nullptr;
  return FontToHost(font, readers->ReadFontObj);
}

HostObject FontInfoOf(const FieldExReaders* readers, const void* font) {
  return readers ? FontInfoToHost(font, readers->ReadFontInfo) : nullptr;
}

// Nil for a null handle, a missing table or a table without this reader. The engine record lives
// on the stack for the length of the call, and the host object made from it is what remains.
HostObject BarcodeOf(const FieldExReaders* readers, const void* barcode) {
  if (!barcode || !readers || !readers->ReadBarcode) return nullptr;
  Tarvoni::TPDFBarcode record{};
  // The size must be in place before the call, so that the reader knows which record it has been
  // given.
  record.StructSize = sizeof(record);
  // A result of exactly 1 counts as success; with anything else the record is ignored and the
  // property stays nil.
  return readers->ReadBarcode(barcode, &record) == 1 ? MakeHostBarcode(&record) : nullptr;
}

// Follows the same steps as BarcodeOf, with the signature reader and its record.
HostObject SigDictOf(const FieldExReaders* readers, const void* signature) {
  if (!signature || !readers || !readers->ReadSigDict) return nullptr;
  Tarvoni::TPDFSigDict record{};
  record.StructSize = sizeof(record);
  return readers->ReadSigDict(signature, &record) == 1 ? MakeHostSigDict(&record) : nullptr;
}

// The engine objects behind the record's handles are read while the record
// is fresh: later the document may have freed them. The handles are then
// dropped, so no getter ever follows one.
void ReadHandlesNow(FieldExData* d) {
  const FieldExReaders* readers = d->readers;
  // Each font handle is read twice, once for the font object and once for its info object, because
  // the two are separate properties.
  d->editFontObject = FontObjectOf(readers, d->editFont);
  d->editFontInfo = FontInfoOf(readers, d->editFont);
  d->fieldFontObject = FontObjectOf(readers, d->fieldFont);
  d->fieldFontInfo = FontInfoOf(readers, d->fieldFont);
  d->barcodeObject = BarcodeOf(readers, d->barcode);
  d->signatureObject = SigDictOf(readers, d->signature);
  // This must come last, as the calls above need the handles. If an object could not be built, its
  // getter tries again with a null handle, which for the barcode and the signature gives nil at
  // once.
  d->editFont = d->fieldFont = d->barcode = d->signature = nullptr;
}

// These values take the place of a member offset in the property rows: kEditFont is 0 and
// kSignature is 5, and the host passes the number back to LazyGetter to say which property is
// wanted.
enum LazyField : HostWord { kEditFont, kEditFontInfo, kFieldFont, kFieldFontInfo, kBarcode, kSignature };

// One getter for six object properties. In a finished field the slots are already filled where
// reading succeeded, so it mostly hands out a stored object with an added reference.
HostObject LazyGetter(HostObject object, HostWord field) {
  FieldExData* d = DataOf<FieldExData>(object);
  if (!d) return nullptr;
  const FieldExReaders* readers = d->readers;
  switch (field) {
    // The lambda captures by reference, which is sound because Lazy runs it before returning and
    // does not keep it.
    case kEditFont: return Lazy(d->editFontObject, [&] { return FontObjectOf(readers, d->editFont); });
    case kEditFontInfo: return Lazy(d->editFontInfo, [&] { return FontInfoOf(readers, d->editFont); });
    case kFieldFont: return Lazy(d->fieldFontObject, [&] { return FontObjectOf(readers, d->fieldFont); });
    case kFieldFontInfo: return Lazy(d->fieldFontInfo, [&] { return FontInfoOf(readers, d->fieldFont); });
    case kBarcode: return Lazy(d->barcodeObject, [&] { return BarcodeOf(readers, d->barcode); });
    case kSignature: return Lazy(d->signatureObject, [&] { return SigDictOf(readers, d->signature); });
    // Reached by a number outside the enumeration.
    default: return nullptr;
  }
}

// ------------------------------------------------------------ the tables

#define READ_ONLY(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)
// The writable form, used by the two action classes; the properties of the field itself are
// read-only.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
#define SINGLE(name)                                                                                     \
  AccessorProperty(#name, "Single", EntryFunction(&FieldGetter<FieldExData, float>), nullptr,           \
                   offsetof(FieldExData, name))
// The last argument is a LazyField value, not an offset. The name is a literal because the
// property and the member holding its object are spelled differently.
#define LAZY(name, type, field) AccessorProperty(name, type, EntryFunction(&LazyGetter), nullptr, field)

// Fonts appear in two ways: EditFont and FieldFont are strings copied from the record, while
// IEditFont, IFieldFont and their info rows give objects. The kids are reached through a method,
// since they need an index.
OMBRpropertyDefinition gFieldExProperties[] = {
    AccessorProperty("FontSize", "Double", EntryFunction(&FieldGetter<FieldExData, double>), nullptr,
                     offsetof(FieldExData, FontSize)),
    SINGLE(BorderWidth),
    SINGLE(CharSpacing),
    SINGLE(TextScaling),
    SINGLE(WordSpacing),
    READ_ONLY(FieldExData, Deleted, "Boolean"),
    READ_ONLY(FieldExData, BBox, "TarvoniRectZVK"),
    READ_ONLY(FieldExData, FieldType, "Integer"),
    READ_ONLY(FieldExData, GroupType, "Integer"),
    READ_ONLY(FieldExData, Handle, "Integer"),
    READ_ONLY(FieldExData, BackColor, "Integer"),
    READ_ONLY(FieldExData, BackColorSP, "Integer"),
    READ_ONLY(FieldExData, BorderColor, "Integer"),
    READ_ONLY(FieldExData, BorderColorSP, "Integer"),
    READ_ONLY(FieldExData, BorderStyle, "Integer"),
    READ_ONLY(FieldExData, Checked, "Boolean"),
    READ_ONLY(FieldExData, CheckBoxChar, "Integer"),
    READ_ONLY(FieldExData, DefState, "Integer"),
    READ_ONLY(FieldExData, DefValue, "String"),
    LAZY("IEditFont", "TarvoniFontZVK", kEditFont),
    LAZY("IEditFontInfo", "TarvoniFontInfoZVK", kEditFontInfo),
    READ_ONLY(FieldExData, EditFont, "String"),
    READ_ONLY(FieldExData, ExpValCount, "Integer"),
    READ_ONLY(FieldExData, ExpValue, "String"),
    READ_ONLY(FieldExData, FieldFlags, "Integer"),
    LAZY("IFieldFont", "TarvoniFontZVK", kFieldFont),
    LAZY("IFieldFontInfo", "TarvoniFontInfoZVK", kFieldFontInfo),
    READ_ONLY(FieldExData, FieldFont, "String"),
    READ_ONLY(FieldExData, FieldName, "String"),
    READ_ONLY(FieldExData, HighlightMode, "Integer"),
    READ_ONLY(FieldExData, IsCalcField, "Boolean"),
    READ_ONLY(FieldExData, MapName, "String"),
    READ_ONLY(FieldExData, MaxLen, "Integer"),
    READ_ONLY(FieldExData, KidCount, "Integer"),
    READ_ONLY(FieldExData, PageNum, "Integer"),
    READ_ONLY(FieldExData, Rotate, "Integer"),
    READ_ONLY(FieldExData, TextAlign, "Integer"),
    READ_ONLY(FieldExData, TextColor, "Integer"),
    READ_ONLY(FieldExData, TextColorSP, "Integer"),
    READ_ONLY(FieldExData, ToolTip, "String"),
    READ_ONLY(FieldExData, UniqueName, "String"),
    READ_ONLY(FieldExData, Value, "String"),
    READ_ONLY(FieldExData, PageIndex, "Integer"),
    LAZY("Barcode", "TarvoniBarcodeZVK", kBarcode),
    LAZY("Signature", "TarvoniSigDictZVK", kSignature),
    READ_ONLY(FieldExData, ModDate, "String"),
    READ_ONLY(FieldExData, CaptionPos, "Integer"),
    READ_ONLY(FieldExData, DownCaption, "String"),
    READ_ONLY(FieldExData, DownImage, "Integer"),
    READ_ONLY(FieldExData, RollCaption, "String"),
    READ_ONLY(FieldExData, RollImage, "Integer"),
    READ_ONLY(FieldExData, UpCaption, "String"),
    READ_ONLY(FieldExData, UpImage, "Integer"),
    READ_ONLY(FieldExData, OC, "Integer"),
};

// Writing FieldsCount moves the bound that Fields checks against; it neither grows nor shrinks the
// array.
OMBRpropertyDefinition gResetFormActionProperties[] = {
    FIELD(ResetFormActionData, Include, "Boolean"),
    FIELD(ResetFormActionData, FieldsCount, "Integer"),
};

OMBRpropertyDefinition gSubmitFormActionProperties[] = {
    FIELD(SubmitFormActionData, Flags, "Integer"),
    FIELD(SubmitFormActionData, FieldsCount, "Integer"),
    FIELD(SubmitFormActionData, CharSet, "String"),
    FIELD(SubmitFormActionData, URL, "String"),
};

#undef READ_ONLY
#undef FIELD
#undef SINGLE
#undef LAZY

// The declaration is the signature host code sees, so it must agree with the C++ function:
// "Kids(index as Integer)" stands for a function taking the object and a 32-bit index.
OMBRmethodDefinition Method(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

// The constructor rows are the release routines, which change nothing on a
// new object.
OMBRmethodDefinition gFieldExMethods[] = {
    RecordConstructorRow(EntryFunction(&ReleaseFieldEx)),
    Method(EntryFunction(&KidsMethod), "Kids(index as Integer) as TarvoniFieldExZVK"),
    Method(EntryFunction(&ReleaseFieldEx), "Close"),
};
// There is no Close here, unlike for the field class: an action holds its fields until it is
// destroyed itself.
OMBRmethodDefinition gResetFormActionMethods[] = {
    RecordConstructorRow(EntryFunction(&ReleaseResetFormAction)),
    Method(EntryFunction(&FieldsMethod<ResetFormActionData>), "Fields(index as Integer) as TarvoniFieldExZVK"),
};
OMBRmethodDefinition gSubmitFormActionMethods[] = {
    RecordConstructorRow(EntryFunction(&ReleaseSubmitFormAction)),
    Method(EntryFunction(&FieldsMethod<SubmitFormActionData>), "Fields(index as Integer) as TarvoniFieldExZVK"),
};

// Both counts are deduced from the arrays, so adding a row to a table needs no change elsewhere.
template <std::size_t P, std::size_t M>
OMBRclassDefinition RecordClass(const char* name, HostWord dataSize, OMBRpropertyDefinition (&properties)[P],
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

// The name given here is also the one NewRecord passes to the host to create an instance.
OMBRclassDefinition TarvoniFieldExZVKClass = RecordClass("TarvoniFieldExZVK", sizeof(FieldExData),
                                                         gFieldExProperties, gFieldExMethods, &ReleaseFieldEx);
OMBRclassDefinition TarvoniResetFormActionZVKClass =
    RecordClass("TarvoniResetFormActionZVK", sizeof(ResetFormActionData), gResetFormActionProperties,
                gResetFormActionMethods, &ReleaseResetFormAction);
OMBRclassDefinition TarvoniSubmitFormActionZVKClass =
    RecordClass("TarvoniSubmitFormActionZVK", sizeof(SubmitFormActionData), gSubmitFormActionProperties,
                gSubmitFormActionMethods, &ReleaseSubmitFormAction);

namespace {

// Placed after the definitions because the bodies refer to them.
template <>
const OMBRclassDefinition& ClassOf<FieldExData>() { return TarvoniFieldExZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<ResetFormActionData>() { return TarvoniResetFormActionZVKClass; }
template <>
const OMBRclassDefinition& ClassOf<SubmitFormActionData>() { return TarvoniSubmitFormActionZVKClass; }

// The object is stored even if its data comes back null; callers then return it unfilled.
template <class Data>
Data* NewRecord(HostObject* object) {
  *object = host::PluginNewInstance(ClassOf<Data>().name);
  return DataOf<Data>(*object);
}

// Declared ahead because it and ReadFieldHandles call each other.
HostObject FieldExAtDepth(const Tarvoni::TPDFFieldEx* record, const FieldExReaders* readers, std::int32_t depth);

// Reads every handle into a new field object. The array holds count
// references (nil where a handle cannot be read or nesting is too deep);
// none for a missing list, a count out of range or no memory.
void ReadFieldHandles(const void* const* handles, std::int32_t count, const FieldExReaders* readers,
                      std::int32_t depth, HostObject*& objects, std::int32_t& held) {
  // The outputs are cleared first, so every early return leaves an empty list that can be released
  // without harm.
  objects = nullptr;
  held = 0;
  // A count above the limit drops the whole list; it is not cut down to the limit.
  if (!handles || count <= 0 || count > kMaxFieldHandles) return;
  // Multiplying in 64 bits keeps the size from overflowing a 32-bit integer. With 8-byte
  // references, a count of 1000 asks for 8000 bytes.
  objects = static_cast<HostObject*>(PluginAlloc(std::int64_t(count) * std::int64_t(sizeof(HostObject))));
  if (!objects) return;
  held = count;
  for (std::int32_t i = 0; i < count; ++i) {
    // Set before the tests below, so a skipped or unreadable handle leaves nil in its place and
    // the later elements keep their index.
    objects[i] = nullptr;
    // A field at the depth limit still gets an array of the full count, but with nil in every
    // element. The limit also ends the recursion if handles lead back to a field further up.
    if (depth >= kMaxFieldDepth || !readers || !readers->ReadField || !handles[i]) continue;
    Tarvoni::TPDFFieldEx kid{};
    kid.StructSize = static_cast<std::int32_t>(sizeof(kid));
    // The kid is converted completely, its own kids included, before the next handle is read.
    if (readers->ReadField(handles[i], &kid) == 1) objects[i] = FieldExAtDepth(&kid, readers, depth + 1);
  }
}

HostString Text(const char* ansi, const std::uint16_t* wide) { return HostTextFromEither(ansi, wide); }

HostObject FieldExAtDepth(const Tarvoni::TPDFFieldEx* record, const FieldExReaders* readers, std::int32_t depth) {
  // The version is worked out before anything is created, so a record with a version below 1 gives
  // nil and leaves no object behind.
  const std::int32_t version = Tarvoni::FieldExVersion(record);
  if (version < 1) return nullptr;
  HostObject object = nullptr;
  FieldExData* d = NewRecord<FieldExData>(&object);
  if (!d) return object;
  // Only the fields of the record's version are read: a smaller record ends
  // before the later fields.
  Tarvoni::TPDFFieldEx r{};
  // Members beyond the copied size keep the zeros of the cleared local record, so the assignments
  // below can run alike for every version: missing numbers become 0 and missing pointers null.
  std::memcpy(&r, record, Tarvoni::FieldExVersionSize(version));
  d->readers = readers;
  d->FontSize = r.FontSize;
  d->BorderWidth = r.BorderWidth;
  d->CharSpacing = r.CharSpacing;
  d->TextScaling = r.TextScaling;
  d->WordSpacing = r.WordSpacing;
  d->Deleted = r.Deleted != 0;
  d->BBox = MakeHostRect(r.BBox);
  d->FieldType = r.FieldType;
  d->GroupType = r.GroupType;
  d->Handle = r.Handle;
  d->BackColor = r.BackColor;
  d->BackColorSP = r.BackColorSP;
  d->BorderColor = r.BorderColor;
  d->BorderColorSP = r.BorderColorSP;
  d->BorderStyle = r.BorderStyle;
  d->Checked = r.Checked != 0;
  d->CheckBoxChar = r.CheckBoxChar;
  d->DefState = r.DefState;
  // Text members come as an 8-bit and a wide pointer, and the helper settles which one is used.
  d->DefValue = Text(r.DefValueA, r.DefValueW);
  d->editFont = r.IEditFont;
  d->EditFont = HostTextFromAnsi(r.EditFont);
  d->ExpValCount = r.ExpValCount;
  d->ExpValue = Text(r.ExpValueA, r.ExpValueW);
  d->FieldFlags = r.FieldFlags;
  d->fieldFont = r.IFieldFont;
  d->FieldFont = HostTextFromAnsi(r.FieldFont);
  d->reservedWord = r.Reserved;
  d->FieldName = Text(r.FieldNameA, r.FieldNameW);
  d->HighlightMode = r.HighlightMode;
  d->IsCalcField = r.IsCalcField != 0;
  d->MapName = Text(r.MapNameA, r.MapNameW);
  d->MaxLen = r.MaxLen;
  // Kept as the record gave it, even if the list below turns out empty. Kids then gives nil for an
  // index within the count.
  d->KidCount = r.KidCount;
  // The recursion happens here. This field's own depth is passed, and ReadFieldHandles adds 1 for
  // the kids.
  ReadFieldHandles(r.Kids, r.KidCount, readers, depth, d->kids, d->kidsHeld);
  d->PageNum = r.PageNum;
  d->Rotate = r.Rotate;
  d->TextAlign = r.TextAlign;
  d->TextColor = r.TextColor;
  d->TextColorSP = r.TextColorSP;
  d->ToolTip = Text(r.ToolTipA, r.ToolTipW);
  d->UniqueName = Text(r.UniqueNameA, r.UniqueNameW);
  d->Value = Text(r.ValueA, r.ValueW);
  d->PageIndex = r.PageIndex;
  // The raw handle is stored just long enough for ReadHandlesNow, at the end of this function, to
  // convert it.
  d->barcode = r.IBarcode;
  d->signature = r.ISignature;
  d->ModDate = HostTextFromAnsi(r.ModDate);
  d->CaptionPos = r.CaptionPos;
  d->DownCaption = Text(r.DownCaptionA, r.DownCaptionW);
  d->DownImage = r.DownImage;
  d->RollCaption = Text(r.RollCaptionA, r.RollCaptionW);
  d->RollImage = r.RollImage;
  d->UpCaption = Text(r.UpCaptionA, r.UpCaptionW);
  d->UpImage = r.UpImage;
  d->OC = r.OC;
  // Has to follow the assignments, since it works on the reader table and the four handles stored
  // above.
  ReadHandlesNow(d);
  return object;
}

}  // namespace

// Entry point for a field that is not part of a list; counting starts at depth 0, so its kids are
// at depth 1.
HostObject MakeHostFieldEx(const Tarvoni::TPDFFieldEx* record, const FieldExReaders* readers) {
  return FieldExAtDepth(record, readers, 0);
}

HostObject MakeHostResetFormAction(const Tarvoni::TPDFResetFormAction* record, const FieldExReaders* readers) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  ResetFormActionData* d = NewRecord<ResetFormActionData>(&object);
  if (!d) return object;
  d->FieldsCount = record->FieldsCount;
  d->Include = record->Include != 0;
  // The listed fields are converted at depth 1, like the kids of a top-level field, so one level
  // fewer is left beneath them.
  ReadFieldHandles(record->Fields, record->FieldsCount, readers, 0, d->fields, d->fieldsHeld);
  return object;
}

// Nil for a null record; an instance without data is returned unfilled, as for the reset action.
HostObject MakeHostSubmitFormAction(const Tarvoni::TPDFSubmitFormAction* record, const FieldExReaders* readers) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  SubmitFormActionData* d = NewRecord<SubmitFormActionData>(&object);
  if (!d) return object;
  d->FieldsCount = record->FieldsCount;
  d->Flags = record->Flags;
  d->CharSet = HostTextFromAnsi(record->CharSet);
  d->URL = HostTextFromAnsi(record->URL);
  // FieldsCount was stored from the record above, while fieldsHeld receives the length really
  // allocated, which is 0 if the list is missing, out of range or could not be allocated.
  ReadFieldHandles(record->Fields, record->FieldsCount, readers, 0, d->fields, d->fieldsHeld);
  return object;
}
