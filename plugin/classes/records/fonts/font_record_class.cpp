// TarvoniFontZVK: a font of a document in the form of a PDF font dictionary
// (base font, character range, widths, encoding, metrics, font file), copied
// from the engine's font record. Host programs may change every field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "classes/class_records.h"
#include "classes/records/fonts/font_records.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"

using Tarvoni::TPDFFontObj;

namespace {

// Converts an engine font record into a host object and remembers the last one, so that repeated
// requests can share it. FontToHost has the reader fill a record, condenses it into an identity
// string, and either adds a reference to the remembered object or goes through FontRecordToHost
// and RememberFont. Widths and encoding are private copies reached by indexed methods, while the
// other fields are properties addressed by offset. Release undoes the conversion and serves as the
// destructor as well as the body of the constructor.
constexpr std::uint32_t kWindowsLatin1 = 0x0500;
constexpr std::uint32_t kUTF16 = 0x0100;

struct FontInstance {
  std::int32_t FirstChar, Flags, FontType, LastChar, WidthsCount, FontFileType;
  std::int32_t Length1, Length2, Length3;
  HostString BaseFont, FontFamily, FontName;
  float Ascent, CapHeight, Descent, ItalicAngle, SpaceWidth, XHeight, DefWidth;
  float* widths;               // plug-in copy
  std::int32_t widthsHeld;     // WidthsCount is writable: reads stop here
  std::uint16_t* encoding;     // 256 values, plug-in copy
  HostMemoryBlock FontFile;
};

FontInstance* Font(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<FontInstance*>(reinterpret_cast<char*>(object) +
                                         TarvoniFontZVKClass.dataOffset);
}

// Returns the field's address so that one bounds test guards reading and writing. For an offset
// that does not fit, the getter answers 0 and the setter drops the value.
float* SingleField(HostObject self, HostWord offset) {
  FontInstance* f = Font(self);
  if (!f || offset < 0 || std::size_t(offset) + sizeof(float) > sizeof(FontInstance))
    return nullptr;
  return reinterpret_cast<float*>(reinterpret_cast<char*>(f) + offset);
}

float SingleGetter(HostObject self, HostWord offset) {
  const float* field = SingleField(self, offset);
  return field ? *field : 0.0f;
}

void SingleSetter(HostObject self, HostWord offset, float value) {
  if (float* field = SingleField(self, offset)) *field = value;
}

// Gives the character for a code as a string of one UTF-16 unit. A table value of 0, or no table
// at all, gives a null string; only an index outside 0 to 255 raises an exception.
HostString Encoding(HostObject self, std::int32_t index) {
  const FontInstance* f = Font(self);
  if (!f) return nullptr;
  if (index < 0 || index > 255) {
    RaiseOutOfBoundsException(index, 0, 256, "index", "Encoding");
    return nullptr;
  }
  if (!f->encoding || f->encoding[index] == 0) return nullptr;
  // The length is in bytes, so 2 stands for one code unit.
  return BuildHostString(&f->encoding[index], 2, kUTF16);
}

// The range check uses WidthsCount, the read check widthsHeld. With 10 widths held and WidthsCount
// set to 20 by a host program, index 15 gives 0 and index 20 raises the exception.
float Widths(HostObject self, std::int32_t index) {
  const FontInstance* f = Font(self);
  if (!f) return 0.0f;
  if (index < 0 || index >= f->WidthsCount) {
    RaiseOutOfBoundsException(index, 0, f->WidthsCount, "index", "Widths");
    return 0.0f;
  }
  return f->widths && index < f->widthsHeld ? f->widths[index] : 0.0f;
}

// Each pointer is cleared after its release, so running this again on the same instance gives
// nothing back twice.
void Release(HostObject self) {
  FontInstance* f = Font(self);
  if (!f) return;
  PluginFree(f->widths);
  PluginFree(f->encoding);
  f->widths = nullptr;
  f->encoding = nullptr;
  f->widthsHeld = 0;
  host::OMBRUnlockObject(f->FontFile);
  f->FontFile = nullptr;
  for (HostString* text : {&f->FontName, &f->FontFamily, &f->BaseFont}) {
    host::OMBRUnlockString(*text);
    *text = nullptr;
  }
}

// The constructor only runs on new objects, where releasing finds nothing.
void Constructor(HostObject self) { Release(self); }

// HostAccessesField() fills both the getter and the setter slot, so the host reads and writes the
// field itself and no code here sees the change.
OMBRpropertyDefinition Direct(const char* name, const char* type, std::size_t offset) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(), HostAccessesField(),
          HostWord(offset), nullptr, 0, nullptr, 0, nullptr};
}

OMBRpropertyDefinition Single(const char* name, std::size_t offset) {
  return {nullptr, name, "Single", kPropertyFlags, EntryFunction(&SingleGetter),
          EntryFunction(&SingleSetter), HostWord(offset), nullptr, 0, nullptr, 0, nullptr};
}

#define AT(name) offsetof(FontInstance, name)
// Writing WidthsCount moves the limit that Widths checks, but neither resizes nor refills the
// copied widths.
OMBRpropertyDefinition gProperties[] = {
    Single("DefWidth", AT(DefWidth)), Single("XHeight", AT(XHeight)),
    Single("SpaceWidth", AT(SpaceWidth)), Single("ItalicAngle", AT(ItalicAngle)),
    Single("Ascent", AT(Ascent)), Single("CapHeight", AT(CapHeight)),
    Single("Descent", AT(Descent)),
    Direct("BaseFont", "String", AT(BaseFont)), Direct("FontFamily", "String", AT(FontFamily)),
    Direct("FontName", "String", AT(FontName)),
    Direct("FirstChar", "Integer", AT(FirstChar)), Direct("Flags", "Integer", AT(Flags)),
    Direct("FontType", "Integer", AT(FontType)), Direct("LastChar", "Integer", AT(LastChar)),
    Direct("WidthsCount", "Integer", AT(WidthsCount)),
    Direct("FontFileType", "Integer", AT(FontFileType)),
    Direct("FontFile", "MemoryBlock", AT(FontFile)),
    Direct("Length1", "Integer", AT(Length1)), Direct("Length2", "Integer", AT(Length2)),
    Direct("Length3", "Integer", AT(Length3)),
};
#undef AT

OMBRmethodDefinition gMethods[] = {
    {EntryFunction(&Encoding), nullptr, "Encoding(Index as Integer) as string", kFlagConsoleSafe,
     0, nullptr},
    {EntryFunction(&Widths), nullptr, "Widths(Index as Integer) as single", kFlagConsoleSafe, 0,
     nullptr},
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
};

}  // namespace

OMBRclassDefinition TarvoniFontZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniFontZVK", sizeof(FontInstance));
  d.destructor = EntryFunction(&Release);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  return d;
}();

// The result owns copies of the texts, tables and font file, so it stays usable after the engine's
// record is gone.
HostObject FontRecordToHost(const TPDFFontObj* r) {
  if (!r) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniFontZVK");
  FontInstance* f = Font(object);
  if (!f) return nullptr;
  f->FirstChar = r->FirstChar;
  f->Flags = r->Flags;
  f->FontType = r->FontType;
  f->LastChar = r->LastChar;
  f->WidthsCount = r->WidthsCount;
  f->FontFileType = r->FontFileType;
  f->Length1 = r->Length1;
  f->Length2 = r->Length2;
  f->Length3 = r->Length3;
  if (r->BaseFont)
    f->BaseFont = BuildHostString(r->BaseFont, std::int64_t(std::strlen(r->BaseFont)), kWindowsLatin1);
  // FontFamily is an untyped pointer, and FontFamilyUni tells whether its units are 16 or 8 bits
  // wide; this choice must come before anything looks for the end of the text.
  if (r->FontFamily && r->FontFamilyUni) {
    f->FontFamily = BuildHostStringUTF16(static_cast<const std::uint16_t*>(r->FontFamily));
  } else if (r->FontFamily) {
    const char* family = static_cast<const char*>(r->FontFamily);
    f->FontFamily = BuildHostString(family, std::int64_t(std::strlen(family)), kWindowsLatin1);
  }
  if (r->FontName)
    f->FontName = BuildHostString(r->FontName, std::int64_t(std::strlen(r->FontName)), kWindowsLatin1);
  f->Ascent = r->Ascent;
  f->CapHeight = r->CapHeight;
  f->Descent = r->Descent;
  f->ItalicAngle = r->ItalicAngle;
  f->SpaceWidth = r->SpaceWidth;
  f->XHeight = r->XHeight;
  f->DefWidth = r->DefWidth;
  // The count is signed, and a negative one would become a huge size in the memcpy, so only
  // positive counts get through.
  if (r->Widths && r->WidthsCount > 0) {
    f->widths = static_cast<float*>(PluginAlloc(std::int64_t(r->WidthsCount) * 4));
    if (f->widths) {
      std::memcpy(f->widths, r->Widths, std::size_t(r->WidthsCount) * 4);
      f->widthsHeld = r->WidthsCount;
    }
  }
  if (r->Encoding) {
    // The size is fixed at 256 units of 2 bytes, which is what lets Encoding accept each index
    // from 0 to 255.
    f->encoding = static_cast<std::uint16_t*>(PluginAlloc(256 * 2));
    if (f->encoding) std::memcpy(f->encoding, r->Encoding, 256 * 2);
  }
  // Length1 alone decides how many bytes are copied; Length2 and Length3 are passed on as plain
  // numbers.
  if (r->FontFile && r->Length1 > 0) f->FontFile = NewHostMemoryBlock(r->FontFile, r->Length1);
  return object;
}

namespace {

// The font converted last for a handle, so that a host program asking twice
// for one font gets one object. The engine may free a font and later make
// another at the same address, so the object is only handed out again while
// the engine still describes the handle's font as it did then.
struct RememberedFont {
  const void* handle = nullptr;
  HostObject object = nullptr;
  // Holds zero bytes and raw integers, so it has to be compared as a whole std::string and not as
  // a C string.
  std::string identity;
};
RememberedFont gRememberedFont;

// Covers the two names and nine numbers. Widths, encoding and metrics are not part of it, so a
// font that differs only in those still counts as the same.
std::string IdentityOf(const TPDFFontObj& r) {
  std::string identity;
  for (const char* text : {r.BaseFont, r.FontName}) {
    if (text) identity += text;
    // Added for a null name too, which keeps the names apart: AB followed by C does not look like
    // A followed by BC.
    identity += '\0';
  }
  for (std::int32_t n : {r.FontType, r.Flags, r.FirstChar, r.LastChar, r.WidthsCount, r.Length1,
                         r.Length2, r.Length3, r.FontFileType}) {
    // Each number takes its full four bytes, so the numbers need no separator.
    identity.append(reinterpret_cast<const char*>(&n), sizeof(n));
  }
  return identity;
}

// Takes the new reference first and drops the old one last, when the entry already describes the
// new font. A null object leaves the earlier entry in place.
void RememberFont(HostObject object, const void* handle, std::string identity) {
  if (!object) return;
  host::OMBRLockObject(object);
  HostObject previous = gRememberedFont.object;
  gRememberedFont.object = object;
  gRememberedFont.handle = handle;
  gRememberedFont.identity = std::move(identity);
  if (previous) host::OMBRUnlockObject(previous);
}

}  // namespace

HostObject FontToHost(const void* font, FontObjReader read) {
  if (!font || !read) return nullptr;
  // Starts zeroed, so a pointer the reader does not set is null and the converter skips it.
  TPDFFontObj record{};
  if (read(font, &record) != 1) return nullptr;
  std::string identity = IdentityOf(record);
  if (gRememberedFont.object && gRememberedFont.handle == font &&
      gRememberedFont.identity == identity) {
    // The caller's reference, on top of the one kept in gRememberedFont.
    host::OMBRLockObject(gRememberedFont.object);
    return gRememberedFont.object;
  }
  HostObject object = FontRecordToHost(&record);
  // The identity can be moved away here because the comparison above was its last other use.
  RememberFont(object, font, std::move(identity));
  return object;
}

// Empties the entry before the release, so that anything the release sets off finds no remembered
// font.
void ForgetFont() {
  HostObject object = gRememberedFont.object;
  gRememberedFont = RememberedFont{};
  if (object) host::OMBRUnlockObject(object);
}
