/*
 * Turns the engine's plain C callbacks into events of the document object that was registered as
 * their user data. Each bridge logs its arguments, asks FindEventHandler for the handler and, if
 * there is one, converts text to host strings and calls it through CallEventHandler. The handler's
 * result goes back to the engine, except for the progress start, which has none. When no handler
 * exists a fixed default is returned, so the engine carries on as if nobody had answered. The
 * bridges keep no state between calls; text and font wrappers are made anew for each event.
 */
#include "classes/main/main_callbacks.h"

#include <cstdio>
#include <cstring>

#include "classes/records/fonts/font_records.h"
#include "classes/main/main_class.h"
#include "classes/main/main_events.h"
#include "host/call_trace.h"
#include "host/host_entries.h"
#include "host/host_ref_pair.h"
#include "host/host_string_builder.h"
#include "tarvoni/api/engine_font_records.h"

namespace {

// Writes the error where a developer running the program sees it, followed
// by an empty line that separates it from the next one.
void ReportToStandardError(std::int32_t code, const char* message, std::int32_t type) {
  // A null message is replaced by an empty string, because passing null to %s is undefined in C.
  std::fprintf(stderr, "Error %d of type %d: %s\n\n", code, type, message ? message : "");
}

// The user data must be the object handed over at registration, as PDFConstructor does. The cast
// only removes the const that the callback signature adds.
HostObject DocumentObject(const void* data) { return static_cast<HostObject>(const_cast<void*>(data)); }

}  // namespace

// Returns null both for a null object and for a class that does not implement the event, so
// callers need a single test. The lookup goes by the address of the event's table entry, not by
// its name.
void* FindEventHandler(HostObject object, MainClassEvent event) {
  if (!object) return nullptr;
  return host::GetEventInstance(object, MainClassEventEntry(event));
}

std::int32_t MyTErrorProc(const void* data, std::int32_t code, const char* message,
                          std::int32_t type) {
  HostObject object = DocumentObject(data);
  // Without an object there is nobody to raise the event on, and the error is not printed either.
  if (!object) return 0;
  CallTrace trace;
  trace.Begin("MyTErrorProc", object);
  trace.LogInt64(code, "ErrCode");
  trace.LogText(message, "ErrMessage");
  trace.LogInt64(type, "ErrType");
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventError)) {
    HostString text = nullptr;
    // An empty or null message reaches the handler as a null host string; nothing is built for it.
    if (message && *message)
      text = BuildHostString(message, std::int64_t(std::strlen(message)), HostEncoding::WindowsLatin1);
    // The text is passed twice: before the AfterHandler mode, and again as the second of the three
    // event arguments, whose order must follow the declaration of Error in gEvents.
    result = CallEventHandler<std::int32_t>(handler, object, text, AfterHandler::Return, code, text, type);
  } else {
    ReportToStandardError(code, message, type);
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

namespace {

// Null and empty input both give a null host string, unlike PostScriptNameText, which builds a
// string of length 0 for an empty name.
HostString LatinText(const char* text) {
  if (!text || !*text) return nullptr;
  return BuildHostString(text, std::int64_t(std::strlen(text)), HostEncoding::WindowsLatin1);
}

}  // namespace

namespace {

// Flags of the extended host-font enumeration.
constexpr std::int32_t kUnicodePath = 1;
constexpr std::int32_t kEmbeddable = 2;

HostString PostScriptNameText(const char* name) {
  return name ? BuildHostString(name, std::int64_t(std::strlen(name)), HostEncoding::WindowsLatin1) : nullptr;
}

// Bit 0 of the flags decides how the untyped pointer is read. With flags 3 the path is taken as
// UTF-16 and the font is embeddable; with flags 2 it is read as bytes up to the zero and marked as
// UTF-8.
HostString FilePathText(const void* path, std::int32_t flags) {
  if (!path) return nullptr;
  if (flags & kUnicodePath) return BuildHostStringUTF16(static_cast<const std::uint16_t*>(path));
  const char* text = static_cast<const char*>(path);
  return BuildHostString(text, std::int64_t(std::strlen(text)), HostEncoding::UTF8);
}

}  // namespace

std::int32_t MyTEnumFontProc(const void* data, const std::uint16_t* familyName, const char* postScriptName,
                             std::int32_t style) {
  HostObject object = DocumentObject(data);
  if (!object) return 0;
  HostString family = BuildHostStringUTF16(familyName);
  HostString psName = PostScriptNameText(postScriptName);
  // Released whatever way the handler returns.
  HostRefPair familyRef(nullptr, family);
  HostRefPair psNameRef(nullptr, psName);
  CallTrace trace;
  trace.Begin("MyTEnumFontProc", object);
  trace.LogString(family, "FamilyName");
  trace.LogString(psName, "PostScriptName");
  trace.LogInt64(style, "Style");
  // Flushed before the handler runs, so the arguments are already handed to the trace should the
  // handler not come back. The second flush adds the result.
  trace.Flush();
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventEnumHostFont))
    result = CallEventHandler<std::int32_t>(handler, object, nullptr, AfterHandler::Return, family, psName, style);
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t MyTEnumFontProcEx(const void* data, const std::uint16_t* familyName, const char* postScriptName,
                               std::int32_t style, std::int32_t baseType, std::int32_t flags, const void* filePath) {
  HostObject object = DocumentObject(data);
  if (!object) return 0;
  HostString family = BuildHostStringUTF16(familyName);
  HostString psName = PostScriptNameText(postScriptName);
  HostRefPair familyRef(nullptr, family);
  HostRefPair psNameRef(nullptr, psName);
  CallTrace trace;
  trace.Begin("MyTEnumFontProcEx", object);
  trace.LogString(family, "FamilyName");
  trace.LogString(psName, "PostScriptName");
  trace.LogInt64(style, "Style");
  trace.LogInt64(baseType, "BaseType");
  trace.LogInt64(flags, "Flags");
  // LogText takes 8-bit text, so a UTF-16 path is logged as null rather than being read with the
  // wrong character width.
  trace.LogText((flags & kUnicodePath) ? nullptr : static_cast<const char*>(filePath), "FilePath");
  trace.Flush();
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventEnumHostFontEx)) {
    // Built only once a handler is known to exist, as nothing else here uses the converted path.
    HostString path = FilePathText(filePath, flags);
    const bool embeddable = (flags & kEmbeddable) != 0;
    result = CallEventHandler<std::int32_t>(handler, object, path, AfterHandler::Return, family, psName, style,
                                            baseType, embeddable, flags, path);
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t MyTEnumFontProc2(const void* data, const void* font, std::int32_t type, const char* baseFont,
                              const char* fontName, bool embedded, bool isFormFont, std::uint32_t flags) {
  HostObject object = DocumentObject(data);
  if (!object) return 0;
  CallTrace trace;
  trace.Begin("MyTEnumFontProc2", object);
  trace.LogPointer(font, "PDFFont");
  trace.LogInt64(type, "Type");
  trace.LogText(baseFont, "BaseFont");
  trace.LogText(fontName, "FontName");
  trace.LogInt64(embedded ? 1 : 0, "Embedded");
  trace.LogInt64(isFormFont ? 1 : 0, "IsFormFont");
  trace.LogUInt64(flags, "Flags");
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventEnumDocFont)) {
    // Both wrappers are made from the same engine font, each with its own engine query, and only
    // when a handler will receive them.
    HostObject hostFont = FontToHost(font, &Tarvoni::GetFontObj);
    HostObject hostInfo = FontInfoToHost(font, &Tarvoni::GetFontInfo);
    HostString base = LatinText(baseFont);
    HostString name = LatinText(fontName);
    // Released whatever way the handler returns.
    HostRefPair fontRefs(hostFont, base);
    HostRefPair infoRefs(hostInfo, name);
    // The font's address goes out as a pointer-sized integer so that no bits are lost on 64-bit
    // hosts. The flags are reinterpreted as signed: 0x80000000 arrives as -2147483648, with the
    // bit pattern unchanged.
    result = CallEventHandler<std::int32_t>(handler, object, nullptr, AfterHandler::Return, hostFont, hostInfo, type,
                                            base, name, embedded, isFormFont, std::int32_t(flags),
                                            static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(font)));
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t MyTOnFontNotFoundProc(const void* data, const void* pdfFont, const char* fontName, std::int32_t style,
                                   std::int32_t stdFontIndex, bool isSymbolFont) {
  HostObject object = DocumentObject(data);
  if (!object) return 0;
  CallTrace trace;
  trace.Begin("MyTOnFontNotFoundProc", object);
  trace.LogPointer(pdfFont, "PDFFont");
  trace.LogText(fontName, "FontName");
  trace.LogInt64(style, "Style");
  trace.LogInt64(stdFontIndex, "StdFontIndex");
  trace.LogInt64(isSymbolFont ? 1 : 0, "IsSymbolFont");
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventOnFontNotFound)) {
    HostString name = LatinText(fontName);
    result = CallEventHandler<std::int32_t>(handler, object, name, AfterHandler::Return,
                                            static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(pdfFont)),
                                            name, style, stdFontIndex, isSymbolFont);
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t MyTOnReplaceICCProfile(const void* data, std::int32_t type, std::int32_t colorSpace) {
  HostObject object = DocumentObject(data);
  if (!object) return -1;
  CallTrace trace;
  trace.Begin("MyTOnReplaceICCProfile", object);
  trace.LogICCType(type, "Type");
  trace.LogInt64(colorSpace, "ColorSpace");
  // Starts at -1 rather than 0, so that a handler returning 0 can be told apart from a missing
  // handler.
  std::int32_t result = -1;
  if (void* handler = FindEventHandler(object, kEventOnReplaceICCProfile))
    result = CallEventHandler<std::int32_t>(handler, object, nullptr, AfterHandler::Return, type, colorSpace);
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t MyTOnPageBreakProc(const void* data, double lastPosX, double lastPosY, std::int32_t pageBreak) {
  HostObject object = DocumentObject(data);
  // There is no early return for a null object here: FindEventHandler answers null for it, and the
  // result stays 0.
  CallTrace trace;
  trace.Begin("MyTOnPageBreakProc", object);
  trace.LogDouble(lastPosX, "LastPosX");
  trace.LogDouble(lastPosY, "LastPosY");
  trace.LogInt64(pageBreak, "PageBreak");
  trace.Flush();
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventPageBreak)) {
    // Only the low byte counts as the boolean: 0x101 gives true, 0x100 gives false.
    const bool flag = (pageBreak & 0xFF) != 0;
    result = CallEventHandler<std::int32_t>(handler, object, nullptr, AfterHandler::Return, lastPosX,
                                            lastPosY, flag);
  }
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}

void MyInitProgressProc(const void* data, std::int32_t progType, std::int32_t maxCount) {
  HostObject object = DocumentObject(data);
  CallTrace trace;
  trace.Begin("MyInitProgressProc", object);
  trace.LogInt64(progType, "ProgType");
  trace.LogInt64(maxCount, "MaxCount");
  trace.Flush();
  // PDFConstructor registers both progress bridges as soon as one of the two events is
  // implemented, so this handler can be absent while Progress has one.
  if (void* handler = FindEventHandler(object, kEventInitProgress))
    CallEventHandler<void>(handler, object, nullptr, AfterHandler::YieldToHost, progType, maxCount);
  trace.Flush();
}

std::int32_t MyProgressProc(const void* data, std::int32_t activePage) {
  HostObject object = DocumentObject(data);
  CallTrace trace;
  trace.Begin("MyProgressProc", object);
  trace.LogInt64(activePage, "ActivePage");
  trace.Flush();
  // A class with InitProgress alone gets here too; the 0 then lets the operation run on to its
  // end.
  std::int32_t result = 0;
  if (void* handler = FindEventHandler(object, kEventProgress))
    result = CallEventHandler<std::int32_t>(handler, object, nullptr, AfterHandler::YieldToHost, activePage);
  trace.LogInt64(result, "Result");
  trace.Flush();
  return result;
}
