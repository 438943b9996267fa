/*
 * Keeps a byte buffer either in memory or as a position in a byte store, with m_Store telling
 * which. PlaceIn and MoveToSpill send the bytes out; Load and Bytes bring them back for good,
 * while ForWrite only borrows a copy. The first read failure stays in m_LoadError until Assign
 * supplies new bytes.
 */
#include "tarvoni/document/movable_data.h"

#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_spill_file.h"

namespace Tarvoni {

std::int32_t CMovableData::ReadStored(std::vector<std::uint8_t>& out) const {
  try {
    out.resize(m_StoreSize);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return m_StoreSize ? m_Store->Get(m_StoreOffset, out.data(), m_StoreSize) : 0;
}

std::int32_t CMovableData::Load() const {
  if (m_LoadError < 0) return m_LoadError;
  if (!m_Store) return 0;
  std::vector<std::uint8_t> bytes;
  const std::int32_t rc = ReadStored(bytes);
  if (rc < 0) return m_LoadError = rc;
  // Reached only after a successful read: a failed one leaves m_Bytes empty and m_Store set.
  m_Bytes.swap(bytes);
  m_Store = nullptr;
  return 0;
}

const std::vector<std::uint8_t>& CMovableData::Bytes() const {
  Load();
  return m_Bytes;
}

std::vector<std::uint8_t>& CMovableData::Bytes() {
  Load();
  return m_Bytes;
}

void CMovableData::PlaceIn(DOCDRV::CByteStore& store, std::int64_t offset) noexcept {
  // The size is taken before the buffer goes, as Size() answers from m_StoreSize once m_Store is
  // set.
  m_StoreSize = static_cast<std::uint32_t>(m_Bytes.size());
  // Swapping with a temporary releases the capacity, which clear() could keep.
  std::vector<std::uint8_t>().swap(m_Bytes);
  m_Store = &store;
  m_StoreOffset = offset;
}

bool CMovableData::MoveToSpill(DOCDRV::CSpillFile& file) {
  if (m_Store || m_Bytes.empty()) return false;
  const std::int64_t at = file.Put(m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()));
  if (at < 0) return false;
  PlaceIn(file, at);
  return true;
}

const std::vector<std::uint8_t>& CMovableData::ForWrite(std::vector<std::uint8_t>& scratch) const {
  if (m_LoadError < 0) throw DOCDRV::CDrvException(m_LoadError);
  if (!m_Store) return m_Bytes;
  if (const std::int32_t rc = ReadStored(scratch); rc < 0) {
    m_LoadError = rc;
    throw DOCDRV::CDrvException(rc);
  }
  return scratch;
}

void CMovableData::Assign(std::vector<std::uint8_t>&& bytes) noexcept {
  m_Bytes = std::move(bytes);
  m_Store = nullptr;
  m_StoreSize = 0;
  m_StoreOffset = 0;
  m_LoadError = 0;
}

} // namespace Tarvoni
