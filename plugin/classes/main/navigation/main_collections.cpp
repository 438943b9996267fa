// Wrappers of the portable-collection methods of the main document class.
// Each converts its arguments, calls one engine operation and converts the
// result.
#include <cstdint>

#include "classes/main/navigation/main_collections.h"
#include "classes/main/main_frame.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Takes no arguments beyond the object, so nothing is logged between opening the call and asking
// for the engine.
bool CheckCollectionEntry(HostObject object) {
  MainCall call(object, "CheckCollection");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::CheckCollection(pdf));
}

std::int32_t CreateCollectionFieldCall(HostObject object, const char* traceName, bool unicode, std::int32_t colType,
                                       std::int32_t column, HostString name, HostString key, bool visible,
                                       bool editable) {
  // Shared body of the two field methods; unicode selects the engine function and the form of the
  // name, and traceName has to name that same function.
  MainCall call(object, traceName);
  call.trace.LogInt64(colType, "ColType");
  call.trace.LogInt64(column, "Column");
  call.trace.LogString(name, "aName");
  call.trace.LogString(key, "aKey");
  call.trace.LogBool(visible, "Visible");
  call.trace.LogBool(editable, "Editable");
  IPDF* pdf = call.Engine();
  // Name and key are both checked before a conversion; a failure gives 0 without a result going
  // through ResultInt.
  if (!pdf || !call.TextsHaveEncoding({name, key})) return 0;
  HostStringConverter nameText, keyText;
  nameText.Attach(name);
  keyText.Attach(key);
  // Only the name follows unicode. The key is passed from Ansi() in both branches, so the two
  // methods hand over the same key for the same host string.
  return call.ResultInt(
      unicode ? Tarvoni::CreateCollectionFieldW(pdf, colType, column, nameText.UTF16(), keyText.Ansi(), visible,
                                                editable)
              : Tarvoni::CreateCollectionFieldA(pdf, colType, column, nameText.Ansi(), keyText.Ansi(), visible,
                                                editable));
}

std::int32_t CreateCollectionFieldEntry(HostObject object, std::int32_t colType, std::int32_t column,
                                        HostString name, HostString key, bool visible, bool editable) {
  return CreateCollectionFieldCall(object, "CreateCollectionFieldW", true, colType, column, name, key, visible,
                                   editable);
}

std::int32_t CreateCollectionFieldAnsiEntry(HostObject object, std::int32_t colType, std::int32_t column,
                                            HostString name, HostString key, bool visible, bool editable) {
  return CreateCollectionFieldCall(object, "CreateCollectionFieldA", false, colType, column, name, key, visible,
                                   editable);
}

// Shared body of the two string-item methods, which attach a value and a prefix under a key to the
// embedded file given by embFile.
bool CreateColItemStringCall(HostObject object, const char* traceName, bool unicode, std::int32_t embFile,
                             HostString key, HostString value, HostString prefix) {
  MainCall call(object, traceName);
  call.trace.LogInt64(embFile, "EmbFile");
  call.trace.LogString(key, "aKey");
  call.trace.LogString(value, "aValue");
  call.trace.LogString(prefix, "aPrefix");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({key, value, prefix})) return false;
  // A converter is attached to one string, so three are needed, and they stay in scope until the
  // engine has returned.
  HostStringConverter keyText, valueText, prefixText;
  keyText.Attach(key);
  valueText.Attach(value);
  prefixText.Attach(prefix);
  // Value and prefix switch form together while the key stays with Ansi(), as the column's key
  // does above. A key therefore matches between a field and an item whichever twin made either of
  // them.
  return call.ResultBool(
      unicode ? Tarvoni::CreateColItemStringW(pdf, embFile, keyText.Ansi(), valueText.UTF16(), prefixText.UTF16())
              : Tarvoni::CreateColItemStringA(pdf, embFile, keyText.Ansi(), valueText.Ansi(), prefixText.Ansi()));
}

bool CreateColItemStringEntry(HostObject object, std::int32_t embFile, HostString key, HostString value,
                              HostString prefix) {
  return CreateColItemStringCall(object, "CreateColItemStringW", true, embFile, key, value, prefix);
}

bool CreateColItemStringAnsiEntry(HostObject object, std::int32_t embFile, HostString key, HostString value,
                                  HostString prefix) {
  return CreateColItemStringCall(object, "CreateColItemStringA", false, embFile, key, value, prefix);
}

// The number needs no conversion, so there is one method instead of a pair, and its prefix goes as
// Ansi() text. A prefix that needs UTF-16 can be given only through CreateColItemString.
bool CreateColItemNumberEntry(HostObject object, std::int32_t embFile, HostString key, double value,
                              HostString prefix) {
  MainCall call(object, "CreateColItemNumber");
  call.trace.LogInt64(embFile, "EmbFile");
  call.trace.LogString(key, "aKey");
  call.trace.LogDouble(value, "aValue");
  call.trace.LogString(prefix, "aPrefix");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({key, prefix})) return false;
  HostStringConverter keyText, prefixText;
  keyText.Attach(key);
  prefixText.Attach(prefix);
  return call.ResultBool(Tarvoni::CreateColItemNumber(pdf, embFile, keyText.Ansi(), value, prefixText.Ansi()));
}

// Same path as the number item, but the value is a signed 32-bit integer, which limits it to
// 2147483647 at the top. It reaches the engine call as the host gave it.
bool CreateColItemDateEntry(HostObject object, std::int32_t embFile, HostString key, std::int32_t value,
                            HostString prefix) {
  MainCall call(object, "CreateColItemDate");
  call.trace.LogInt64(embFile, "EmbFile");
  call.trace.LogString(key, "aKey");
  call.trace.LogInt64(value, "aValue");
  call.trace.LogString(prefix, "aPrefix");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({key, prefix})) return false;
  HostStringConverter keyText, prefixText;
  keyText.Attach(key);
  prefixText.Attach(prefix);
  return call.ResultBool(Tarvoni::CreateColItemDate(pdf, embFile, keyText.Ansi(), value, prefixText.Ansi()));
}

bool SetColDefFileEntry(HostObject object, std::int32_t embFile) {
  MainCall call(object, "SetColDefFile");
  call.trace.LogInt64(embFile, "EmbFile");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The embedded file's handle is signed in the host and unsigned for the engine: 0 stays 0, and
  // -1 becomes 4294967295. The trace above shows the signed value.
  return call.ResultBool(Tarvoni::SetColDefFile(pdf, static_cast<std::uint32_t>(embFile)));
}

bool SetColSortFieldEntry(HostObject object, std::int32_t colField, bool ascendingOrder) {
  MainCall call(object, "SetColSortField");
  call.trace.LogInt64(colField, "ColField");
  call.trace.LogBool(ascendingOrder, "AscendingOrder");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The field number is cast in the same way; ascendingOrder goes over unchanged, with true asking
  // for ascending order.
  return call.ResultBool(Tarvoni::SetColSortField(pdf, static_cast<std::uint32_t>(colField), ascendingOrder));
}

}  // namespace

// A row's identifier must equal the entry's name without the ending Entry: SetColDefFile gives
// Wrapper_SetColDefFile, which returns the pointer made from &SetColDefFileEntry.
#define TARVONI_COLLECTIONS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Stands after the entries because it takes their addresses, and outside the unnamed namespace so
// that the wrappers have external linkage.
TARVONI_MAIN_COLLECTIONS(TARVONI_COLLECTIONS_DEFINE_WRAPPER)
#undef TARVONI_COLLECTIONS_DEFINE_WRAPPER
