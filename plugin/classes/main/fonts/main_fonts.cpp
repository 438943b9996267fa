// The font members of TarvoniZVK (this folder): font sources and CMap
// folders (here), font loading, metrics and glyph tests (main_font_queries),
// font-source settings (main_font_settings).
//
// Wrappers of the font-source methods of the main document class: font
// search folders, host font counts and the CMap folders.
#include <cstdint>

#include "classes/records/fonts/font_records.h"
#include "classes/main/main_callbacks.h"
#include "classes/main/main_frame.h"
#include "classes/main/main_members.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "host/plugin_memory.h"

using Tarvoni::IPDF;

namespace {

// The search-path methods open the trace only once their checks passed.
std::int32_t AddFontSearchPathSMethod(HostObject object, HostString path, bool recursive) {
  MainCall call(object, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The engine is looked up before the path is examined, so a call without an engine ends with 0
  // and never raises the nil exception below.
  if (!path) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  // A string that fails the encoding check ends the call with 0 before the trace is opened and
  // before the converter has to produce UTF-8 from it.
  if (!call.TextsHaveEncoding({path})) return 0;
  call.BeginTrace("AddFontSearchPathW");
  call.trace.LogString(path, "file");
  call.trace.LogBool(recursive, "Recursive");
  HostStringConverter converter;
  converter.Attach(path);
  // The traced name ends in W, but the text goes to the A function as UTF-8. The converter has to
  // stay in scope until the engine returns, because the argument points to text obtained from it.
  return call.ResultInt(Tarvoni::AddFontSearchPathA(pdf, converter.UTF8OrNull(), recursive));
}

// Folder-item overload of the method above. It ends in the same engine operation, but takes the
// path from the item, so there is no host string whose encoding would need checking.
std::int32_t AddFontSearchPathFMethod(HostObject object, HostFolderItem file, bool recursive) {
  MainCall call(object, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  call.BeginTrace("AddFontSearchPathWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogBool(recursive, "Recursive");
  FolderItemPath path(file);
  const char* native = path.GetPath();
  // A null path and an empty path both reach the engine as null, so it sees a single form of "no
  // path". The pointer comes from the local path object, which must outlive the engine call.
  if (native && !*native) native = nullptr;
  return call.ResultInt(Tarvoni::AddFontSearchPathA(pdf, native, recursive));
}

// Here the trace opens at once, so a call refused for its encoding has already logged its
// arguments. The path is sent as ANSI text, not as UTF-8 like the font search path.
std::int32_t SetCMapDirSMethod(HostObject object, HostString path, std::int32_t flags) {
  MainCall call(object, "SetCMapDir");
  call.trace.LogString(path, "Prefix");
  call.trace.LogInt64(flags, "flags");
  // The encoding is checked before the engine.
  if (!call.TextsHaveEncoding({path})) return 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostStringConverter converter;
  converter.Attach(path);
  return call.ResultInt(Tarvoni::SetCMapDirA(pdf, converter.AnsiOrNull(), flags));
}

std::int32_t SetCMapDirFMethod(HostObject object, HostFolderItem file, std::int32_t flags) {
  MainCall call(object, "SetCMapFolder");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogInt64(flags, "flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // A nil folder item raises an exception here, after the trace was opened and only when an engine
  // exists.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  const char* native = path.GetPath();
  if (native && !*native) native = nullptr;
  return call.ResultInt(Tarvoni::SetCMapDirA(pdf, native, flags));
}

std::int32_t GetCMapCountMethod(HostObject object) {
  MainCall call(object, "GetCMapCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetCMapCount(pdf));
}

HostObject GetCMapMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetCMap");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TCMapInfo record{};
  // The size has to be set after the record is zeroed and before the engine sees it; the same
  // pattern returns for the other records with a StructSize.
  record.StructSize = sizeof(Tarvoni::TCMapInfo);
  // The index is not range-checked here. An engine answer of 0 becomes a traced nil result, while
  // a missing engine returns nil earlier.
  if (!Tarvoni::GetCMap(pdf, index, &record)) return call.ResultObject(nullptr);
  return call.ResultObject(CMapToHost(&record));
}

// Where an enumeration continues after a font: the engine answers 0 after
// the last font, and 0 would start it over.
std::int32_t ContinuationOf(std::int32_t next) { return next > 0 ? next : -1; }

// Returns the first font, with the position from which the caller can go on. An answer of 5 is
// stored as 5; an answer of 0 means this was also the last font and is stored as -1.
HostObject GetSysFontInfoMethod(HostObject object) {
  MainCall call(object, "GetSysFontInfo");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TSysFontInfo record{};
  record.StructSize = sizeof(Tarvoni::TSysFontInfo);
  const std::int32_t next = Tarvoni::GetSysFontInfo(pdf, 0, &record);
  // Only a negative answer is a failure. An answer of 0 still comes with a filled record, so
  // testing for "not positive" would lose the font of a one-font system.
  if (next < 0) return call.ResultObject(nullptr);
  return call.ResultObject(MakeHostSysFont(&record, ContinuationOf(next), pdf, object));
}

HostArray GetSysFontInfosMethod(HostObject object) {
  MainCall call(object, "GetSysFontInfos");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The argument is an upper bound, so -1 creates an empty array. If no array could be made, the
  // loop is skipped and nil is returned.
  HostArray fonts = NewHostObjectArray(-1);
  Tarvoni::TSysFontInfo record{};
  record.StructSize = sizeof(Tarvoni::TSysFontInfo);
  std::int32_t next = Tarvoni::GetSysFontInfo(pdf, 0, &record);
  // Every font is listed, the last one (after which the engine answers 0)
  // included.
  while (next >= 0 && fonts) {
    // Listed fonts get -1 as their continuation, because this loop does the walking and none of
    // them should resume it.
    HostObject font = MakeHostSysFont(&record, -1, pdf, object);
    // If a font object cannot be made, the list ends here and the fonts collected so far are still
    // returned.
    if (!font) break;
    HostObjectArray::Append(fonts, font);
    // The reference held by this function is released only after the append, when the array
    // already has the object.
    host::OMBRUnlockObject(font);
    // With two fonts the first answer might be 1 and the second 0. The second font is appended
    // before this test ends the loop; without the test, position 0 would be asked for again and
    // the walk would never end.
    if (next == 0) break;
    // A fresh record keeps values of the previous font from showing through. It also clears
    // StructSize, which is why the size is set again.
    record = Tarvoni::TSysFontInfo{};
    record.StructSize = sizeof(Tarvoni::TSysFontInfo);
    next = Tarvoni::GetSysFontInfo(pdf, next, &record);
  }
  call.trace.LogObjectArray(fonts, "Result");
  call.Finish();
  return fonts;
}

// Two calls: the first asks for the number of outline points, the second
// fills the record and a point buffer of that size.
HostObject GlyphOutlineOf(IPDF* pdf, std::uint32_t index) {
  // With no record the engine only reports the count. A negative count gives nil, but 0 goes on to
  // the second call without a buffer, so a glyph without points can still yield an object.
  const std::int32_t points = Tarvoni::GetGlyphOutline(pdf, index, nullptr);
  if (points < 0) return nullptr;
  Tarvoni::TGlyphOutline record{};
  Tarvoni::TGlyphOutlinePoint* buffer = nullptr;
  if (points > 0) {
    // The count is widened to 64 bits before it is multiplied, so a large outline cannot overflow
    // a 32-bit product. The 16 extra bytes lie behind the last point and are not part of the
    // capacity told to the engine.
    buffer = static_cast<Tarvoni::TGlyphOutlinePoint*>(
        PluginAlloc(std::int64_t(points) * sizeof(Tarvoni::TGlyphOutlinePoint) + 16));
    if (!buffer) {
      RaiseHostException("OutOfMemoryException", "Failed to allocate memory for glyph points.");
      return nullptr;
    }
  }
  record.Outline = buffer;
  record.OutlineCount = std::uint32_t(points);
  HostObject outline = nullptr;
  if (Tarvoni::GetGlyphOutline(pdf, index, &record) >= 0) {
    // The engine writes at most the capacity it was given.
    if (record.OutlineCount > std::uint32_t(points)) record.OutlineCount = std::uint32_t(points);
    outline = GlyphOutlineToHost(&record);
  }
  // The record points into the buffer while the host object is built, so the memory is released
  // last. A failed second call also comes through here, with a nil outline.
  PluginFree(buffer);
  return outline;
}

HostObject GetGlyphOutlineMethod(HostObject object, std::uint32_t index) {
  MainCall call(object, "GetGlyphOutline");
  call.trace.LogUInt64(index, "e");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultObject(GlyphOutlineOf(pdf, index));
}

HostObject FontInfoOf(IPDF* pdf, std::int32_t index) {
  Tarvoni::TPDFFontInfo record{};
  record.StructSize = sizeof(Tarvoni::TPDFFontInfo);
  if (!Tarvoni::GetFontInfoEx(pdf, index, &record)) return nullptr;
  return FontInfoRecordToHost(&record);
}

HostObject GetFontInfoExMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetFontInfoEx");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultObject(FontInfoOf(pdf, index));
}

HostObject FontOf(IPDF* pdf, std::int32_t index) {
  Tarvoni::TPDFFontObj record{};
  if (!Tarvoni::GetFontEx(pdf, index, &record)) return nullptr;
  return FontRecordToHost(&record);
}

HostObject GetFontExMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetFontEx");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultObject(FontOf(pdf, index));
}

bool ClearHostFontsMethod(HostObject object) {
  MainCall call(object, "ClearHostFonts");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ClearHostFonts(pdf));
}

// The document object is the user data of the callbacks, which raise
// EnumHostFont or EnumHostFontEx for every host font in search order.
std::int32_t EnumHostFontsMethod(HostObject object) {
  MainCall call(object, "EnumHostFonts");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumHostFonts(pdf, object, &MyTEnumFontProc));
}

std::int32_t EnumHostFontsExMethod(HostObject object) {
  MainCall call(object, "EnumHostFontsEx");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumHostFontsEx(pdf, object, &MyTEnumFontProcEx));
}

// Runs the enumeration with neither user data nor callback, so no event is raised and only the
// engine's number comes back.
std::int32_t EnumHostFontsCountMethod(HostObject object) {
  MainCall call(object, "EnumHostFontsCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumHostFonts(pdf, nullptr, nullptr));
}

std::int32_t EnumHostFontsExCountMethod(HostObject object) {
  MainCall call(object, "EnumHostFontsExCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumHostFontsEx(pdf, nullptr, nullptr));
}

// The document object is the user data of the callback, which raises
// EnumDocFont for every font.
std::int32_t EnumDocFontsMethod(HostObject object) {
  MainCall call(object, "EnumDocFonts");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumDocFonts(pdf, object, &MyTEnumFontProc2));
}

// Counting form of EnumDocFonts: the null callback suppresses the events, as in the host font
// counts.
std::int32_t EnumDocFontsCountMethod(HostObject object) {
  MainCall call(object, "EnumDocFontsCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::EnumDocFonts(pdf, nullptr, nullptr));
}

}  // namespace

// Each row of the list becomes an exported function that returns the entry point of the method
// with the row's name. The methods sit in an unnamed namespace, so these wrappers are the way to
// reach them from outside; a row without a matching Method function does not compile.
#define TARVONI_MAIN_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_FONT_SOURCES(TARVONI_MAIN_DEFINE_WRAPPER)
