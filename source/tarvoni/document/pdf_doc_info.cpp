/*
 * Keeps a document's information entries in one owned list and its creation and current dates
 * beside it. Setting, finding and deleting all locate an entry through IndexOf, which holds the
 * matching rules for keys and custom names. ResolveCreationDate falls back on the current date, so
 * that date has to be set first. FormatPDFDate stands apart and works only on its arguments.
 */
#include "tarvoni/document/pdf_doc_info.h"

#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_scan.h"

namespace Tarvoni {

namespace {
// Writes two characters and no terminator. Higher digits are dropped (123 gives "23"), and a
// negative value would give characters that are not digits, so callers clamp first.
void TwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + (value / 10) % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

const char* SkipSlash(const char* name) { return (name && *name == '/') ? name + 1 : name; }

// With ignoreSlash, "/Foo" and "Foo" are the same name; without it they differ. A null name
// matches nothing.
bool SameName(const std::string& stored, const char* name, bool ignoreSlash) {
  if (!name) return false;
  if (!ignoreSlash) return stored.size() == std::strlen(name) && std::memcmp(stored.data(), name, stored.size()) == 0;
  const char* a = SkipSlash(stored.c_str());
  const char* b = SkipSlash(name);
  return std::strcmp(a, b) == 0;
}

} // namespace

std::uint32_t FormatPDFDate(char* buffer, const std::tm& time, std::int32_t utcOffset) {
  int year = time.tm_year + 1900;
  if (year < 0) year = 0;
  if (year > 9999) year = 9999;
  char* p = buffer;
  *p++ = 'D';
  *p++ = ':';
  TwoDigits(p, year / 100);
  TwoDigits(p + 2, year % 100);
  p += 4;
  const int parts[5] = {time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec};
  for (int part : parts) {
    TwoDigits(p, part < 0 ? 0 : part);
    p += 2;
  }
  // Only an offset of zero is UTC: an offset below one hour still has its minutes.
  if (utcOffset == 0) {
    *p++ = 'Z';
  } else {
    // For -12600 the magnitude is 12600: 3 hours and 1800 remaining seconds, so 30 minutes,
    // written as -03'30'. Leftover seconds are dropped.
    const std::int32_t magnitude = utcOffset < 0 ? -utcOffset : utcOffset;
    *p++ = utcOffset < 0 ? '-' : '+';
    TwoDigits(p, (magnitude / 3600) % 100);
    p[2] = '\'';
    TwoDigits(p + 3, (magnitude % 3600) / 60);
    p[5] = '\'';
    p += 6;
  }
  *p = 0;
  // The terminator is not counted: 17 characters with "Z", 23 with an offset.
  return static_cast<std::uint32_t>(p - buffer);
}

CPDFDocInfo::CPDFDocInfo() : DOCDRV::CBaseObject(31) {}
CPDFDocInfo::~CPDFDocInfo() = default;

std::int32_t CPDFDocInfo::IndexOf(std::int32_t key, const char* name, bool ignoreSlash) const {
  // Searched from both ends at once.
  const std::int32_t count = m_Entries.Count();
  // Five entries are visited as 0, 4, 1, 3, 2, with the middle one tested twice. If several
  // entries match, the first one visited wins, which need not be the lowest index.
  for (std::int32_t i = 0, j = count - 1; i <= j; ++i, --j) {
    for (std::int32_t index : {i, j}) {
      const TEntry* entry = m_Entries[index];
      if (entry->Key != key) continue;
      if (key != diCustom || SameName(entry->Name, name, ignoreSlash)) return index;
    }
  }
  return -1;
}

CPDFDocInfo::TEntry* CPDFDocInfo::FindEntry(std::int32_t key) const {
  if (key == diCustom) return nullptr;
  const std::int32_t index = IndexOf(key, nullptr, false);
  return index < 0 ? nullptr : m_Entries[index];
}

CPDFDocInfo::TEntry* CPDFDocInfo::FindEntryByName(std::int32_t key, const char* name) const {
  if (key != diCustom) return FindEntry(key);
  const std::int32_t index = IndexOf(key, name, true);
  return index < 0 ? nullptr : m_Entries[index];
}

CPDFDocInfo::TEntry* CPDFDocInfo::FindOrAppend(std::int32_t key, const char* name) {
  // The slash counts here, unlike in DeleteEntry and FindEntryByName.
  const std::int32_t index = IndexOf(key, name, false);
  if (index >= 0) return m_Entries[index];
  auto* entry = new TEntry();
  entry->Key = key;
  if (key == diCustom && name) entry->Name = name;
  if (!m_Entries.AddOwned(entry)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return entry;
}

std::int32_t CPDFDocInfo::SetEntryA(std::int32_t key, const char* name, const char* text) {
  if (!text || !*text) {
    // Runs before the name check, so empty text with a null custom name returns 0, not an error.
    DeleteEntry(key, name);
    return 0;
  }
  if (key == diCustom && (!name || !*name)) return DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
  try {
    TEntry* entry = FindOrAppend(key, name);
    return entry->Value.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), DOCDRV::CString::kWinAnsi);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
}

std::int32_t CPDFDocInfo::SetEntryW(std::int32_t key, const char* name, const std::uint16_t* text) {
  // Counts UTF-16 units, so a surrogate pair counts as two.
  std::uint32_t count = 0;
  if (text)
    while (text[count]) ++count;
  if (count == 0) {
    DeleteEntry(key, name);
    return 0;
  }
  if (key == diCustom && (!name || !*name)) return DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
  try {
    TEntry* entry = FindOrAppend(key, name);
    return entry->Value.SetUnicode(text, count);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
}

void CPDFDocInfo::DeleteEntry(std::int32_t key, const char* name) {
  const std::int32_t index = IndexOf(key, name, true);
  if (index < 0) return;
  TEntry** items = m_Entries.Items();
  TEntry* entry = items[index];
  const std::int32_t count = m_Entries.Count();
  for (std::int32_t i = index; i + 1 < count; ++i) items[i] = items[i + 1];
  // DeleteLast takes the last slot, so the entry to delete must be moved there. Deleting B from A
  // B C D gives A C D B; without this step D would be in two slots and be deleted while still
  // listed.
  items[count - 1] = entry;
  m_Entries.DeleteLast();
}

void CPDFDocInfo::SetCurrentDate() {
  TPDFDate date;
  std::int32_t offset = 0;
  if (DOCDRV::GetLocalTime(&date.Time, std::time(nullptr), offset)) {
    date.UTCOffset = offset;
  } else {
    date = TPDFDate{};
  }
  m_CurrentDate = date;
}

void CPDFDocInfo::ResolveCreationDate() {
  const TEntry* entry = FindEntry(diCreationDate);
  // Parsed into a local, so a failed parse cannot leave a partial date in m_CreationDate.
  TPDFDate parsed;
  if (entry && DOCDRV::ParsePDFDate(entry->Value, &parsed.Time, &parsed.UTCOffset)) {
    m_CreationDate = parsed;
    return;
  }
  m_CreationDate = m_CurrentDate;
}

void CPDFDocInfo::Clear() {
  // Until SetCurrentDate runs again, ResolveCreationDate can only fall back on an all-zero date.
  m_CreationDate = TPDFDate{};
  m_CurrentDate = TPDFDate{};
  m_Entries.DeleteAll();
  Reset(true);
}

} // namespace Tarvoni
