// The named destinations of an import file as the file has them, for the
// queries that answer without importing: names from the catalog's /Dests
// and the destination name tree, each leading to a page of the file.
#include <cstdint>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_destination.h"

namespace Tarvoni {

using namespace NavImport;

void CPDFFile::ReadFileNamedDests() {
  if (m_FileDests) return;
  auto table = std::make_unique<CPDFNameTree>(ntDests);
  std::vector<CPDFParsedObj*> values;
  auto add = [&](const DOCDRV::CString& key, CPDFParsedObj* value) {
    // The first entry under a name is the one the import takes.
    if (table->IndexOf(key) >= 0) return;
    CPDFNameTree::TEntry& entry = table->Append(nullptr);
    if (key.IsUnicode()) table->SetKeyW(entry, key.Units(), key.Length());
    else table->SetKey(entry, key.Bytes(), key.Length(), key.Class());
    values.push_back(value);
  };
  CPDFParsedDict* dests = m_Catalog ? AsDict(Target(FindKey(m_Catalog->First, "/Dests", 6), false)) : nullptr;
  for (CPDFParsedObj* e = dests ? dests->First : nullptr; e; e = e->Next) {
    if (!e->Key || e->KeyLength() < 2) continue;
    DOCDRV::CString key;
    if (key.SetValue(e->Key + 1, e->KeyLength() - 1, DOCDRV::CString::kPDFDoc) < 0) Raise(ERR_OUT_OF_MEMORY);
    add(key, e);
  }
  if (CPDFParsedObj* tree = m_Names ? FindKey(m_Names->First, "/Dests", 6) : nullptr) {
    WalkNameTree(
        tree, [&](const DOCDRV::CString& key, CPDFParsedObj* valueNode) { add(key, valueNode); }, true);
  }
  m_FileDestValues = std::move(values);
  m_FileDests = std::move(table);
}

bool CPDFFile::ReadFileDest(CPDFParsedObj* node, TFileDest& dest, std::int32_t depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return false;
  if (CPDFParsedDict* dict = AsDict(value)) {
    // An entry of the table or a go-to action stands for its /D entry.
    value = Target(FindKey(dict->First, "/D", 2), false);
    if (!value || AsDict(value)) return false;
  }
  if (value->Type() == potName || value->Type() == potString) {
    // A name that names another destination; a chain of them can loop.
    if (depth >= kMaxDestResolveDepth) return false;
    DOCDRV::CString name;
    if (value->Type() == potString) {
      ReadText(value, name);
    } else {
      const auto* text = static_cast<CPDFParsedName*>(value);
      const std::uint32_t n = text->Length > 0 ? text->Length - 1 : 0;
      if (name.SetValue(text->Text + 1, n, DOCDRV::CString::kPDFDoc) < 0) Raise(ERR_OUT_OF_MEMORY);
    }
    const std::int32_t index = m_FileDests->IndexOf(name);
    return index >= 0 && ReadFileDest(m_FileDestValues[static_cast<std::size_t>(index)], dest, depth + 1);
  }
  CPDFParsedArray* array = AsArray(value);
  CPDFParsedObj* first = array ? array->First : nullptr;
  if (!first) return false;
  CPDFParsedObj* pageValue = Target(first, false);
  std::int32_t page = -1;
  if (IsNumber(pageValue)) {
    // Some writers give the 0-based page number of this file.
    const std::int32_t n = AsInt(pageValue);
    page = n >= 0 && n < CollectPages() ? n : -1;
  } else if (AsDict(pageValue)) {
    page = PageIndexOf(pageValue);
  }
  if (page < 0) return false;
  float values[4] = {0, 0, 0, 0};
  dest.Type = dtXY_Zoom;
  ReadDestView(first->Next, dest.Type, values);
  dest.Page = page + 1;
  for (int i = 0; i < 4; ++i) dest.Pos[i] = values[i];
  return true;
}

std::int32_t CPDFFile::FileNamedDestCount() {
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  ReadFileNamedDests();
  return m_FileDests->Count();
}

DOCDRV::CString* CPDFFile::FindFileNamedDest(const DOCDRV::CString& name, TFileDest& dest) {
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  ReadFileNamedDests();
  dest = TFileDest{};
  const std::int32_t index = m_FileDests->IndexOf(name);
  if (index < 0) return nullptr;
  TFileDest found;
  if (ReadFileDest(m_FileDestValues[static_cast<std::size_t>(index)], found, 0)) dest = found;
  return &m_FileDests->At(index).Key;
}

} // namespace Tarvoni
