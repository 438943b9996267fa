// Registered import files (import flag 2 if2UseProxy): the list of files
// and buffers opened for import, closing one of them by its handle and
// making one current again.
#include <algorithm>
#include <new>
#include <utility>

#include "foundation/drv_lock.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/import/import_proxy_list.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

void CImportProxyListDeleter::operator()(CImportProxyList* list) const noexcept { delete list; }

std::int32_t CImportProxyList::Register(std::unique_ptr<CPDFFile, CImportFileDeleter> reader, std::string name,
                                        bool memory) {
  auto entry = std::make_unique<TImportProxy>();
  entry->Handle = m_NextHandle;
  entry->Name = std::move(name);
  entry->Memory = memory;
  entry->Reader = std::move(reader);
  m_Entries.push_back(std::move(entry));
  ++m_NextHandle;
  if (!memory) EnterOpenFiles(*m_Entries.back());
  return m_Entries.back()->Handle;
}

TImportProxy* CImportProxyList::Find(std::int32_t handle) {
  if (m_Entries.empty()) return nullptr;
  if (m_Entries.back()->Handle == handle) return m_Entries.back().get();
  for (auto& entry : m_Entries)
    if (entry->Handle == handle) return entry.get();
  return nullptr;
}

TImportProxy* CImportProxyList::FindReader(const CPDFFile* reader) {
  if (!reader || m_Entries.empty()) return nullptr;
  if (m_Entries.back()->Reader.get() == reader) return m_Entries.back().get();
  for (auto& entry : m_Entries)
    if (entry->Reader.get() == reader) return entry.get();
  return nullptr;
}

TImportProxy* CImportProxyList::FindName(const std::string& name) {
  for (auto& entry : m_Entries)
    if (entry->Reader && !entry->Memory && entry->Name == name) return entry.get();
  return nullptr;
}

std::int32_t CImportProxyList::EnsureOpen(TImportProxy& entry) {
  if (!entry.Reader || entry.Reader->SourceIsOpen()) return 0;
  EnterOpenFiles(entry);
  const std::int32_t rc = entry.Reader->ReopenFile();
  if (rc < 0) LeaveOpenFiles(entry);
  return rc;
}

void CImportProxyList::Close(TImportProxy& entry) {
  LeaveOpenFiles(entry);
  entry.Reader.reset();
  if (!entry.Memory) return;
  // A buffer cannot be opened again: its entry goes, and its handle is
  // handed out again when no later one was.
  const bool newest = m_Entries.back().get() == &entry;
  m_Entries.erase(std::find_if(m_Entries.begin(), m_Entries.end(),
                               [&](const std::unique_ptr<TImportProxy>& e) { return e.get() == &entry; }));
  if (newest) --m_NextHandle;
}

void CImportProxyList::EnterOpenFiles(TImportProxy& entry) {
  if (std::find(m_OpenFiles.begin(), m_OpenFiles.end(), &entry) != m_OpenFiles.end()) return;
  if (m_OpenFiles.size() < kMostOpenFiles) {
    m_OpenFiles.push_back(&entry);
    return;
  }
  // Full: the file in position 4 is closed; the last one moves to the
  // front, the first four follow, and the new one is last.
  if (m_OpenFiles[4]->Reader) m_OpenFiles[4]->Reader->CloseSourceFile();
  std::vector<TImportProxy*> table{m_OpenFiles[5], m_OpenFiles[0], m_OpenFiles[1],
                                   m_OpenFiles[2], m_OpenFiles[3], &entry};
  m_OpenFiles.swap(table);
}

void CImportProxyList::LeaveOpenFiles(const TImportProxy& entry) {
  m_OpenFiles.erase(std::remove(m_OpenFiles.begin(), m_OpenFiles.end(), &entry), m_OpenFiles.end());
}

void CPDF::DropCurrentImportFile() noexcept {
  m_ImportFile = nullptr;
  m_OwnImportFile.reset();
}

std::int32_t CPDF::AdoptImportFile(std::unique_ptr<CPDFFile, CImportFileDeleter> reader, const char* name) {
  m_ImportFile = reader.get();
  if ((m_ImportFlags2 & if2UseProxy) == 0) {
    m_OwnImportFile = std::move(reader);
    return 0;
  }
  try {
    if (!m_ImportProxies) m_ImportProxies.reset(new CImportProxyList());
    return m_ImportProxies->Register(std::move(reader), name ? name : "", name == nullptr);
  } catch (const std::bad_alloc&) {
    // The reader went with the failed registration.
    m_ImportFile = nullptr;
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "OpenImportFile");
  }
}

std::int32_t CPDF::CloseImportFileEx(std::int32_t handle) {
  static const char kName[] = "CloseImportFileEx";
  DOCDRV::CLockGuard lock(LockBlock());
  TImportProxy* entry = m_ImportProxies ? m_ImportProxies->Find(handle) : nullptr;
  // An entry whose file was closed before has nothing left to close.
  if (!entry || !entry->Reader) return SetError(EngineErr::kInvalidHandle, kName);
  if (entry->Reader.get() == m_ImportFile) m_ImportFile = nullptr;
  m_ImportProxies->Close(*entry);
  return 0;
}

std::int32_t CPDF::ReOpenImportFile(std::int32_t handle) {
  static const char kName[] = "ReOpenImportFile";
  DOCDRV::CLockGuard lock(LockBlock());
  TImportProxy* entry = m_ImportProxies ? m_ImportProxies->Find(handle) : nullptr;
  if (!entry || !entry->Reader) return SetError(EngineErr::kInvalidHandle, kName);
  const std::int32_t rc = m_ImportProxies->EnsureOpen(*entry);
  if (rc < 0) return SetError(EngineErr::kCannotOpenFile, kName);
  // An unregistered import file opened before the flag was set goes.
  if (m_ImportFile != entry->Reader.get()) DropCurrentImportFile();
  m_ImportFile = entry->Reader.get();
  return 0;
}

} // namespace Tarvoni
