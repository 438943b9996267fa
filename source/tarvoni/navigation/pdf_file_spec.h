#pragma once

// File specifications of actions and embedded files: a plain path written
// inline as a string, or a dictionary with /F, /UF, a file system, a
// description, a relationship and an embedded-file stream. The document's
// file-specification list owns them.

#include <cstdint>
#include <memory>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/collection/pdf_collection_item.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class CPDFEmbFile;
class IObjectWriter;

class IPDFFileSpec : public DOCDRV::CBaseObject {
 public:
  explicit IPDFFileSpec(bool plain) noexcept : CBaseObject(DOCDRV::otFileSpec), m_Plain(plain) {}

  DOCDRV::CString FileName;     // /F (or the whole value of a plain one)
  DOCDRV::CString UnicodeName;  // /UF, empty when not set
  bool IsURL = false;           // /FS/URL
  DOCDRV::CString Description;  // /Desc
  const char* Relationship = nullptr;  // /AFRelationship name, null when not set
  CPDFEmbFile* EmbeddedFile = nullptr;  // /EF /F, owned by the document's list
  std::unique_ptr<CPDFColItem> CI;  // the values of a portable collection's columns

  // A plain path is written inline wherever it is used.
  bool IsInline() const noexcept { return m_Plain; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  bool m_Plain;
};

} // namespace Tarvoni
