#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_list.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

// Keys of document information entries (host constants di*).
enum TDocumentInfo : std::int32_t {
  diAuthor = 0,
  diCreator = 1,
  diKeywords = 2,
  diProducer = 3,
  diSubject = 4,
  diTitle = 5,
  diCompany = 6,
  diPDFX_Ver = 7,
  diCustom = 8,
  diPDFX_Conf = 9,
  diCreationDate = 10,
  diModDate = 11,
};

// A date of the document: broken-down local time and its offset from UTC in
// seconds (positive east of UTC).
struct TPDFDate {
  std::tm Time{};
  std::int32_t UTCOffset = 0;
};

// Formats "D:YYYYMMDDHHmmSS" followed by "Z" for UTC, else "+HH'mm'" or
// "-HH'mm'". Returns the length; the buffer holds at least 32 bytes.
std::uint32_t FormatPDFDate(char* buffer, const std::tm& time, std::int32_t utcOffset);

// The document information dictionary.
class CPDFDocInfo : public DOCDRV::CBaseObject {
 public:
  struct TEntry {
    std::int32_t Key = 0;
    std::string Name;  // custom key with its leading "/", key diCustom only
    DOCDRV::CString Value;
  };

  CPDFDocInfo();
  ~CPDFDocInfo() override;
  CPDFDocInfo(const CPDFDocInfo&) = delete;
  CPDFDocInfo& operator=(const CPDFDocInfo&) = delete;

  // Missing or empty text deletes the entry. Returns 0 or an error code.
  std::int32_t SetEntryA(std::int32_t key, const char* name, const char* text);
  std::int32_t SetEntryW(std::int32_t key, const char* name, const std::uint16_t* text);
  void DeleteEntry(std::int32_t key, const char* name);
  TEntry* FindEntry(std::int32_t key) const;
  TEntry* FindEntryByName(std::int32_t key, const char* name) const;
  std::int32_t Count() const noexcept { return m_Entries.Count(); }
  TEntry* Entry(std::int32_t index) const noexcept { return m_Entries.At(index); }

  // Sets the current date from the clock.
  void SetCurrentDate();
  void SetCurrentDate(const TPDFDate& date) { m_CurrentDate = date; }
  // The creation date: the parsed diCreationDate entry, else the current date.
  void ResolveCreationDate();
  void UseCurrentAsCreationDate() { m_CreationDate = m_CurrentDate; }
  const TPDFDate& CreationDate() const noexcept { return m_CreationDate; }
  const TPDFDate& CurrentDate() const noexcept { return m_CurrentDate; }

  void Clear();

 private:
  TEntry* FindOrAppend(std::int32_t key, const char* name);
  std::int32_t IndexOf(std::int32_t key, const char* name, bool ignoreSlash) const;

  TPDFDate m_CreationDate;
  TPDFDate m_CurrentDate;
  DOCDRV::CTArrayE<TEntry> m_Entries{6};
};

} // namespace Tarvoni
