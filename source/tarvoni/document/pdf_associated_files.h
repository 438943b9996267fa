#pragma once
// Associated files (/AF) of pages, templates, annotations, form fields and
// images: file specifications owned by the document, each listed once.

#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// "KEY[...]" with the references of the objects that are written; nothing
// when none is.
void WriteRefArrayKey(DOCDRV::CStream& out, const char* key, const std::vector<DOCDRV::CBaseObject*>& objects);
// "/AF[...]" with the files that are written; nothing when none is.
void WriteAssociatedFilesKey(DOCDRV::CStream& out, const std::vector<DOCDRV::CBaseObject*>& files);

// Drops every file of the list but `kept` (null: every file).
void KeepOnlyFile(std::vector<DOCDRV::CBaseObject*>& files, const DOCDRV::CBaseObject* kept);

class CPDFAssociatedFiles {
 public:
  // Adds a file specification once.
  void Add(DOCDRV::CBaseObject* fileSpec);
  const std::vector<DOCDRV::CBaseObject*>& Items() const noexcept { return m_Files; }
  // Drops every file but `kept` (null: every file).
  void KeepOnly(const DOCDRV::CBaseObject* kept) { KeepOnlyFile(m_Files, kept); }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) const;
  void WriteKey(DOCDRV::CStream& out) const { WriteAssociatedFilesKey(out, m_Files); }
  // The file specifications not written yet.
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) const;

 private:
  std::vector<DOCDRV::CBaseObject*> m_Files;
};

} // namespace Tarvoni
