#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// Where encoders write their files. A sink may accept fewer bytes than
// offered (a full disk, a memory limit); encoders treat that as failure.
class IByteSink {
 public:
  virtual ~IByteSink() = default;
  // Writes count bytes; returns the number accepted.
  virtual std::uint32_t Write(const void* data, std::uint32_t count) = 0;
  // Makes room for count more bytes; returns 0 or a negative engine error code.
  virtual std::int32_t Reserve(std::uint64_t count) = 0;
};

// A growable block of bytes in memory (malloc'ed). Serves as the output of
// encoders and as the holder of an embedded ICC profile.
class CMemorySink : public IByteSink {
 public:
  CMemorySink() = default;
  ~CMemorySink() override;
  CMemorySink(const CMemorySink&) = delete;
  CMemorySink& operator=(const CMemorySink&) = delete;

  std::uint32_t Write(const void* data, std::uint32_t count) override;
  std::int32_t Reserve(std::uint64_t count) override;

  const std::uint8_t* GetBuffer() const noexcept { return m_Data; }
  std::uint32_t GetSize() const noexcept { return m_Size; }
  // Hands the block over to the caller (who frees it with free).
  std::uint8_t* Detach(std::uint32_t& size) noexcept;
  void Clear() noexcept;
  // An upper bound for the size; writes beyond it are refused (0 = none).
  void SetLimit(std::uint32_t limit) noexcept { m_Limit = limit; }

 private:
  bool Grow(std::uint64_t needed);

  std::uint8_t* m_Data = nullptr;
  std::uint32_t m_Size = 0;
  std::uint32_t m_Capacity = 0;
  std::uint32_t m_Limit = 0;
};

} // namespace DOCDRV
