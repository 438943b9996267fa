#pragma once

// Stand-in for the foundation's byte stream until it lands on main: a
// read-only source over a file or a memory buffer (owned copy or borrowed).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Tarvoni {

class CReaderSource {
 public:
  CReaderSource() = default;
  ~CReaderSource() { Close(); }
  CReaderSource(const CReaderSource&) = delete;
  CReaderSource& operator=(const CReaderSource&) = delete;

  bool OpenFile(const char* path);
  // Reads the caller's memory without owning it.
  void AttachBuffer(const std::uint8_t* data, std::uint64_t size);
  // Takes a private copy of the caller's memory.
  void CopyBuffer(const std::uint8_t* data, std::uint64_t size);
  void Close();

  // Copies up to n bytes from the position; returns the count, -1 on error.
  std::int64_t Read(std::uint8_t* dst, std::uint64_t n);
  void Seek(std::uint64_t offset);
  std::uint64_t GetLength() const;
  bool IsOpen() const { return m_File != nullptr || m_Data != nullptr; }
  bool IsMemory() const { return m_File == nullptr; }
  bool OwnsBuffer() const { return !m_Copy.empty(); }
  const std::uint8_t* Buffer() const { return m_Data; }
  std::uint64_t BufferSize() const { return m_Size; }

 private:
  std::FILE* m_File = nullptr;
  std::uint64_t m_FileSize = 0;
  std::vector<std::uint8_t> m_Copy;
  const std::uint8_t* m_Data = nullptr;
  std::uint64_t m_Size = 0;
  std::uint64_t m_Pos = 0;
};

} // namespace Tarvoni
