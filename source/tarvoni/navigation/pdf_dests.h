#pragma once

// The catalog's /Dests dictionary: PDF names mapped to destinations or
// go-to actions, the older form of named destinations. Only imported files
// bring one; the document keeps it as such and writes it back, so that
// the names the file's links and bookmarks give as name objects still lead
// where they led.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_pdf_name.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

class CPDFDests final : public DOCDRV::CBaseObject {
 public:
  struct TEntry {
    DOCDRV::CPDFName Key;                  // with its leading slash
    DOCDRV::CBaseObject* Value = nullptr;  // a destination or an action, owned by the document's lists
  };

  CPDFDests() noexcept : CBaseObject(DOCDRV::otDests) {}

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Entries.size()); }
  TEntry& At(std::int32_t index) { return *m_Entries[static_cast<std::size_t>(index)]; }
  const TEntry& At(std::int32_t index) const { return *m_Entries[static_cast<std::size_t>(index)]; }

  // The value under the name (its bytes after the leading slash, which
  // names as read and CPDFName texts carry), or null.
  DOCDRV::CBaseObject* Find(const char* name, std::uint32_t length) const;
  DOCDRV::CBaseObject* Find(const DOCDRV::CPDFName& name) const { return Find(name.Text(), name.Length()); }
  // Adds the value under the name (as Find takes it); throws on memory.
  // The caller checks that the name is free.
  TEntry& Add(const char* name, std::uint32_t length, DOCDRV::CBaseObject* value);

  // Numbers the dictionary and the actions among its values (destinations
  // are written in place), then sorts the entries by their names' bytes.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // The dictionary, then the action objects it refers to.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  static std::string KeyOf(const char* name, std::uint32_t length);

  std::vector<std::unique_ptr<TEntry>> m_Entries;
  // Name bytes (without slash) -> entry index; files hold thousands.
  std::unordered_map<std::string, std::int32_t> m_Index;
};

} // namespace Tarvoni
