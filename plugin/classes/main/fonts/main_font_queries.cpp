// Wrappers of the font loading, font metric and glyph test methods of the
// main document class.
#include <cstdint>

#include "classes/main/fonts/main_font_queries.h"
#include "classes/main/main_frame.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// The engine takes the buffer length and the collection member in one word:
// the length in the low 28 bits, the member in the top four.
constexpr std::uint32_t kMaxPackedLength = 0x0FFFFFFFu;
// Fifteen is the largest number that fits in four bits.
constexpr std::uint32_t kMaxPackedMember = 15;

// The four loaders log their font source first and then call this, so their traces share one
// layout after the first entry.
void TraceLoadArguments(MainCall& call, std::int32_t style, double size, bool embed, std::int32_t cp,
                        std::uint32_t member) {
  call.trace.LogInt64(style, "Style");
  call.trace.LogDouble(size, "Size");
  call.trace.LogBool(embed, "Embed");
  call.trace.LogInt64(cp, "CP");
  call.trace.LogUInt64(member, "CollectionIndex");
}

// Common end of the two memory loaders. A length of 1000 (0x3E8) with member 2 is packed as
// 0x200003E8.
std::int32_t LoadFromBytes(MainCall& call, IPDF* pdf, const HostLockedData& data, std::int32_t style, double size,
                           bool embed, std::int32_t cp, std::uint32_t member) {
  // A null pointer counts as length 0 whatever length is stored with it, which leads to the call
  // without data below.
  const std::int64_t length = data.data ? data.length : 0;
  // A buffer or member index that does not fit the packed word would load
  // a cut buffer or another face; the engine is handed no data instead and
  // reports the buffer as unusable.
  if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxPackedLength || member > kMaxPackedMember)
    return call.ResultInt(Tarvoni::LoadFont(pdf, nullptr, 0, style, size, embed, cp));
  // The check above keeps the two parts from overlapping and the shift from losing bits. Member 16
  // would be shifted out of the word entirely and read as member 0.
  const std::uint32_t packed = static_cast<std::uint32_t>(length) | (member << 28);
  return call.ResultInt(Tarvoni::LoadFont(pdf, data.data, packed, style, size, embed, cp));
}

std::int32_t LoadFontMMethod(HostObject object, HostMemoryBlock buffer, std::int32_t style, double size, bool embed,
                             std::int32_t cp, std::uint32_t member) {
  MainCall call(object, "LoadFontM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  TraceLoadArguments(call, style, size, embed, cp, member);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The holder is declared here so that it stays in scope until the engine has read through its
  // pointer. A nil block is neither locked nor asked for its size, yet the engine is still called
  // and supplies the result.
  HostLockedData data;
  if (buffer) data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return LoadFromBytes(call, pdf, data, style, size, embed, cp, member);
}

std::int32_t LoadFontSMethod(HostObject object, HostString buffer, std::int32_t style, double size, bool embed,
                             std::int32_t cp, std::uint32_t member) {
  MainCall call(object, "LoadFontS");
  call.trace.LogString(buffer, "Buffer");
  TraceLoadArguments(call, style, size, embed, cp, member);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  // The string is a container for the bytes of a font, so it is locked as it is, with no encoding
  // test and no conversion.
  if (buffer) data.LockString(buffer);
  return LoadFromBytes(call, pdf, data, style, size, embed, cp, member);
}

std::int32_t LoadFontExMethod(HostObject object, HostString path, std::int32_t style, double size, bool embed,
                              std::int32_t cp, std::uint32_t member) {
  MainCall call(object, "LoadFontEx");
  call.trace.LogString(path, "Filename");
  TraceLoadArguments(call, style, size, embed, cp, member);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({path})) return 0;
  HostStringConverter converter;
  converter.Attach(path);
  // The member travels as an argument of its own here, so the 28-bit and 4-bit limits of the
  // memory loaders do not apply.
  return call.ResultInt(Tarvoni::LoadFontExW(pdf, converter.UTF16OrNull(), member, style, size, embed, cp));
}

std::int32_t LoadFontExFileMethod(HostObject object, HostFolderItem file, std::int32_t style, double size, bool embed,
                                  std::int32_t cp, std::uint32_t member) {
  MainCall call(object, "LoadFontExFile");
  call.trace.LogFolderItem(file, "file");
  TraceLoadArguments(call, style, size, embed, cp, member);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // This test follows the engine check, so a call without an engine returns 0 before the nil file
  // is noticed.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  // Keep path in scope until the engine call returns, because native is obtained from it.
  FolderItemPath path(file);
  const char* native = path.GetPath();
  // An empty path is turned into null, so the engine meets a missing path in one form only.
  if (native && !*native) native = nullptr;
  return call.ResultInt(Tarvoni::LoadFontExA(pdf, native, member, style, size, embed, cp));
}

// One name serves three purposes: for GetAscent the macro defines GetAscentMethod, traces
// "GetAscent" and calls Tarvoni::GetAscent. Without an engine the result is 0.0.
#define FONT_DOUBLE_QUERY(name)                   \
  double name##Method(HostObject object) {        \
    MainCall call(object, #name);                 \
    IPDF* pdf = call.Engine();                    \
    if (!pdf) return 0.0;                         \
    return call.ResultDouble(Tarvoni::name(pdf)); \
  }

FONT_DOUBLE_QUERY(GetAscent)
FONT_DOUBLE_QUERY(GetDescent)
FONT_DOUBLE_QUERY(GetCapHeight)
#undef FONT_DOUBLE_QUERY

std::int32_t TestGlyphsMethod(HostObject object, std::int32_t font, HostString text) {
  MainCall call(object, "TestGlyphs");
  call.trace.LogInt64(font, "FontHandle");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  HostStringConverter converter;
  converter.Attach(text);
  // The length must come from the same converted form as the pointer, UTF-16 here and 8-bit in
  // TestGlyphsAnsi.
  const std::int32_t length = converter.UTF16Length();
  // A negative length becomes 0 before the cast; -1 would otherwise turn into 4294967295.
  return call.ResultInt(Tarvoni::TestGlyphsW(pdf, font, converter.UTF16(),
                                             length > 0 ? static_cast<std::uint32_t>(length) : 0u));
}

std::int32_t TestGlyphsAnsiMethod(HostObject object, std::int32_t font, HostString text) {
  MainCall call(object, "TestGlyphsAnsi");
  call.trace.LogInt64(font, "FontHandle");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  HostStringConverter converter;
  converter.Attach(text);
  const std::int32_t length = converter.AnsiLength();
  return call.ResultInt(Tarvoni::TestGlyphsA(pdf, font, converter.Ansi(),
                                             length > 0 ? static_cast<std::uint32_t>(length) : 0u));
}

std::int32_t GetGlyphIndexMethod(HostObject object, std::uint32_t index) {
  MainCall call(object, "GetGlyphIndex");
  call.trace.LogUInt64(index, "e");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(static_cast<std::int32_t>(Tarvoni::GetGlyphIndex(pdf, index)));
}

// The characters the active font had no glyph for, as a new array; the
// engine keeps its own list.
HostArray GetMissingGlyphsMethod(HostObject object) {
  MainCall call(object, "GetMissingGlyphs");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The count starts at 0, so the loop does nothing if the engine leaves it unset.
  std::int32_t count = 0;
  const std::uint32_t* codes = Tarvoni::GetMissingGlyphs(pdf, &count);
  // The bound -1 makes an empty array, and inserting at 0, 1, 2 and so on appends the codes in the
  // engine's order. With no missing glyphs the caller gets this empty array, whereas a missing
  // engine gives nil.
  HostArray array = NewHostUInt32Array(-1);
  if (array && codes)
    for (std::int32_t i = 0; i < count; ++i) HostUInt32Array::Insert(array, i, codes[i]);
  call.trace.LogUInt32Array(array, "Result");
  // The array is logged by hand above, so the frame is closed explicitly instead of through a
  // Result call.
  call.Finish();
  return array;
}

}  // namespace

// Joins a row to its code by name: LoadFontM becomes Wrapper_LoadFontM, which hands out the
// address of LoadFontMMethod. The wrapper needs external linkage and so stands after the unnamed
// namespace.
#define TARVONI_MAIN_DEFINE_FONT_QUERY_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_FONT_QUERIES(TARVONI_MAIN_DEFINE_FONT_QUERY_WRAPPER)
#undef TARVONI_MAIN_DEFINE_FONT_QUERY_WRAPPER
