// TarvoniEditTextZVK: find and replace on the page open in a document
// object. The engine's edit-text object does the work; the class converts
// the texts, keeps the document alive and turns every failure into -1 (or
// silence for ReplacePattern).
#include <cstddef>
#include <cstdint>
#include <new>

#include "classes/class_records.h"
#include "classes/main/main_frame.h"
#include "classes/content/prepare_write_bridge.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_strings.h"
#include "tarvoni/text/edit/edit_text_engine.h"

namespace {

using Tarvoni::EditTextEngine;

// The host reads Parent itself.
struct EditTextData {
  HostObject Parent;
  EditTextEngine* engine;
};

EditTextData* Data(HostObject object);

void ConstructEditText(HostObject self, HostObject pdf) {
  EditTextData* d = Data(self);
  if (!d) return;
  if (!pdf) return RaiseNilObjectException("PDF is nil");
  host::OMBRLockObject(pdf);
  d->Parent = pdf;
  d->engine = new (std::nothrow) EditTextEngine(DocumentEngine(pdf));
  if (d->engine) d->engine->SetPrepareWrite(&PrepareWriteBridge, nullptr);
}

void DestructEditText(HostObject self) {
  EditTextData* d = Data(self);
  if (!d) return;
  ForgetCurrentEditText(self);
  delete d->engine;
  d->engine = nullptr;
  ReleaseField(d->Parent);
}

std::int32_t FindPatternMethod(HostObject self, HostString text) {
  SetCurrentEditText(self);
  EditTextData* d = Data(self);
  if (!d || !d->engine) return -1;
  HostStringConverter converter;
  converter.Attach(text);
  try {
    return static_cast<std::int32_t>(d->engine->FindPattern(converter.UTF16()));
  } catch (...) {
    return -1;
  }
}

void ReplacePatternMethod(HostObject self, HostString newText) {
  SetCurrentEditText(self);
  EditTextData* d = Data(self);
  if (!d || !d->engine) return;
  HostStringConverter converter;
  converter.Attach(newText);
  try {
    d->engine->ReplacePattern(converter.UTF16());
  } catch (...) {
    // The host learns nothing of a failed replacement; the page keeps its
    // text.
  }
}

OMBRpropertyDefinition gEditTextProperties[] = {
    FieldProperty("Parent", "TarvoniZVK", offsetof(EditTextData, Parent), false),
};

OMBRmethodDefinition gEditTextMethods[] = {
    {EntryFunction(&ConstructEditText), nullptr, "Constructor(PDF as TarvoniZVK)", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&FindPatternMethod), nullptr, "FindPattern(text as string) as integer", kFlagConsoleSafe, 0,
     nullptr},
    {EntryFunction(&ReplacePatternMethod), nullptr, "ReplacePattern(NewText as string)", kFlagConsoleSafe, 0, nullptr},
};

}  // namespace

OMBRclassDefinition TarvoniEditTextZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniEditTextZVK", sizeof(EditTextData));
  d.destructor = EntryFunction(&DestructEditText);
  d.properties = gEditTextProperties;
  d.propertyCount = CountOf(gEditTextProperties);
  d.methods = gEditTextMethods;
  d.methodCount = CountOf(gEditTextMethods);
  d.events = PrepareWriteEvent();
  d.eventCount = 1;
  return d;
}();

namespace {
EditTextData* Data(HostObject object) { return RecordData<EditTextData>(object, TarvoniEditTextZVKClass); }
}  // namespace
