#pragma once
// A schema field of a portable collection: one column of the file list.

#include <climits>
#include <cstdint>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// Column types (host constants cis*).
enum TColumnType : std::int32_t {
  cisCreationDate = 0, cisDescription = 1, cisFileName = 2, cisModDate = 3, cisSize = 4, cisCustomDate = 5,
  cisCustomNumber = 6, cisCustomString = 7, cisCompressedSize = 8,
};

inline bool IsCustomColumn(std::int32_t type) noexcept {
  return type == cisCustomDate || type == cisCustomNumber || type == cisCustomString;
}

class CPDFColField : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kNoColumn = INT_MAX;
  CPDFColField() noexcept : CBaseObject(DOCDRV::otColField) { SetUsed(); }

  DOCDRV::CString N;               // display name
  std::string Key;                 // name bytes without the slash
  std::int32_t O = kNoColumn;      // column order
  std::int32_t Subtype = cisSize;  // TColumnType
  std::uint8_t E = 0;              // editable
  std::uint8_t V = 1;              // visible

  // "/Key<<...>>" inside the schema or the navigator's initial fields.
  void WriteEntry(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder);
};

} // namespace Tarvoni
