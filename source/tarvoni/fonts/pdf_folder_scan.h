#pragma once

#include <dirent.h>

#include <cstdint>
#include <new>
#include <string>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// UTF-16 path text (terminated) as UTF-8; throws out of memory.
std::string Utf16PathToUtf8(const std::uint16_t* path);

// Calls fn(name, path) for every entry of a folder (which ends with '/')
// whose name does not start with '.' and whose joined path is at most
// maxPath bytes long. The folder handle is closed whatever fn throws; engine
// errors pass, anything else becomes the unknown error.
template <class Fn>
void ForEachFolderEntry(const std::string& folder, std::size_t maxPath, Fn&& fn) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  struct Closer {
    DIR* d;
    ~Closer() { closedir(d); }
  } closer{dir};
  try {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::string name(e->d_name);
      if (folder.size() + name.size() > maxPath) continue;
      fn(name, folder + name);
    }
  } catch (const DOCDRV::CDrvException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  } catch (...) {
    throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  }
}

} // namespace Tarvoni
