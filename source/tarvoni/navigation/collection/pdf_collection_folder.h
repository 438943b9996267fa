#pragma once
// Folders and the navigator of a portable collection. Both come from
// imported files; the collection operations do not make them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/collection/pdf_collection_field.h"
#include "tarvoni/navigation/collection/pdf_collection_item.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

class CPDFColFolder : public DOCDRV::CBaseObject {
 public:
  CPDFColFolder() noexcept : CBaseObject(DOCDRV::otColFolder) { SetUsed(); }

  CPDFColFolder* Child = nullptr;  // not owned: the collection's folder list owns folders
  std::unique_ptr<CPDFColItem> CI;
  std::unique_ptr<DOCDRV::CString> CreationDate, Desc;
  std::vector<std::int32_t> Free;  // free folder IDs
  std::int32_t ID = 0;
  std::unique_ptr<DOCDRV::CString> ModDate;
  DOCDRV::CString Name;
  CPDFColFolder* Next = nullptr;
  CPDFColFolder* Parent = nullptr;
  DOCDRV::CBaseObject* Thumb = nullptr;  // an image of the document

  // Parent and sibling links form cycles: a folder being numbered is not
  // entered again.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  bool m_Visiting = false;
};

class CPDFColNavigator : public DOCDRV::CBaseObject {
 public:
  CPDFColNavigator() noexcept : CBaseObject(DOCDRV::otColNavigator) { SetUsed(); }

  std::unique_ptr<DOCDRV::CString> APIVersion, Category, Desc, Icon, ID;
  std::vector<std::unique_ptr<CPDFColField>> InitialFields;
  bool HasInitialFields = false;
  std::unique_ptr<DOCDRV::CString> Locale;
  std::string LoadType;  // name bytes, empty when not set
  DOCDRV::CString Name, SWF;
  std::unique_ptr<DOCDRV::CString> Version;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
