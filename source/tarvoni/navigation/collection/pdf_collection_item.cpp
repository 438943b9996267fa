/*
 * Stores values by key and writes them as one dictionary object. Get finds or creates an entry,
 * the caller fills it in, and WriteObject later emits the entries in the order they were added.
 * The item must be in use and numbered by then, and it is written once.
 */
#include "tarvoni/navigation/collection/pdf_collection_item.h"

#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

CPDFColItem::TEntry* CPDFColItem::Find(const char* key, std::size_t length) const noexcept {
  // The length is compared first, so memcmp never reads past either key.
  for (const auto& entry : Entries)
    if (entry->Key.size() == length && std::memcmp(entry->Key.data(), key, length) == 0) return entry.get();
  return nullptr;
}

// A new entry starts as ikNone and must be given a kind before writing. The reference survives
// later additions, because the vector holds pointers to the entries.
CPDFColItem::TEntry& CPDFColItem::Get(const char* key, std::size_t length) {
  if (TEntry* found = Find(key, length)) return *found;
  auto entry = std::make_unique<TEntry>();
  entry->Key.assign(key, length);
  Entries.push_back(std::move(entry));
  return *Entries.back();
}

void CPDFColItem::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  for (const auto& entry : Entries) {
    if (entry->Kind != ikNumber && entry->Kind != ikText) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105));
    WriteNameBytes(out, entry->Key.data(), static_cast<std::uint32_t>(entry->Key.size()));
    // With a prefix, the value moves into a subdictionary as /D beside /P.
    if (entry->Prefix) {
      if (entry->Kind == ikNumber) PutF(out, "<</D %f", static_cast<double>(entry->Number));
      else pdf.WriteStringKey(out, "<</D", entry->Text, number);
      pdf.WriteStringKey(out, "/P", *entry->Prefix, number);
      Put(out, ">>");
    } else if (entry->Kind == ikNumber) {
      // The space keeps the digits from becoming part of the key's name.
      PutF(out, " %f", static_cast<double>(entry->Number));
    } else {
      pdf.WriteStringKey(out, "", entry->Text, number);
    }
  }
  WriteDictEnd(out);
}

} // namespace Tarvoni
