#pragma once

#include <cstdint>

#include "foundation/drv_stream.h"
#include "foundation/drv_compr_stream.h"

namespace Tarvoni {

// The cross-reference table of the file being written: the byte offset of
// every object header, indexed by object number. It is a stream object so
// that it can be written as a cross-reference stream; it takes an object
// number of its own only then.
class CPDFXRef : public DOCDRV::CStreamObj {
 public:
  CPDFXRef();
  ~CPDFXRef() override;
  CPDFXRef(const CPDFXRef&) = delete;
  CPDFXRef& operator=(const CPDFXRef&) = delete;

  // Makes the table hold at least n entries, n raised to the next multiple
  // of step; new entries are zero. Throws out of memory and leaves the table
  // as it was.
  void Grow(std::uint32_t n, std::uint32_t step);

  std::uint32_t Count() const noexcept { return m_Count; }
  std::uint32_t Capacity() const noexcept { return m_Capacity; }
  // Records the offset of an object header. A number outside the table is
  // refused with "PDF file contains less objects than expected!".
  void SetOffset(std::int32_t number, std::uint64_t offset);
  std::uint64_t Offset(std::uint32_t number) const noexcept {
    return number < m_Count ? m_Entries[number] : 0;
  }

  // The classic table for objects 0 .. size-1 ("xref" up to the last entry).
  void WriteTable(DOCDRV::CStream& out, std::uint32_t size, bool memoryOutput) const;
  // The keys and data of the cross-reference stream after its /Root, /Info
  // and /Encrypt keys, up to "endobj".
  void WriteStream(DOCDRV::CStream& out, std::uint32_t size, const char* docID);

  // Bytes per offset of a cross-reference stream whose largest offset is
  // the given one: 1 below 256, 2 below 65536, 3 below 2^24, 4 below 2^32,
  // and more for files beyond 4 GB.
  static std::uint32_t OffsetWidth(std::uint64_t largest) noexcept;

 private:
  std::uint64_t* m_Entries = nullptr;
  std::uint32_t m_Capacity = 0;
  std::uint32_t m_Count = 0;
};

} // namespace Tarvoni
