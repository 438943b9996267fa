#pragma once

#include <cstddef>
#include <cstdint>

#include <tiffio.h>

namespace DOCDRV {

class CByteSource;

// A TIFF file being read: a bounded block of bytes starting at the TIFF
// header. libtiff reads it through the client procedures below and may map
// it directly, so a damaged file cannot make the library read beyond it.
struct TTIFFReadFile {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Pos = 0;
};

// A TIFF file being written: a growable, seekable block in memory. libtiff
// seeks back to patch directory offsets, so the file is built here and
// handed to the encoder's output in one piece when it is complete.
class CTIFFMemFile {
 public:
  CTIFFMemFile() = default;
  ~CTIFFMemFile();
  CTIFFMemFile(const CTIFFMemFile&) = delete;
  CTIFFMemFile& operator=(const CTIFFMemFile&) = delete;

  std::size_t Write(const void* data, std::size_t count);
  std::size_t Read(void* data, std::size_t count);
  // Returns the new position, or -1 when the target is out of range.
  std::int64_t Seek(std::int64_t offset, int whence);
  const std::uint8_t* GetBuffer() const noexcept { return m_Data; }
  std::size_t GetSize() const noexcept { return m_Size; }
  void Clear() noexcept;
  // While read-only, writes are refused and the bytes stay as they are.
  void SetReadOnly(bool readOnly) noexcept { m_ReadOnly = readOnly; }

 private:
  std::uint8_t* m_Data = nullptr;
  std::size_t m_Size = 0;
  std::size_t m_Capacity = 0;
  std::size_t m_Pos = 0;
  bool m_ReadOnly = false;
};

// The largest single block libtiff may allocate for one file.
constexpr tmsize_t kTIFFMaxSingleAlloc = tmsize_t(1) << 30;

// Opens the bytes from the source's current position to its end for
// reading; libtiff's messages are swallowed. Null when libtiff refuses the
// file. The source must outlive the handle.
TIFF* OpenTIFFForReading(TTIFFReadFile& file, const char* name);
// Opens a memory file for writing ("w"), or for adding images after the
// ones it holds ("a"); messages are swallowed.
TIFF* OpenTIFFForWriting(CTIFFMemFile& file, const char* name, bool append = false);

// True when libtiff accepts the bytes from the source's current position
// on as a TIFF file. The position is left unchanged.
bool IsTIFFStream(const CByteSource& source);

} // namespace DOCDRV
