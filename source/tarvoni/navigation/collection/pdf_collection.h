#pragma once
// The portable collection of a document (the catalog's /Collection): the
// schema of the columns shown for the embedded files, sort order, initial
// document and view, and from imported files also colours, split, folders
// and navigator.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_color.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/collection/pdf_collection_field.h"
#include "tarvoni/navigation/collection/pdf_collection_folder.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// Initial views (host constants civ*).
enum TCollectionView : std::int32_t { civNotSet = 0, civDetails = 1, civTile = 2, civHidden = 3, civCustom = 4 };

class CPDFColColors : public DOCDRV::CBaseObject {
 public:
  CPDFColColors() noexcept : CBaseObject(DOCDRV::otColColors) { SetUsed(); }
  std::unique_ptr<DOCDRV::TPackedColor> Background, CardBackground, CardBorder, PrimaryText, SecondaryText;
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder);
};

class CPDFColSplit : public DOCDRV::CBaseObject {
 public:
  CPDFColSplit() noexcept : CBaseObject(DOCDRV::otColSplit) { SetUsed(); }
  std::string Direction;   // name bytes, empty when not set
  float Position = -1.0f;  // -1 not set
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder);
};

class CPDFCollection : public DOCDRV::CBaseObject {
 public:
  struct TSortKey {
    bool Ascending = true;
    std::string Key;  // name bytes without the slash
  };

  CPDFCollection() noexcept : CBaseObject(DOCDRV::otCollection) { SetUsed(); }

  std::unique_ptr<CPDFColColors> Colors;
  std::unique_ptr<DOCDRV::CString> D;  // initial document, an /EmbeddedFiles name
  CPDFColFolder* Folders = nullptr;    // the root folder, one of the folder list
  std::unique_ptr<CPDFColNavigator> Navigator;
  std::unique_ptr<std::vector<std::unique_ptr<CPDFColField>>> Schema;  // null until the first field
  std::unique_ptr<std::vector<TSortKey>> Sort;
  std::unique_ptr<CPDFColSplit> Split;
  std::int32_t View = civNotSet;

  // A new folder at the end of the folder list, which owns it.
  CPDFColFolder* AddFolder();
  std::int32_t FolderCount() const noexcept { return static_cast<std::int32_t>(m_FolderList.size()); }
  std::int32_t FieldCount() const noexcept { return Schema ? static_cast<std::int32_t>(Schema->size()) : 0; }
  CPDFColField* Field(std::int32_t index) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  void WriteSort(DOCDRV::CStream& out) const;

  std::vector<std::unique_ptr<CPDFColFolder>> m_FolderList;
};

} // namespace Tarvoni
