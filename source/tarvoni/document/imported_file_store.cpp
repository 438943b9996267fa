/*
 * Reads byte ranges of an input file again after its import and refuses once the file is no longer
 * the one recorded. For finds or makes a store from the fstat data of an open descriptor; Get
 * later opens the path on demand through Open, compares the identity and reads. Each newly opened
 * file is reported to the owning CImportedFileStores, which closes the earliest opened ones beyond
 * its limit. CopyFilesAt has to run before an output file replaces a source, because TakeCopy
 * still needs the old bytes. A failure is kept as text and stops further reads of that store.
 */
#include "tarvoni/document/imported_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "foundation/drv_stream.h"
#include "foundation/drv_stream_errors.h"

namespace Tarvoni {

namespace {

// Files kept open at once; a merge of many files reads them in turn.
constexpr std::size_t kMaxOpenFiles = 8;

// Device and inode tell which file it is, size and modification time whether it was written to
// since. All five must match, so a new file put at the same path is refused even when it has the
// same length.
bool Same(const struct stat& st, std::uint64_t device, std::uint64_t inode, std::int64_t size, std::int64_t sec,
          std::int64_t nsec) {
  return static_cast<std::uint64_t>(st.st_dev) == device && static_cast<std::uint64_t>(st.st_ino) == inode &&
         static_cast<std::int64_t>(st.st_size) == size && static_cast<std::int64_t>(st.st_mtim.tv_sec) == sec &&
         static_cast<std::int64_t>(st.st_mtim.tv_nsec) == nsec;
}

} // namespace

std::unique_ptr<CImportedFileStore> CImportedFileStore::ForOpenFile(const std::string& path, int fd) {
  struct stat st;
  // Only regular files qualify: a pipe or terminal has no bytes that could be read again at an
  // offset.
  if (path.empty() || fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Opened again by its full path: the working folder may change before the write.
  std::string full = path;
  // realpath allocates the result with malloc, hence the free below. If it fails, the path stays
  // as it was given.
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    full = resolved;
    std::free(resolved);
  }
  return std::unique_ptr<CImportedFileStore>(new CImportedFileStore(
      full, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
      static_cast<std::int64_t>(st.st_mtim.tv_nsec)));
}

CImportedFileStore::~CImportedFileStore() { CloseFile(); }

void CImportedFileStore::CloseFile() noexcept {
  if (m_Copy) return;  // the copy is gone once closed
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
}

std::int32_t CImportedFileStore::Fail(const char* what) {
  // Only the first failure is worded; later ones keep that text. When memory runs out the text
  // stays empty, but the caller still gets the error code.
  if (m_Failure.empty()) {
    try {
      // The text is a format whose one placeholder is the operation's name.
      std::string path;
      for (const char c : m_Path) {
        path += c;
        // A percent sign in the path is doubled so that formatting prints it as is: a%b.pdf is
        // stored as a%%b.pdf.
        if (c == '%') path += '%';
      }
      m_Failure = "%s: The import file \"" + path + "\" " + what +
                  " since its pages were imported; its streams cannot be written!";
    } catch (const std::bad_alloc&) {
    }
  }
  return DOCDRV::ERR_READ_FILE;
}

const char* CImportedFileStore::Change(const struct stat& now) const noexcept {
  return static_cast<std::int64_t>(now.st_size) < m_Size ? "is shorter" : "changed";
}

std::int32_t CImportedFileStore::Open() {
  if (m_Fd >= 0) return 0;
  const int fd = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot be opened any more");
  struct stat st;
  // The path may lead to another file by now, so the identity is compared before the descriptor is
  // accepted.
  if (::fstat(fd, &st) != 0 || !Same(st, m_Device, m_Inode, m_Size, m_MtimeSec, m_MtimeNsec)) {
    ::close(fd);
    return Fail(Change(st));
  }
  m_Fd = fd;
  // m_Fd is set before the owner hears of it, so the owner's list holds a store that it can really
  // close. A store without an owner is not counted.
  if (m_Owner) m_Owner->Opened(this);
  return 0;
}

std::int32_t CImportedFileStore::Get(std::int64_t offset, std::uint8_t* out, std::uint32_t size) {
  if (size == 0) return 0;
  if (!m_Failure.empty()) return DOCDRV::ERR_READ_FILE;
  // The range is tested against the recorded size before any file access: with m_Size 100, offset
  // 90 and size 20 end at 110 and fail.
  if (offset < 0 || offset + static_cast<std::int64_t>(size) > m_Size) return Fail("is shorter");
  if (const std::int32_t rc = Open(); rc < 0) return rc;
  // A file written to in place since it was opened (its size or time moved).
  struct stat st;
  // A copy is exempt, since its own inode and times never match those recorded for the source.
  if (!m_Copy && (::fstat(m_Fd, &st) != 0 || !Same(st, m_Device, m_Inode, m_Size, m_MtimeSec, m_MtimeNsec)))
    return Fail(Change(st));
  std::uint32_t got = 0;
  while (got < size) {
    // pread may deliver less than asked, so the loop goes on at offset + got until the block is
    // full. It leaves the descriptor's file position alone.
    const ssize_t n = ::pread(m_Fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot be read any more");
    // The file was shorter than when its pages were imported.
    if (n == 0) return Fail("is shorter");
    got += static_cast<std::uint32_t>(n);
  }
  return 0;
}

bool CImportedFileStore::IsFile(const char* path) const {
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return false;
  // Size and time are left out on purpose: the question is whether writing to path would hit this
  // file, also through a link or another spelling of the path.
  return static_cast<std::uint64_t>(st.st_dev) == m_Device && static_cast<std::uint64_t>(st.st_ino) == m_Inode;
}

std::int32_t CImportedFileStore::TakeCopy(const std::string& folder) {
  if (m_Copy) return 0;
  if (const std::int32_t rc = Open(); rc < 0) return rc;
  DOCDRV::CStream temp;
  if (const std::int32_t rc = temp.CreateFile(folder.empty() ? nullptr : folder.c_str()); rc < 0) return rc;
  std::FILE* file = temp.GetFile();
  // The descriptor outlives the stream, which removes its file when closed.
  const int copy = file ? ::dup(::fileno(file)) : -1;
  if (copy < 0) return DOCDRV::ERR_CREATE_TEMP_FILE;
  temp.Close();
  std::vector<std::uint8_t> block;
  try {
    block.resize(1u << 20);
  } catch (const std::bad_alloc&) {
    ::close(copy);
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // Copies in blocks of 1 MiB, the last one shorter. Reading through Get keeps the identity check
  // active for every block, so a change during the copy ends it with an error.
  for (std::int64_t at = 0; at < m_Size;) {
    const std::uint32_t n = static_cast<std::uint32_t>(
        m_Size - at < static_cast<std::int64_t>(block.size()) ? m_Size - at : static_cast<std::int64_t>(block.size()));
    std::int32_t rc = Get(at, block.data(), n);
    for (std::uint32_t put = 0; rc == 0 && put < n;) {
      const ssize_t w = ::pwrite(copy, block.data() + put, n - put, static_cast<off_t>(at + put));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) rc = DOCDRV::ERR_WRITE_OUTPUT;
      else put += static_cast<std::uint32_t>(w);
    }
    if (rc < 0) {
      ::close(copy);
      return rc;
    }
    at += n;
  }
  // The store switches over only after the whole copy succeeded. CloseFile must come before m_Copy
  // is set, because it leaves copies open; Forget takes the store off the list so that the copy
  // does not use up a place there.
  CloseFile();
  if (m_Owner) m_Owner->Forget(this);
  m_Fd = copy;
  m_Copy = true;
  return 0;
}

CImportedFileStore* CImportedFileStores::For(const std::string& path, int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return nullptr;
  for (const auto& store : m_Stores) {
    // A store of the same file as it is now (another reader of it, or the
    // same reader after the document was begun again).
    if (store->Failure().empty() && !store->m_Copy &&
        Same(st, store->m_Device, store->m_Inode, store->m_Size, store->m_MtimeSec, store->m_MtimeNsec))
      return store.get();
  }
  std::unique_ptr<CImportedFileStore> made = CImportedFileStore::ForOpenFile(path, fd);
  if (!made) return nullptr;
  made->m_Owner = this;
  m_Stores.push_back(std::move(made));
  return m_Stores.back().get();
}

std::int32_t CImportedFileStores::CopyFilesAt(const char* path, const std::string& folder) {
  for (const auto& store : m_Stores) {
    if (!store->IsFile(path)) continue;
    // Several stores can match, as one file may have been imported in different states. The first
    // error ends the loop, and stores already switched keep their copies.
    if (const std::int32_t rc = store->TakeCopy(folder); rc < 0) return rc;
  }
  return 0;
}

const char* CImportedFileStores::Failure() const noexcept {
  for (const auto& store : m_Stores)
    if (!store->Failure().empty()) return store->Failure().c_str();
  return nullptr;
}

void CImportedFileStores::Forget(CImportedFileStore* store) noexcept {
  for (auto it = m_Open.begin(); it != m_Open.end(); ++it) {
    if (*it != store) continue;
    m_Open.erase(it);
    return;
  }
}

void CImportedFileStores::Opened(CImportedFileStore* store) {
  // Removes an entry left from an earlier opening, so a store is listed once and cannot be chosen
  // for closing right after it opened.
  Forget(store);
  // The order is that of opening, not of last use: with eight files listed, a ninth closes the one
  // at the front.
  while (m_Open.size() >= kMaxOpenFiles) {
    m_Open.front()->CloseFile();
    m_Open.erase(m_Open.begin());
  }
  // Nothing is lost when the list cannot grow: the file just stays open.
  try {
    m_Open.push_back(store);
  } catch (const std::bad_alloc&) {
  }
}

void CImportedFileStores::CloseFiles() noexcept {
  // Goes through m_Stores rather than the list, so files that could not be listed are closed too.
  m_Open.clear();
  for (const auto& store : m_Stores) store->CloseFile();
}

} // namespace Tarvoni
