#pragma once

// The input files that imported streams are read from when the document is
// written: a stream copied without change leaves memory and is read again
// from its place in the file it came from. The file is known by its path
// and by what it was when the stream was imported (device, inode, size and
// modification time); a file that changed since, became unreadable or
// shorter fails the read with an error whose text names it, so that no
// file is written with other bytes than the streams had.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_spill_file.h"

struct stat;

namespace Tarvoni {

class CImportedFileStores;

class CImportedFileStore : public DOCDRV::CByteStore {
 public:
  // A store of the file open as fd at path, as the file is now; null when
  // it cannot be told (such a file is not read again).
  static std::unique_ptr<CImportedFileStore> ForOpenFile(const std::string& path, int fd);
  ~CImportedFileStore() override;
  CImportedFileStore(const CImportedFileStore&) = delete;
  CImportedFileStore& operator=(const CImportedFileStore&) = delete;

  std::int32_t Get(std::int64_t offset, std::uint8_t* out, std::uint32_t size) override;

  const std::string& Path() const noexcept { return m_Path; }
  // The file at path (a file that is about to be written) is this one.
  bool IsFile(const char* path) const;
  // Reads the whole file into a temporary copy in the folder and reads
  // from the copy from now on: the file itself is about to be overwritten.
  // 0 or a negative engine error code.
  std::int32_t TakeCopy(const std::string& folder);
  // The text of the first failed read, empty while none failed.
  const std::string& Failure() const noexcept { return m_Failure; }
  // Closes the file; the next read opens it again.
  void CloseFile() noexcept;

 private:
  friend class CImportedFileStores;
  CImportedFileStore(std::string path, std::uint64_t device, std::uint64_t inode, std::int64_t size,
                     std::int64_t mtimeSec, std::int64_t mtimeNsec)
      : m_Path(std::move(path)), m_Device(device), m_Inode(inode), m_Size(size), m_MtimeSec(mtimeSec),
        m_MtimeNsec(mtimeNsec) {}
  std::int32_t Fail(const char* what);
  // How the file differs now from what it was.
  const char* Change(const struct stat& now) const noexcept;
  std::int32_t Open();

  std::string m_Path;
  std::uint64_t m_Device;
  std::uint64_t m_Inode;
  std::int64_t m_Size;
  std::int64_t m_MtimeSec;
  std::int64_t m_MtimeNsec;
  int m_Fd = -1;
  bool m_Copy = false;  // m_Fd reads a temporary copy (already unlinked)
  std::string m_Failure;
  CImportedFileStores* m_Owner = nullptr;
};

// The input files of one document: made when a stream first leaves memory
// for its input file, closed and forgotten with the document.
class CImportedFileStores {
 public:
  // The store of the file open as fd at path, made on first need; null when
  // the file cannot be told apart from others later.
  CImportedFileStore* For(const std::string& path, int fd);
  // Every store whose file is the one at path takes a copy of it; 0 or a
  // negative engine error code.
  std::int32_t CopyFilesAt(const char* path, const std::string& folder);
  // The text of the first failed read of any store, or null.
  const char* Failure() const noexcept;
  // Closes the files of the stores (copies stay).
  void CloseFiles() noexcept;
  void Clear() noexcept {
    m_Open.clear();
    m_Stores.clear();
    ++m_Generation;
  }
  // Changes whenever the stores are forgotten: a store pointer kept from
  // an earlier generation is stale.
  std::uint64_t Generation() const noexcept { return m_Generation; }
  bool Empty() const noexcept { return m_Stores.empty(); }

 private:
  friend class CImportedFileStore;
  // A store opened its file: the one opened longest ago closes its own when
  // too many are open.
  void Opened(CImportedFileStore* store);
  void Forget(CImportedFileStore* store) noexcept;

  std::vector<std::unique_ptr<CImportedFileStore>> m_Stores;
  std::vector<CImportedFileStore*> m_Open;
  std::uint64_t m_Generation = 1;
};

} // namespace Tarvoni
