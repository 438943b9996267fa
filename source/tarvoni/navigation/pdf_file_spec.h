#pragma once

// File specifications of actions and embedded files: a plain path written
// inline as a string, or a dictionary with /F, /UF, the file names of
// particular systems, a file system, a description, a relationship, the
// embedded-file streams by key and related files. The document's
// file-specification list owns them.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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

// An embedded-file stream under a key of /EF other than /F (such as /UF,
// /DOS, /Mac or /Unix).
struct TKeyedEmbFile {
  std::string Key;             // without "/"
  CPDFEmbFile* File = nullptr;  // owned by the document's list
};

// One key of /RF: the files related to the embedded file of that key, each
// a file name with its stream (for example the resource forks of a Mac file).
struct TRelatedFiles {
  struct TEntry {
    DOCDRV::CString Name;
    CPDFEmbFile* File = nullptr;  // owned by the document's list
  };
  std::string Key;  // without "/"
  std::deque<TEntry> Files;  // engine strings do not move: made in place
};

class IPDFFileSpec : public DOCDRV::CBaseObject {
 public:
  explicit IPDFFileSpec(bool plain) noexcept : CBaseObject(DOCDRV::otFileSpec), m_Plain(plain) {}

  DOCDRV::CString FileName;     // /F (or the whole value of a plain one)
  DOCDRV::CString UnicodeName;  // /UF, empty when not set
  bool IsURL = false;           // /FS/URL
  DOCDRV::CString Description;  // /Desc
  const char* Relationship = nullptr;  // /AFRelationship name, null when not set
  CPDFEmbFile* EmbeddedFile = nullptr;  // /EF /F, owned by the document's list
  std::string EmbeddedFileKey = "F";    // its key in /EF, without "/"
  std::vector<TKeyedEmbFile> MoreFiles;  // the other keys of /EF, in their order
  // File names for particular systems; null when not given.
  std::unique_ptr<DOCDRV::CString> DOS, Mac, Unix;
  bool Volatile = false;                 // /V: the file changes, viewers must not cache it
  std::deque<TRelatedFiles> RelatedFiles;  // /RF, in the order of its keys
  std::unique_ptr<CPDFColItem> CI;  // the values of a portable collection's columns
  DOCDRV::CBaseObject* Thumb = nullptr;  // /Thumb: an image of the document's list

  // A plain path is written inline wherever it is used.
  bool IsInline() const noexcept { return m_Plain; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  bool m_Plain;
};

} // namespace Tarvoni
