#pragma once

// The finished bytes of a stream that may leave memory: they then lie in a
// byte store (the document's spill file, or the input file they were
// copied from unchanged) and are read from there when they are written or
// wanted again.

#include <cstdint>
#include <vector>

namespace DOCDRV {
class CByteStore;
class CSpillFile;
}

namespace Tarvoni {

class CMovableData {
 public:
  // The bytes, brought back into memory for good when they were out of it.
  // When they cannot be read the bytes are empty and LoadError() tells why.
  const std::vector<std::uint8_t>& Bytes() const;
  std::vector<std::uint8_t>& Bytes();
  // Brings bytes out of memory back; 0 or a negative engine error code.
  std::int32_t Load() const;
  // The first failure to read the bytes back, or 0.
  std::int32_t LoadError() const noexcept { return m_LoadError; }
  // The size of the bytes wherever they are.
  std::uint32_t Size() const noexcept { return m_Store ? m_StoreSize : static_cast<std::uint32_t>(m_Bytes.size()); }
  bool IsMovedOut() const noexcept { return m_Store != nullptr; }
  // Frees the bytes in memory: the same bytes lie at the offset of the store
  // (which outlives this object).
  void PlaceIn(DOCDRV::CByteStore& store, std::int64_t offset) noexcept;
  // Writes the bytes to the spill file and frees them; false (bytes kept)
  // when the file cannot take them.
  bool MoveToSpill(DOCDRV::CSpillFile& file);
  // The bytes for a write: those in memory, or a copy read from the store
  // into `scratch` (the bytes stay out of memory). Throws the engine's code
  // when they cannot be read; bytes that could not be read back before are
  // never written as something else.
  const std::vector<std::uint8_t>& ForWrite(std::vector<std::uint8_t>& scratch) const;
  // Takes new bytes; whatever lay out of memory is forgotten.
  void Assign(std::vector<std::uint8_t>&& bytes) noexcept;

 private:
  std::int32_t ReadStored(std::vector<std::uint8_t>& out) const;

  mutable std::vector<std::uint8_t> m_Bytes;
  // Where the bytes lie while out of memory (not owned), or null.
  mutable DOCDRV::CByteStore* m_Store = nullptr;
  std::int64_t m_StoreOffset = 0;
  std::uint32_t m_StoreSize = 0;
  mutable std::int32_t m_LoadError = 0;
};

} // namespace Tarvoni
