#pragma once
// The collection item (/CI) of an embedded file or a folder: the values of
// the collection's schema fields, in the order they were set.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

class CPDFColItem : public DOCDRV::CBaseObject {
 public:
  enum TKind : std::int32_t { ikNone = 0, ikNumber = 1, ikText = 2 };
  struct TEntry {
    std::string Key;  // name bytes without the slash
    TKind Kind = ikNone;
    float Number = 0.0f;
    DOCDRV::CString Text;
    std::unique_ptr<DOCDRV::CString> Prefix;  // null when not set
  };

  CPDFColItem() noexcept : CBaseObject(DOCDRV::otColItem) { SetUsed(); }

  std::vector<std::unique_ptr<TEntry>> Entries;

  // The entry with the key (byte-wise), or null.
  TEntry* Find(const char* key, std::size_t length) const noexcept;
  // The entry with the key: the existing one or a new last one.
  TEntry& Get(const char* key, std::size_t length);

  // Throws E_FATAL_ERROR 105 for an entry that is neither number nor text.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
