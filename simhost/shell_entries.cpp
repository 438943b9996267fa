// Entries the shell plug-in resolves that no other plug-in needs: the text
// of a host string as a zero-terminated text or as a length-prefixed one.
#include "simhost/entry_table.h"
#include "simhost/records.h"

namespace simhost {

namespace {

const char* StringGetCString(String* s) { return s && s->buffer ? s->Text() : ""; }

const unsigned char* StringGetPString(String* s) {
  static const unsigned char kEmpty[2] = {0, 0};
  return s && s->buffer ? reinterpret_cast<const unsigned char*>(s->buffer) : kEmpty;
}

}  // namespace

void RegisterShellEntries(EntryTable& t) {
  t.Add("StringGetCString", &StringGetCString);
  t.Add("StringGetPString", &StringGetPString);
}

}  // namespace simhost
