// The navigation members of TarvoniZVK (this folder): bookmarks (here);
// actions, links, named destinations and layer events (main_action_links);
// embedded files (main_files); portable collections (main_collections);
// document scripts (main_scripts); page labels, article threads and tagging
// (main_structure).
//
// Wrappers of the bookmark, action and document-script methods of the main
// document class. Each converts its arguments, calls one engine operation
// and converts the result; bookmark records are made by the record classes.
#include <cstdint>

#include "classes/main/navigation/main_bookmarks.h"
#include "classes/main/main_frame.h"
#include "classes/records/navigation/navigation_records.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// ------------------------------------------------------------------ adds

std::int32_t AddBookmarkCall(HostObject object, const char* traceName, bool wide, bool named, HostString title,
                             std::int32_t parent, std::int32_t target, bool open, const bool* addChildren) {
  // The plain add methods trace only once the engine and the text passed;
  // the insert methods trace first, as the other methods do.
  MainCall call(object, MainCall::TraceAfterChecks{});
  // The pointer addChildren carries two facts: null marks a plain add, and non-null marks an
  // insert and points at the flag to pass on. The lambda lets both families log the same values at
  // different moments. For the Ex methods the value logged as destpage is the handle of a named
  // destination, not a page.
  const auto traceArguments = [&] {
    call.BeginTrace(traceName);
    call.trace.LogString(title, "aText");
    call.trace.LogInt64(parent, "parent");
    call.trace.LogInt64(target, "destpage");
    call.trace.LogBool(open, "open");
    if (addChildren) call.trace.LogBool(*addChildren, "AddChildren");
  };
  // Inserts log here, so their arguments are in the trace even when a check below ends the call.
  if (addChildren) traceArguments();
  IPDF* pdf = call.Engine();
  // Leaves with 0 without going through ResultInt; a plain add that stops here has not begun its
  // trace.
  if (!pdf || !call.TextsHaveEncoding({title})) return 0;
  // Exactly one of the two tests on addChildren holds, so the arguments are logged at most once
  // per call.
  if (!addChildren) traceArguments();
  HostStringConverter text;
  text.Attach(title);
  // The host integer is signed and the engine takes the target unsigned, so the cast wraps modulo
  // 2^32: 5 stays 5, while -1 becomes 4294967295.
  const auto page = static_cast<std::uint32_t>(target);
  std::int32_t result;
  // The combined test has to come first, because the test on addChildren alone would also catch
  // the named inserts. InsertBookmarkExAnsi, with wide false, named true and a non-null
  // addChildren, ends at InsertBookmarkExA; AddBookmark, with wide true, named false and null,
  // falls through to AddBookmarkW.
  if (addChildren && named)
    result = wide ? Tarvoni::InsertBookmarkExW(pdf, text.UTF16(), parent, page, open, *addChildren)
                  : Tarvoni::InsertBookmarkExA(pdf, text.Ansi(), parent, page, open, *addChildren);
  else if (addChildren)
    result = wide ? Tarvoni::InsertBookmarkW(pdf, text.UTF16(), parent, page, open, *addChildren)
                  : Tarvoni::InsertBookmarkA(pdf, text.Ansi(), parent, page, open, *addChildren);
  else if (named)
    result = wide ? Tarvoni::AddBookmarkExW(pdf, text.UTF16(), parent, page, open)
                  : Tarvoni::AddBookmarkExA(pdf, text.Ansi(), parent, page, open);
  else
    result = wide ? Tarvoni::AddBookmarkW(pdf, text.UTF16(), parent, page, open)
                  : Tarvoni::AddBookmarkA(pdf, text.Ansi(), parent, page, open);
  return call.ResultInt(result);
}

// The two literals after the trace name are wide and named. This entry and the seven after it
// differ only in these, the trace name and the last argument, so the trace name has to be kept in
// step with the engine call that the flags select.
std::int32_t AddBookmarkEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open) {
  return AddBookmarkCall(o, "AddBookmarkW", true, false, t, p, d, open, nullptr);
}
std::int32_t AddBookmarkAnsiEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open) {
  return AddBookmarkCall(o, "AddBookmarkA", false, false, t, p, d, open, nullptr);
}
// With named set, d is the integer handle of a named destination; it travels through the same
// parameter as a page number does.
std::int32_t AddBookmarkExEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open) {
  return AddBookmarkCall(o, "AddBookmarkExW", true, true, t, p, d, open, nullptr);
}
std::int32_t AddBookmarkExAnsiEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open) {
  return AddBookmarkCall(o, "AddBookmarkExA", false, true, t, p, d, open, nullptr);
}
// The address of the by-value parameter add is enough, since the shared call finishes before this
// entry returns.
std::int32_t InsertBookmarkEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open, bool add) {
  return AddBookmarkCall(o, "InsertBookmarkW", true, false, t, p, d, open, &add);
}
std::int32_t InsertBookmarkAnsiEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open,
                                     bool add) {
  return AddBookmarkCall(o, "InsertBookmarkA", false, false, t, p, d, open, &add);
}
std::int32_t InsertBookmarkExEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open,
                                   bool add) {
  return AddBookmarkCall(o, "InsertBookmarkExW", true, true, t, p, d, open, &add);
}
std::int32_t InsertBookmarkExAnsiEntry(HostObject o, HostString t, std::int32_t p, std::int32_t d, bool open,
                                       bool add) {
  return AddBookmarkCall(o, "InsertBookmarkExA", false, true, t, p, d, open, &add);
}

// The destination name goes as UTF-16 with the flag 1 when unicode is
// set, else as Windows-Latin-1 with the flag 0, from both methods.
std::int32_t AddBookmarkEx2Call(HostObject object, const char* traceName, bool wide, HostString title,
                                std::int32_t parent, HostString dest, bool unicode, bool open) {
  // Here the trace opens before the checks, unlike in the plain add methods above.
  MainCall call(object, traceName);
  call.trace.LogString(title, "aText");
  call.trace.LogInt64(parent, "parent");
  call.trace.LogString(dest, "aDest");
  call.trace.LogBool(unicode, "unicode");
  call.trace.LogBool(open, "open");
  IPDF* pdf = call.Engine();
  // Title and destination must both pass before either is converted.
  if (!pdf || !call.TextsHaveEncoding({title, dest})) return 0;
  // One converter per string, both declared at function scope so that they still exist during the
  // engine call.
  HostStringConverter text, name;
  text.Attach(title);
  name.Attach(dest);
  // The two results have different pointer types, so both are cast to const void* to give the
  // conditional one type. That drops the character width, which is why unicode must go to the
  // engine along with the pointer.
  const void* destName = unicode ? static_cast<const void*>(name.UTF16()) : static_cast<const void*>(name.Ansi());
  return call.ResultInt(wide ? Tarvoni::AddBookmarkEx2W(pdf, text.UTF16(), parent, destName, unicode, open)
                             : Tarvoni::AddBookmarkEx2A(pdf, text.Ansi(), parent, destName, unicode, open));
}

std::int32_t AddBookmarkEx2Entry(HostObject o, HostString t, std::int32_t p, HostString d, bool u, bool open) {
  return AddBookmarkEx2Call(o, "AddBookmarkEx2W", true, t, p, d, u, open);
}
// The title's form and the name's form are independent: this entry with u true passes a title from
// Ansi() and a destination from UTF16().
std::int32_t AddBookmarkEx2AnsiEntry(HostObject o, HostString t, std::int32_t p, HostString d, bool u, bool open) {
  return AddBookmarkEx2Call(o, "AddBookmarkEx2A", false, t, p, d, u, open);
}

// --------------------------------------------------------------- changes

bool ChangeBookmarkCall(HostObject object, const char* traceName, bool wide, std::int32_t handle, HostString text,
                        std::int32_t parent, std::int32_t destPage, bool open) {
  // Shared body of the two change methods. It rewrites title, parent, page and open state in one
  // engine call, so a caller who wants to alter one of them has to supply the others too.
  MainCall call(object, traceName);
  call.trace.LogInt64(handle, "ABmk");
  call.trace.LogString(text, "aText");
  call.trace.LogInt64(parent, "Parent");
  call.trace.LogInt64(destPage, "DestPage");
  call.trace.LogBool(open, "Open");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter value;
  value.Attach(text);
  // Same wrap as for the adds: a negative page arrives as a large unsigned number, while the trace
  // shows it as the host gave it.
  const auto page = static_cast<std::uint32_t>(destPage);
  // The result line shows the engine's flag as an integer.
  return call.ResultInt(wide ? Tarvoni::ChangeBookmarkW(pdf, handle, value.UTF16(), parent, page, open)
                             : Tarvoni::ChangeBookmarkA(pdf, handle, value.Ansi(), parent, page, open)) != 0;
}

bool ChangeBookmarkEntry(HostObject o, std::int32_t h, HostString t, std::int32_t p, std::int32_t d, bool open) {
  return ChangeBookmarkCall(o, "ChangeBookmarkW", true, h, t, p, d, open);
}
bool ChangeBookmarkAnsiEntry(HostObject o, std::int32_t h, HostString t, std::int32_t p, std::int32_t d,
                             bool open) {
  return ChangeBookmarkCall(o, "ChangeBookmarkA", false, h, t, p, d, open);
}

// There is no text among the arguments, so the engine check alone guards the call. The type and
// the four numbers go over as given, in the order a, b, c, d.
bool SetBookmarkDestEntry(HostObject object, std::int32_t handle, std::int32_t type, double a, double b, double c,
                          double d) {
  MainCall call(object, "SetBookmarkDest");
  call.trace.LogInt64(handle, "ABmk");
  call.trace.LogInt64(type, "DestType");
  call.trace.LogDouble(a, "a");
  call.trace.LogDouble(b, "b");
  call.trace.LogDouble(c, "c");
  call.trace.LogDouble(d, "d");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetBookmarkDest(pdf, handle, type, a, b, c, d));
}

bool SetBookmarkStyleEntry(HostObject object, std::int32_t handle, std::int32_t style, std::int32_t color) {
  MainCall call(object, "SetBookmarkStyle");
  call.trace.LogInt64(handle, "ABmk");
  call.trace.LogInt64(style, "Style");
  call.trace.LogInt64(color, "RGBColor");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The cast keeps the 32 bits of the colour: 255 stays 255, and a value with the top bit set is
  // negative in the trace but arrives as a large unsigned number.
  return call.ResultBool(Tarvoni::SetBookmarkStyle(pdf, handle, style, static_cast<std::uint32_t>(color)));
}

// Takes two bookmark handles and leaves the swap to the engine; its flag comes back as the host's
// boolean.
bool ExchangeBookmarksEntry(HostObject object, std::int32_t first, std::int32_t second) {
  MainCall call(object, "ExchangeBookmarks");
  call.trace.LogInt64(first, "Bmk1");
  call.trace.LogInt64(second, "Bmk2");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ExchangeBookmarks(pdf, first, second));
}

// ------------------------------------------------------------ read back

std::int32_t FindBookmarkCall(HostObject object, const char* traceName, bool wide, std::int32_t destPage,
                              HostString text) {
  MainCall call(object, traceName);
  call.trace.LogInt64(destPage, "DestPage");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  HostStringConverter value;
  value.Attach(text);
  // One engine function serves both text forms, so the pattern goes over untyped and wide, passed
  // as the last argument, tells the engine how to read it. The two must stem from the same flag.
  const void* pattern = wide ? static_cast<const void*>(value.UTF16()) : static_cast<const void*>(value.Ansi());
  return call.ResultInt(Tarvoni::FindBookmark(pdf, destPage, pattern, wide));
}

std::int32_t FindBookmarkEntry(HostObject o, std::int32_t page, HostString text) {
  return FindBookmarkCall(o, "FindBookmarkW", true, page, text);
}
std::int32_t FindBookmarkAnsiEntry(HostObject o, std::int32_t page, HostString text) {
  return FindBookmarkCall(o, "FindBookmarkA", false, page, text);
}

// Gives the host nothing in two cases: without an engine it returns a plain null, and when the
// engine finds no record the null goes through ResultObject. Otherwise a host object is made from
// the record the engine filled.
HostObject GetBookmarkEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "GetBookmark");
  call.trace.LogInt64(handle, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // Value-initialised, so that a field the engine leaves alone does not hold leftover stack
  // contents.
  Tarvoni::TBookmark record{};
  if (Tarvoni::GetBookmark(pdf, handle, &record) == 0) return call.ResultObject(nullptr);
  // The record is local and ends with this function, so the host object must not keep its address.
  return call.ResultObject(MakeHostBookmark(&record));
}

// ---------------------------------------------------------------- actions

std::int32_t TextActionCall(HostObject object, const char* traceName, const char* label, HostString text,
                            std::int32_t (*create)(IPDF*, const char*), std::int32_t (*createW)(IPDF*, const std::uint16_t*)) {
  // Serves the actions made from a single text. Callers pass one engine function and null for the
  // other, and that choice also fixes the text form; label is the name the text gets in the trace.
  MainCall call(object, traceName);
  call.trace.LogString(text, label);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  HostStringConverter value;
  value.Attach(text);
  // createW is tested first and wins if both are given; create is called without a test, so it
  // must be set whenever createW is null. CreateJSAction supplies only createW and takes the
  // UTF16() branch.
  return call.ResultInt(createW ? createW(pdf, value.UTF16()) : create(pdf, value.Ansi()));
}

// This method has a single form, and its address goes to the engine as Ansi() text.
std::int32_t CreateURIActionEntry(HostObject o, HostString url) {
  return TextActionCall(o, "CreateURIAction", "aURL", url, &Tarvoni::CreateURIAction, nullptr);
}
std::int32_t CreateJSActionEntry(HostObject o, HostString script) {
  return TextActionCall(o, "CreateJSActionW", "aText", script, nullptr, &Tarvoni::CreateJavaScriptActionW);
}
std::int32_t CreateJSActionAnsiEntry(HostObject o, HostString script) {
  return TextActionCall(o, "CreateJSActionA", "aText", script, &Tarvoni::CreateJavaScriptActionA, nullptr);
}

// Written out instead of using TextActionCall, whose function pointers have no room for the extra
// flags argument.
std::int32_t CreateSubmitActionEntry(HostObject object, std::int32_t flags, HostString url) {
  MainCall call(object, "CreateSubmitAction");
  call.trace.LogInt64(flags, "Flags");
  call.trace.LogString(url, "aURL");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({url})) return 0;
  HostStringConverter value;
  value.Attach(url);
  return call.ResultInt(Tarvoni::CreateSubmitAction(pdf, flags, value.Ansi()));
}

std::int32_t CreateGoToEActionEntry(HostObject object, std::int32_t location, HostString source, std::int32_t srcPage,
                                   HostString target, HostString destName, std::int32_t destPage, bool newWindow) {
  MainCall call(object, "CreateGoToEAction");
  call.trace.LogInt64(location, "Location");
  call.trace.LogString(source, "Source");
  call.trace.LogInt64(srcPage, "SrcPage");
  call.trace.LogString(target, "Target");
  call.trace.LogString(destName, "DestName");
  call.trace.LogInt64(destPage, "DestPage");
  call.trace.LogBool(newWindow, "NewWindow");
  IPDF* pdf = call.Engine();
  // One text that fails the check stops the call before a conversion is made.
  if (!pdf || !call.TextsHaveEncoding({source, target, destName})) return 0;
  HostStringConverter sourceText, targetText, destText;
  sourceText.Attach(source);
  targetText.Attach(target);
  destText.Attach(destName);
  // There is no Ansi twin: the three texts go as UTF-16, although the trace name carries no W.
  // Both page numbers are cast to unsigned, so -1 arrives as 4294967295.
  return call.ResultInt(Tarvoni::CreateGoToEActionW(pdf, location, sourceText.UTF16(), static_cast<std::uint32_t>(srcPage),
                                                    targetText.UTF16(), destText.UTF16(),
                                                    static_cast<std::uint32_t>(destPage), newWindow));
}

// A missing engine also gives 0, so the host cannot tell that case from an object without actions
// by the number alone.
std::int32_t GetObjActionCountEntry(HostObject object, std::int32_t objType, std::int32_t objHandle) {
  MainCall call(object, "GetObjActionCount");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(objHandle, "ObjHandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetObjActionCount(pdf, objType, objHandle));
}

// Picks the action by its handle, which stands before the object's handle. The Ex method below has
// the object first and an index into its actions last. The arguments are plain integers of one
// type, so the compiler does not notice a swap.
bool DeleteActionFromObjEntry(HostObject object, std::int32_t objType, std::int32_t actHandle,
                              std::int32_t objHandle) {
  MainCall call(object, "DeleteActionFromObj");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(actHandle, "ActHandle");
  call.trace.LogInt64(objHandle, "ObjHandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::DeleteActionFromObj(pdf, objType, actHandle, objHandle));
}

bool DeleteActionFromObjExEntry(HostObject object, std::int32_t objType, std::int32_t objHandle,
                                std::int32_t actIndex) {
  MainCall call(object, "DeleteActionFromObjEx");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(objHandle, "ObjHandle");
  call.trace.LogInt64(actIndex, "ActIndex");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::DeleteActionFromObjEx(pdf, objType, objHandle, actIndex));
}

// Script checked before name; the plain method passes the script as UTF-16.
std::int32_t AddJavaScriptCall(HostObject object, const char* traceName, bool wide, HostString name,
                               HostString script) {
  // Constructed without a trace name; BeginTrace supplies it below, and a call that fails the
  // checks logs neither name nor script.
  MainCall call(object, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({script, name})) return 0;
  call.BeginTrace(traceName);
  call.trace.LogString(name, "aName");
  call.trace.LogString(script, "aText");
  HostStringConverter n, s;
  n.Attach(name);
  s.Attach(script);
  // Only the script changes its form between the two methods. The name is passed from Ansi() in
  // both, so a name with characters outside that code page gains nothing from the wide method.
  return call.ResultInt(wide ? Tarvoni::AddJavaScriptW(pdf, n.Ansi(), s.UTF16())
                             : Tarvoni::AddJavaScriptA(pdf, n.Ansi(), s.Ansi()));
}

std::int32_t AddJavaScriptEntry(HostObject o, HostString name, HostString script) {
  return AddJavaScriptCall(o, "AddJavaScriptW", true, name, script);
}
std::int32_t AddJavaScriptAnsiEntry(HostObject o, HostString name, HostString script) {
  return AddJavaScriptCall(o, "AddJavaScriptA", false, name, script);
}

}  // namespace

// Pastes the row's identifier into both names: AddBookmark gives void* Wrapper_AddBookmark() {
// return EntryFunction(&AddBookmarkEntry); }. The wrapper does not run the method, it only hands
// out a pointer made from the entry's address.
#define TARVONI_BOOKMARKS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Must follow the entries, whose addresses it takes, and stand outside the unnamed namespace so
// that the wrappers match the header's declarations and can be linked from other files. A row
// without a matching Entry function stops the build here.
TARVONI_MAIN_BOOKMARKS(TARVONI_BOOKMARKS_DEFINE_WRAPPER)
#undef TARVONI_BOOKMARKS_DEFINE_WRAPPER
