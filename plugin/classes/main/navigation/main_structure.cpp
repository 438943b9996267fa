// Wrappers of the page-label, article-thread and tagging methods of the
// main document class. Each converts its arguments, calls one engine
// operation and converts the result.
#include <cstdint>

#include "classes/main/main_frame.h"
#include "classes/main/navigation/main_structure.h"
#include "classes/records/navigation/navigation_records.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// ---------------------------------------------------------------- threads

std::int32_t CreateArticleThreadCall(HostObject object, const char* traceName, bool unicode, HostString name) {
  MainCall call(object, traceName);
  call.trace.LogString(name, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  // Only the chosen conversion is run, since the conditional evaluates a single branch. The name
  // has passed the encoding check by then.
  return call.ResultInt(unicode ? Tarvoni::CreateArticleThreadW(pdf, text.UTF16())
                                : Tarvoni::CreateArticleThreadA(pdf, text.Ansi()));
}

// Unicode form; the thread name reaches the engine as UTF-16.
std::int32_t CreateArticleThreadEntry(HostObject object, HostString name) {
  return CreateArticleThreadCall(object, "CreateArticleThreadW", true, name);
}

// 8-bit form of the same call, traced under the engine's A name.
std::int32_t CreateArticleThreadAnsiEntry(HostObject object, HostString name) {
  return CreateArticleThreadCall(object, "CreateArticleThreadA", false, name);
}

std::int32_t AddArticleEntry(HostObject object, double posX, double posY, double width, double height) {
  MainCall call(object, "AddArticle");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::AddArticle(pdf, posX, posY, width, height));
}

// ------------------------------------------------------------ page labels

std::int32_t AddPageLabelCall(HostObject object, const char* traceName, bool unicode, std::uint32_t startRange,
                              std::int32_t format, HostString value, std::int32_t firstPageNum) {
  MainCall call(object, traceName);
  call.trace.LogUInt64(startRange, "StartRange");
  call.trace.LogInt64(format, "Format");
  call.trace.LogString(value, "aValue");
  call.trace.LogInt64(firstPageNum, "FirstPageNum");
  // The text is checked before the engine.
  if (!call.TextsHaveEncoding({value})) return 0;
  // Most wrappers here ask for the engine first. With this order, a label text that fails its
  // check returns 0 before Engine is called at all, so when both would fail only the text check
  // takes effect.
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostStringConverter text;
  text.Attach(value);
  // The start of the range, the format and the first page number go through unchanged; judging
  // their values is left to the engine.
  return call.ResultInt(unicode ? Tarvoni::AddPageLabelW(pdf, startRange, format, text.UTF16(), firstPageNum)
                                : Tarvoni::AddPageLabelA(pdf, startRange, format, text.Ansi(), firstPageNum));
}

std::int32_t AddPageLabelEntry(HostObject object, std::uint32_t startRange, std::int32_t format, HostString value,
                               std::int32_t firstPageNum) {
  return AddPageLabelCall(object, "AddPageLabelW", true, startRange, format, value, firstPageNum);
}

std::int32_t AddPageLabelAnsiEntry(HostObject object, std::uint32_t startRange, std::int32_t format,
                                   HostString value, std::int32_t firstPageNum) {
  return AddPageLabelCall(object, "AddPageLabelA", false, startRange, format, value, firstPageNum);
}

bool GetPageLabelEntry(HostObject object, std::int32_t index, HostObject* label) {
  MainCall call(object, "GetPageLabel");
  call.trace.LogInt64(index, "index");
  // An object already in the variable is never reused.
  if (label && *label) {
    // Unlocking and clearing belong together: without the null, the caller's variable would still
    // point at an object it no longer holds. Both happen before the engine check, so the returns
    // that fail leave nil in the variable and not the previous label.
    host::OMBRUnlockObject(*label);
    *label = nullptr;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TPDFPageLabel record{};
  const std::int32_t ok = Tarvoni::GetPageLabel(pdf, index, &record);
  // An object is made only if the engine filled the record and there is a variable to put it in.
  // With a null label the method still reports whether the label exists.
  if (ok && label) *label = MakeHostPageLabel(&record);
  // Traced after the assignment, so the log shows the new object, or null when none was made.
  call.trace.LogPointer(label ? *label : nullptr, "label");
  return call.ResultBool(ok);
}

void DeletePageLabelsEntry(HostObject object) {
  MainCall call(object, "DeletePageLabels");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::DeletePageLabels(pdf);
  // Marks the end of a call that has no result to hand back.
  call.Finish();
}

// ---------------------------------------------------------------- tagging

bool CreateStructureTreeEntry(HostObject object) {
  MainCall call(object, "CreateStructureTree");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::CreateStructureTree(pdf));
}

// Common body of OpenTag and OpenTagAnsi. A failed check on any of the three texts returns false
// before the engine is called, so no tag has been opened and the caller has none to close.
bool OpenTagCall(HostObject object, const char* traceName, bool unicode, std::int32_t tag, HostString lang,
                 HostString altText, HostString expansion) {
  MainCall call(object, traceName);
  call.trace.LogInt64(tag, "Tag");
  call.trace.LogString(lang, "Lang");
  call.trace.LogString(altText, "AltText");
  call.trace.LogString(expansion, "Expansion");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({lang, altText, expansion})) return false;
  // One converter for each text, because the three converted pointers are in use at the same time
  // in a single engine call.
  HostStringConverter langText, altConverter, expansionText;
  langText.Attach(lang);
  altConverter.Attach(altText);
  expansionText.Attach(expansion);
  // The language goes as 8-bit text in both forms; the flag changes only the alternative text and
  // the expansion.
  return call.ResultBool(unicode ? Tarvoni::OpenTagW(pdf, tag, langText.Ansi(), altConverter.UTF16(),
                                                     expansionText.UTF16())
                                 : Tarvoni::OpenTagA(pdf, tag, langText.Ansi(), altConverter.Ansi(),
                                                     expansionText.Ansi()));
}

bool OpenTagEntry(HostObject object, std::int32_t tag, HostString lang, HostString altText, HostString expansion) {
  return OpenTagCall(object, "OpenTagW", true, tag, lang, altText, expansion);
}

bool OpenTagAnsiEntry(HostObject object, std::int32_t tag, HostString lang, HostString altText,
                      HostString expansion) {
  return OpenTagCall(object, "OpenTagA", false, tag, lang, altText, expansion);
}

// No tag is passed, so which one gets closed depends on the engine's own state from the earlier
// OpenTag calls.
bool CloseTagEntry(HostObject object) {
  MainCall call(object, "CloseTag");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::CloseTag(pdf));
}

bool GetIsTaggingEnabledEntry(HostObject object) {
  MainCall call(object, "GetIsTaggingEnabled");
  IPDF* pdf = call.Engine();
  // A missing engine also gives false, so false alone does not prove that tagging is switched off.
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::GetIsTaggingEnabled(pdf));
}

}  // namespace

// The row CloseTag becomes Wrapper_CloseTag, returning CloseTagEntry as a host entry; the
// signature is not used.
#define TARVONI_STRUCTURE_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// The functions get external linkage here, after the unnamed namespace has closed, so that code
// including the header can link to them.
TARVONI_MAIN_STRUCTURE(TARVONI_STRUCTURE_DEFINE_WRAPPER)
#undef TARVONI_STRUCTURE_DEFINE_WRAPPER
