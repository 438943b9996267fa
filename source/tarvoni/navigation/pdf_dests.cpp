/*
 * Holds the catalog's named destinations as a vector of entries plus an index from name to
 * position. Names are compared without their leading slash, as KeyOf brings each of them to one
 * form. Numbering also sorts the entries and rebuilds the index, so it must run before
 * WriteObject, which writes the entries in vector order. Destinations are written in place after
 * their name, while actions are objects of their own that the dictionary refers to.
 */
#include "tarvoni/navigation/pdf_dests.h"

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"

namespace Tarvoni {

// Takes off one leading slash, so "/Chap1" and "Chap1" give the same key. A null or empty name
// gives an empty key.
std::string CPDFDests::KeyOf(const char* name, std::uint32_t length) {
  if (!name || length == 0) return std::string();
  if (name[0] == '/') ++name, --length;
  return std::string(name, length);
}

// Null means that the name is unknown or that its entry has no value.
DOCDRV::CBaseObject* CPDFDests::Find(const char* name, std::uint32_t length) const {
  const auto found = m_Index.find(KeyOf(name, length));
  return found == m_Index.end() ? nullptr : m_Entries[static_cast<std::size_t>(found->second)]->Value;
}

CPDFDests::TEntry& CPDFDests::Add(const char* name, std::uint32_t length, DOCDRV::CBaseObject* value) {
  std::string key = KeyOf(name, length);
  auto entry = std::make_unique<TEntry>();
  // The bytes as the file had them: written back escaped, never recoded.
  DOCDRV::ThrowIfError(entry->Key.SetBytes(key.data(), static_cast<std::uint32_t>(key.size())));
  entry->Value = value;
  // Count() is read before the entry is pushed, so it is the position the entry will get. emplace
  // leaves an existing key alone: for a name added twice, Find keeps giving the first entry.
  m_Index.emplace(std::move(key), Count());
  m_Entries.push_back(std::move(entry));
  // The entry lives on the heap, so the reference stays good when the vector grows or is sorted.
  return *m_Entries.back();
}

std::int32_t CPDFDests::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!numberPass) return next;
  // Only actions need numbers here; a destination is written as part of this dictionary.
  for (auto& entry : m_Entries)
    if (entry->Value && entry->Value->GetTypeCode() == DOCDRV::otAction)
      next = entry->Value->AssignObjNumbers(next, mark, numberPass);
  // Readers may search the names in order of their bytes.
  std::stable_sort(m_Entries.begin(), m_Entries.end(),
                   [](const std::unique_ptr<TEntry>& a, const std::unique_ptr<TEntry>& b) {
                     return KeyOf(a->Key.Text(), a->Key.Length()) < KeyOf(b->Key.Text(), b->Key.Length());
                   });
  // The sort has moved the entries, so the old positions are wrong. As the sort is stable, the
  // first of two equal names still comes first and is again the one the index keeps.
  m_Index.clear();
  for (std::int32_t i = 0; i < Count(); ++i) m_Index.emplace(KeyOf(At(i).Key.Text(), At(i).Key.Length()), i);
  return next;
}

// Entries that refer to an action need its number, so this has to follow the number pass.
void CPDFDests::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  for (auto& entry : m_Entries) {
    DOCDRV::CBaseObject* value = entry->Value;
    const bool inPlace = value && value->GetTypeCode() == DOCDRV::otDestination;
    // An entry whose action is not written would name nothing: left out.
    if (!inPlace && !(value && value->IsUsed() && value->GetObjNum() > 0)) continue;
    Put(out, "\r");
    DOCDRV::ThrowIfError(entry->Key.Write(out));
    // A destination follows its name directly ("/Name[...]", "/Name(...)",
    // "/Name/Other"); its strings are encrypted for this dictionary.
    if (inPlace) static_cast<IDestination*>(value)->WriteValue(nullptr, pdf, out, number);
    else PutF(out, " %R", value->GetObjNum(), 0);
  }
  Put(out, "\r");
  WriteDictEnd(out);
  // The actions follow once the dictionary is closed, because objects can't be nested.
  for (auto& entry : m_Entries)
    if (entry->Value && entry->Value->GetTypeCode() == DOCDRV::otAction)
      static_cast<IAction*>(entry->Value)->WriteObject(pdf, out);
}

} // namespace Tarvoni
