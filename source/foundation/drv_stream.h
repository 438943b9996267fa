#pragma once

#include <cstdint>
#include <cstdio>

namespace DOCDRV {

// The engine's byte stream: data in a growable memory buffer (memory mode)
// or in a C library FILE (file mode), optionally a temporary file of its own
// that is deleted with the stream. The first write error is kept (sticky) so
// that a long run of writes can be checked once at the end. The stream never
// throws; callers turn the returned codes into CDrvException.
class CStream {
 public:
  // Flag values.
  static constexpr std::uint32_t kMemoryMode = 1;
  static constexpr std::uint32_t kBufferNotOwned = 2;
  static constexpr std::uint32_t kFileNotOwned = 4;
  static constexpr std::uint32_t kStillEncoded = 8; // used by CComprStream

  // File mode until a buffer operation sets memory mode.
  CStream() noexcept = default;
  // Memory mode; growBy 0 means 128.
  explicit CStream(std::uint32_t growBy) noexcept;
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  virtual ~CStream();

  virtual std::uint32_t SetGrowBy(std::uint32_t n);
  virtual std::int32_t SetBufferSize(std::uint32_t n);
  virtual std::int32_t Reserve(std::uint32_t n);
  virtual void AdoptBuffer(std::uint8_t** buffer, std::uint32_t size);
  virtual void DetachBuffer(std::uint8_t*& buffer, std::uint32_t& size);
  virtual void AttachBuffer(std::uint8_t* buffer, std::uint32_t size);
  virtual void AttachFile(std::FILE* file);
  virtual std::int64_t ShareData(CStream& other);
  virtual std::uint32_t MoveTo(CStream& target);
  virtual void SetMemoryMode(std::int32_t on);
  virtual void Close();
  virtual void CloseFile();
  virtual void FreeBuffer();
  virtual std::uint32_t GetGrowBy() const { return m_GrowBy; }
  virtual std::uint8_t* GetBuffer(std::uint32_t offset) const;
  virtual std::uint32_t GetPosition() const { return m_Position; }
  virtual std::uint32_t GetSize() const { return m_Size; }
  virtual std::int32_t GetError() const { return m_Error; }
  virtual std::FILE* GetFile() const { return m_File; }
  virtual std::int64_t FileTell() const;
  virtual std::int64_t FileLength() const;
  virtual std::uint8_t LastByte() const;
  virtual std::int64_t Tell() const;
  virtual std::int64_t GetLength() const;
  virtual bool OpenFile(const char* path, const char* mode);
  virtual bool OpenFileW(const std::uint16_t* path, const char* mode);
  virtual std::int32_t CreateFile(const char* directory);
  virtual std::int32_t ReadAlloc(std::uint8_t*& buffer, std::uint32_t n);
  virtual std::int32_t ReadNew(std::uint8_t*& buffer, std::uint32_t n) { return ReadAlloc(buffer, n); }
  virtual std::uint32_t Read(void* destination, std::uint32_t n);
  virtual std::uint32_t FileRead(void* destination, std::uint32_t n);
  virtual std::int32_t LoadFile();
  virtual std::int32_t AppendFrom(CStream& other, std::uint32_t n);
  virtual std::int32_t LoadFileMax(std::uint32_t n);
  virtual void ShrinkToFit();
  virtual void SetPosition(std::uint32_t n);
  virtual void Truncate(std::uint32_t n);
  virtual void SetSize(std::uint32_t n);
  virtual void DetachFile();
  virtual bool FileSeek(std::int64_t offset);
  virtual std::int64_t Seek(std::int64_t offset);
  virtual std::int64_t SeekUnclamped(std::int64_t offset);
  virtual std::int32_t Write(const void* bytes, std::uint32_t n);
  virtual std::int32_t Flush();
  virtual std::int32_t CopyTo(CStream& target);
  virtual std::int32_t CopyToStream(CStream& target) { return CopyTo(target); }
  virtual std::int32_t Append(const void* bytes, std::uint32_t n);
  virtual void WriteNoGrow(const void* bytes, std::uint32_t n);
  virtual std::int32_t WriteFile(const void* bytes, std::uint32_t n);
  virtual std::uint32_t FileWrite(const void* bytes, std::uint32_t n);
  // Formatted output with the engine's formatter (at most 512 bytes per
  // call in file mode and in PrintfMem; memory-mode Printf formats straight
  // into the buffer).
  virtual std::int32_t Printf(const char* format, ...);
  virtual std::int32_t PrintfMem(const char* format, ...);
  virtual std::int32_t PrintfFile(const char* format, ...);

  std::uint32_t GetStreamFlags() const { return m_Flags; }
  std::uint32_t GetCapacity() const { return m_Capacity; }
  const char* GetTempPath() const { return m_TempPath; }
  bool IsMemoryMode() const { return (m_Flags & kMemoryMode) != 0; }

 protected:
  // Grows the capacity by `add` raised to the grow step; on failure stores
  // the sticky out-of-memory error.
  std::int32_t GrowBy(std::uint64_t add);
  std::int32_t AppendBytes(const void* bytes, std::uint32_t n);
  std::int32_t LoadFileUpTo(std::uint64_t maxBytes);
  std::int32_t WriteFileChecked(const void* bytes, std::uint32_t n);

  std::uint32_t m_GrowBy = 128;
  std::uint8_t* m_Buffer = nullptr;
  std::FILE* m_File = nullptr;
  std::uint32_t m_Flags = 0;
  std::int32_t m_Error = 0;
  std::uint32_t m_Position = 0;
  std::uint32_t m_Capacity = 0;
  std::uint32_t m_Size = 0;
  char* m_TempPath = nullptr;
};

} // namespace DOCDRV
