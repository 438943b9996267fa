#include "foundation/drv_spill_file.h"

#include "foundation/drv_stream_errors.h"

namespace DOCDRV {

bool CSpillFile::ShouldSpill(std::uint32_t size) noexcept {
  if (m_Failed) return false;
  m_Offered += size;
  return m_Offered > m_Budget;
}

std::int64_t CSpillFile::Put(const std::uint8_t* data, std::uint32_t size) {
  if (m_Failed) return ERR_CREATE_TEMP_FILE;
  if (!m_File.GetFile()) {
    const std::int32_t made = m_File.CreateFile(m_Folder.empty() ? nullptr : m_Folder.c_str());
    if (made < 0) {
      // Without a file the data stays where it is: slower to lose memory than data.
      m_Failed = true;
      return made;
    }
  }
  // Reads move the file position: every write goes to the end it knows.
  if (!m_File.FileSeek(m_End) || m_File.FileWrite(data, size) != size) {
    // A short write leaves bytes past the known end; later blocks overwrite them.
    m_Failed = true;
    return ERR_WRITE_OUTPUT;
  }
  const std::int64_t at = m_End;
  m_End += size;
  return at;
}

std::int32_t CSpillFile::Get(std::int64_t offset, std::uint8_t* out, std::uint32_t size) {
  if (size == 0) return 0;
  if (offset < 0 || offset + static_cast<std::int64_t>(size) > m_End || !m_File.GetFile()) return ERR_READ_FILE;
  if (!m_File.FileSeek(offset) || m_File.FileRead(out, size) != size) return ERR_READ_FILE;
  return 0;
}

} // namespace DOCDRV
