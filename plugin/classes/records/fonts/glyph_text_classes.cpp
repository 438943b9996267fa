// Glyph outlines and the pieces of text of a text-showing operator: the
// records TarvoniGlyphOutlineZVK, TarvoniTextRecordAZVK and
// TarvoniTextRecordWZVK.
#include <cstddef>
#include <cstdint>

#include "classes/class_records.h"
#include "classes/record_fields.h"
#include "classes/records/fonts/font_records.h"
#include "classes/records/geometry_records.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"

using Tarvoni::TGlyphOutline;

namespace {

// Builds host objects for glyph outlines and for pieces of 8-bit or UTF-16 text, and describes
// their three classes to the host. GlyphOutlineToHost turns each outline point into a host object
// when the glyph is converted, and Outline and Outlines later hand out those same points. The
// MakeHostTextRecord functions copy a text with its measurements. Data finds the instance behind a
// host object for the getters, methods and destructors, and Record assembles each class definition
// from its tables.
constexpr const char* kNoOutlines = "No outlines";

struct GlyphOutlineInstance {
  float AdvanceX, AdvanceY, OriginX, OriginY;
  std::int32_t Lsb, Tsb;
  bool HaveBBox;
  HostObject BBox;
  HostObject* points;        // plug-in array of point objects, held
  std::int32_t pointsHeld;   // how many of them exist; reads never pass it
  // Starts as the record's number but can be written by host programs. A lower value hides points;
  // a higher one adds none, because reads also stop at pointsHeld.
  std::int32_t OutlineCount;
};

struct TextRecordAInstance {
  float Advance;
  HostString Text;
  std::int32_t Length;
};

struct TextRecordWInstance {
  HostString Text;
  // Counts UTF-16 code units, not bytes.
  std::int32_t Length;
  float Advance, Width;
};

// The offset belongs to the class, so cls must be the definition the object was made from. The
// three functions below fix that pairing, and other code should go through them.
template <class Instance>
Instance* Data(HostObject object, const OMBRclassDefinition& cls) {
  if (!object) return nullptr;
  return reinterpret_cast<Instance*>(reinterpret_cast<char*>(object) + cls.dataOffset);
}

GlyphOutlineInstance* Glyph(HostObject o) {
  return Data<GlyphOutlineInstance>(o, TarvoniGlyphOutlineZVKClass);
}
TextRecordAInstance* TextA(HostObject o) {
  return Data<TextRecordAInstance>(o, TarvoniTextRecordAZVKClass);
}
TextRecordWInstance* TextW(HostObject o) {
  return Data<TextRecordWInstance>(o, TarvoniTextRecordWZVKClass);
}

// Single getters read the float at the offset in the instance data.
template <class Instance, Instance* (*Get)(HostObject)>
float SingleGetter(HostObject self, HostWord offset) {
  // Get is a template argument and not a parameter, so each class has a plain function of its own
  // whose address fits into a property row.
  Instance* data = Get(self);
  // Tested against the size of the class's own struct, so a wrong offset gives 0 instead of
  // reading past the instance.
  if (!data || offset < 0 || std::size_t(offset) + sizeof(float) > sizeof(Instance)) return 0.0f;
  return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(data) + offset);
}

// Checks the index twice, because OutlineCount may not match the points. With 5 points and
// OutlineCount raised to 8, index 6 passes the first test and is stopped by the last; index 8
// already fails the first.
HostObject Outline(HostObject self, std::int32_t index) {
  GlyphOutlineInstance* g = Glyph(self);
  if (!g) return nullptr;
  if (index < 0 || index >= g->OutlineCount) {
    RaiseOutOfBoundsException(index, 0, g->OutlineCount, "index", "Outline");
    return nullptr;
  }
  // Null means the array could not be allocated: an outline without points still has an array, and
  // there the range tests reject the index.
  if (!g->points) {
    RaiseHostException("NilObjectException", kNoOutlines);
    return nullptr;
  }
  // OutlineCount is writable; only points that exist are read.
  if (index >= g->pointsHeld) {
    RaiseOutOfBoundsException(index, 0, g->pointsHeld, "index", "Outline");
    return nullptr;
  }
  HostObject point = g->points[index];
  // Adds the caller's reference; the glyph keeps its own until it is destroyed.
  if (point) host::OMBRLockObject(point);
  return point;
}

HostArray Outlines(HostObject self) {
  GlyphOutlineInstance* g = Glyph(self);
  if (!g) return nullptr;
  if (!g->points) {
    RaiseHostException("NilObjectException", kNoOutlines);
    return nullptr;
  }
  HostArray array = NewHostObjectArray(-1);
  // The smaller of the two counts. With 5 points held, an OutlineCount of 3 gives 3 points, 9
  // gives 5, and a negative one gives an empty array.
  const std::int32_t count = g->OutlineCount < g->pointsHeld ? g->OutlineCount : g->pointsHeld;
  for (std::int32_t i = 0; array && i < count; ++i) HostObjectArray::Append(array, g->points[i]);
  return array;
}

void Constructor(HostObject) {}

// Goes by pointsHeld and not by OutlineCount, since a host program may have changed the latter and
// points would then be missed or read past the end.
void GlyphOutlineDestructor(HostObject self) {
  GlyphOutlineInstance* g = Glyph(self);
  if (!g) return;
  host::OMBRUnlockObject(g->BBox);
  g->BBox = nullptr;
  if (g->points) {
    for (std::int32_t i = 0; i < g->pointsHeld; ++i) host::OMBRUnlockObject(g->points[i]);
    PluginFree(g->points);
    g->points = nullptr;
  }
  g->pointsHeld = 0;
}

void TextRecordADestructor(HostObject self) {
  if (TextRecordAInstance* t = TextA(self)) {
    host::OMBRUnlockString(t->Text);
    t->Text = nullptr;
  }
}

void TextRecordWDestructor(HostObject self) {
  if (TextRecordWInstance* t = TextW(self)) {
    host::OMBRUnlockString(t->Text);
    t->Text = nullptr;
  }
}

// With HostAccessesField() in both slots the host reads and writes the field without passing
// through code here, so the methods cannot rely on its value.
OMBRpropertyDefinition Direct(const char* name, const char* type, std::size_t offset) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(), HostAccessesField(),
          HostWord(offset), nullptr, 0, nullptr, 0, nullptr};
}

OMBRpropertyDefinition ReadOnlySingle(const char* name, void* getter, std::size_t offset) {
  return {nullptr, name, "Single", kPropertyFlags, getter, nullptr, HostWord(offset),
          nullptr, 0, nullptr, 0, nullptr};
}

// Each of these picks the getter that checks offsets against its own struct; a row has to use the
// one for the struct its offsetof names.
void* GlyphSingle() { return EntryFunction(&SingleGetter<GlyphOutlineInstance, &Glyph>); }
void* TextASingle() { return EntryFunction(&SingleGetter<TextRecordAInstance, &TextA>); }
void* TextWSingle() { return EntryFunction(&SingleGetter<TextRecordWInstance, &TextW>); }

// The four floats are read-only, while the integers, HaveBBox and BBox can be written.
OMBRpropertyDefinition gGlyphProperties[] = {
    ReadOnlySingle("AdvanceX", GlyphSingle(), offsetof(GlyphOutlineInstance, AdvanceX)),
    ReadOnlySingle("AdvanceY", GlyphSingle(), offsetof(GlyphOutlineInstance, AdvanceY)),
    ReadOnlySingle("OriginX", GlyphSingle(), offsetof(GlyphOutlineInstance, OriginX)),
    ReadOnlySingle("OriginY", GlyphSingle(), offsetof(GlyphOutlineInstance, OriginY)),
    Direct("Lsb", "Integer", offsetof(GlyphOutlineInstance, Lsb)),
    Direct("Tsb", "Integer", offsetof(GlyphOutlineInstance, Tsb)),
    Direct("HaveBBox", "Boolean", offsetof(GlyphOutlineInstance, HaveBBox)),
    Direct("BBox", "TarvoniRectZVK", offsetof(GlyphOutlineInstance, BBox)),
    Direct("OutlineCount", "Integer", offsetof(GlyphOutlineInstance, OutlineCount)),
};

OMBRmethodDefinition gGlyphMethods[] = {
    {EntryFunction(&Outline), nullptr, "Outline(index as Integer) as TarvoniPointZVK",
     kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&Outlines), nullptr, "Outlines as TarvoniPointZVK()", kFlagConsoleSafe, 0,
     nullptr},
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
};

OMBRpropertyDefinition gTextAProperties[] = {
    ReadOnlySingle("Advance", TextASingle(), offsetof(TextRecordAInstance, Advance)),
    Direct("Text", "String", offsetof(TextRecordAInstance, Text)),
    Direct("Length", "Integer", offsetof(TextRecordAInstance, Length)),
};

OMBRpropertyDefinition gTextWProperties[] = {
    Direct("Text", "String", offsetof(TextRecordWInstance, Text)),
    Direct("Length", "Integer", offsetof(TextRecordWInstance, Length)),
    ReadOnlySingle("Advance", TextWSingle(), offsetof(TextRecordWInstance, Advance)),
    ReadOnlySingle("Width", TextWSingle(), offsetof(TextRecordWInstance, Width)),
};

// Text records are made by the plug-in only: their one method is the
// hidden constructor.
OMBRmethodDefinition gTextRecordMethods[] = {RecordConstructorRow(EntryFunction(&Constructor))};

// Takes the tables as array references, so P and M are deduced from them and the row counts follow
// when a row is added.
template <std::size_t P, std::size_t M>
OMBRclassDefinition Record(const char* name, HostWord size, void* destructor,
                           OMBRpropertyDefinition (&properties)[P], OMBRmethodDefinition (&methods)[M]) {
  OMBRclassDefinition d = MakeClassDefinition(name, size);
  d.destructor = destructor;
  d.properties = properties;
  d.propertyCount = HostWord(P);
  d.methods = methods;
  d.methodCount = HostWord(M);
  return d;
}

}  // namespace

OMBRclassDefinition TarvoniGlyphOutlineZVKClass =
    Record("TarvoniGlyphOutlineZVK", sizeof(GlyphOutlineInstance), EntryFunction(&GlyphOutlineDestructor),
           gGlyphProperties, gGlyphMethods);

OMBRclassDefinition TarvoniTextRecordAZVKClass =
    Record("TarvoniTextRecordAZVK", sizeof(TextRecordAInstance), EntryFunction(&TextRecordADestructor),
           gTextAProperties, gTextRecordMethods);

OMBRclassDefinition TarvoniTextRecordWZVKClass =
    Record("TarvoniTextRecordWZVK", sizeof(TextRecordWInstance), EntryFunction(&TextRecordWDestructor),
           gTextWProperties, gTextRecordMethods);

HostObject GlyphOutlineToHost(const TGlyphOutline* record) {
  if (!record) return nullptr;
  // Points are only read when the record has them; a count beyond what a
  // host integer can index is refused.
  if (record->OutlineCount > 0x7FFFFFF0u) return nullptr;
  // A record with a count but no outline pointer makes no points, yet OutlineCount below still
  // takes its number; Outline then rejects each index through pointsHeld.
  const std::int32_t count = record->Outline ? std::int32_t(record->OutlineCount) : 0;
  HostObject object = host::PluginNewInstance("TarvoniGlyphOutlineZVK");
  GlyphOutlineInstance* g = Glyph(object);
  if (!g) return nullptr;
  g->AdvanceX = record->AdvanceX;
  g->AdvanceY = record->AdvanceY;
  g->OriginX = record->OriginX;
  g->OriginY = record->OriginY;
  g->Lsb = record->Lsb;
  g->Tsb = record->Tsb;
  g->HaveBBox = record->HaveBBox != 0;
  g->BBox = MakeHostRect4(record->BBox);
  g->OutlineCount = std::int32_t(record->OutlineCount);
  // The 2 extra slots keep the request above zero for an empty outline, so that a null result
  // means failure. At the largest count accepted, 0x7FFFFFF0, the sum is 0x7FFFFFF2 and still fits
  // 32 bits.
  g->points = static_cast<HostObject*>(PluginAlloc(std::int64_t(count + 2) * sizeof(HostObject)));
  if (!g->points) return object;  // scalars and box without points
  for (std::int32_t i = 0; i < count; ++i) {
    g->points[i] = MakeHostPointFromInts(&record->Outline[i].x);
    // Raised after the slot is written, so the count covers only slots the destructor may release.
    g->pointsHeld = i + 1;
  }
  return object;
}

HostObject MakeHostTextRecordA(const char* text, std::int32_t length, float advance) {
  HostObject object = host::PluginNewInstance("TarvoniTextRecordAZVK");
  TextRecordAInstance* t = TextA(object);
  if (!t) return nullptr;
  t->Advance = advance;
  // Kept as passed, even if no string is made: a null text with length 7 gives a null Text and a
  // Length of 7.
  t->Length = length;
  // The length goes along with the pointer, so the text needs no terminating zero. Zero and
  // negative lengths leave the string null.
  t->Text = text && length > 0 ? BuildHostString(text, length, 0x0500) : nullptr;
  return object;
}

HostObject MakeHostTextRecordW(const std::uint16_t* text, std::int32_t length, float advance,
                               float width) {
  HostObject object = host::PluginNewInstance("TarvoniTextRecordWZVK");
  TextRecordWInstance* t = TextW(object);
  if (!t) return nullptr;
  t->Advance = advance;
  t->Width = width;
  t->Length = length;
  // The builder takes bytes: 5 code units become 10. Widening before doubling keeps lengths above
  // 0x3FFFFFFF from overflowing.
  t->Text = text && length > 0 ? BuildHostString(text, std::int64_t(length) * 2, 0x0100) : nullptr;
  return object;
}
