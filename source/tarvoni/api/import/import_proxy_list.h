#pragma once

// The registered import files of an engine object (import flag 2
// if2UseProxy): every file or buffer opened for import gets a handle and
// stays available after another one was opened, so that a host program can
// switch between them, close one of several, or reopen a closed source.
// At most kMostOpenFiles source files are open at once; the others are
// closed and opened again when they become current.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

class CPDFFile;

struct TImportProxy {
  std::int32_t Handle = 0;
  // The path the file was opened by (UTF-8, slashes), empty for a buffer.
  std::string Name;
  bool Memory = false;
  // None after the file was closed by CloseImportFile or CloseImportFileEx:
  // the entry keeps its handle and name.
  std::unique_ptr<CPDFFile, CImportFileDeleter> Reader;
};

class CImportProxyList {
 public:
  static constexpr std::size_t kMostOpenFiles = 6;

  // Registers the reader under the next handle; a file source enters the
  // table of open files. The new handle.
  std::int32_t Register(std::unique_ptr<CPDFFile, CImportFileDeleter> reader, std::string name, bool memory);
  // The entry of a handle or of a reader (the newest entry is tried first,
  // then the list from its start), or null.
  TImportProxy* Find(std::int32_t handle);
  TImportProxy* FindReader(const CPDFFile* reader);
  // The entry registered under this path that still has its reader.
  TImportProxy* FindName(const std::string& name);
  // Opens the entry's source file again when it was closed to make room;
  // 0 or the reader's error code.
  std::int32_t EnsureOpen(TImportProxy& entry);
  // A buffer entry goes entirely (its handle is handed out again when it
  // was the newest); a file entry loses its reader and keeps its name.
  void Close(TImportProxy& entry);
  // Every reader still registered.
  template <class F>
  void ForEachReader(F f) {
    for (auto& entry : m_Entries)
      if (entry->Reader) f(*entry->Reader);
  }

 private:
  // Makes room in the table of open files as the engine always did: with
  // the table full, the file in position 4 is closed and the others move.
  void EnterOpenFiles(TImportProxy& entry);
  void LeaveOpenFiles(const TImportProxy& entry);

  std::int32_t m_NextHandle = 0;
  std::vector<std::unique_ptr<TImportProxy>> m_Entries;  // in registration order
  std::vector<TImportProxy*> m_OpenFiles;
};

} // namespace Tarvoni
