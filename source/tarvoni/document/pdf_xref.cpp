#include "tarvoni/document/pdf_xref.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

CPDFXRef::CPDFXRef() : DOCDRV::CStreamObj(4096) {}

CPDFXRef::~CPDFXRef() { std::free(m_Entries); }

void CPDFXRef::Grow(std::uint32_t n, std::uint32_t step) {
  if (step == 0) step = 1;
  const std::uint64_t wanted = (static_cast<std::uint64_t>(n) + step - 1) / step * step;
  if (wanted > 0x10000000u) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  const auto target = static_cast<std::uint32_t>(wanted);
  if (target > m_Capacity) {
    void* grown = std::realloc(m_Entries, sizeof(std::uint64_t) * target);
    if (!grown) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    m_Entries = static_cast<std::uint64_t*>(grown);
    std::memset(m_Entries + m_Capacity, 0, sizeof(std::uint64_t) * (target - m_Capacity));
    m_Capacity = target;
  }
  if (target > m_Count) m_Count = target;
}

void CPDFXRef::SetOffset(std::int32_t number, std::uint64_t offset) {
  if (number < 0 || static_cast<std::uint32_t>(number) >= m_Count)
    throw DOCDRV::CDrvException(kErrTooFewXRefEntries);
  m_Entries[number] = offset;
}

std::uint32_t CPDFXRef::OffsetWidth(std::uint64_t largest) noexcept {
  std::uint32_t width = 1;
  while (width < 8 && (largest >> (8 * width)) != 0) ++width;
  return width;
}

namespace {
// Writes the offset as ten decimal digits, zero-padded, into the first ten
// bytes of a 20-byte entry; all ten digits are written for every entry.
void WriteOffsetDigits(char* entry, std::uint64_t offset) {
  for (int i = 9; i >= 0; --i) {
    entry[i] = static_cast<char>('0' + offset % 10);
    offset /= 10;
  }
}
} // namespace

void CPDFXRef::WriteTable(DOCDRV::CStream& out, std::uint32_t size, bool memoryOutput) const {
  if (size > m_Count) throw DOCDRV::CDrvException(kErrTooFewXRefEntries);
  if (memoryOutput) {
    const std::uint64_t room = static_cast<std::uint64_t>(size) * 20 + 256;
    if (room > 0x7FFFFFFFu || out.Reserve(static_cast<std::uint32_t>(room)) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  PutF(out, "xref\r0 %d\r", static_cast<std::int32_t>(size));
  Put(out, "0000000000 65535 f\r\n");
  // Entries go out in blocks of 3276 (65520 bytes).
  constexpr std::uint32_t kEntriesPerBlock = 3276;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kEntriesPerBlock * 20]);
  if (!block) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  char* buffer = block.get();
  std::uint32_t used = 0;
  for (std::uint32_t i = 1; i < size; ++i) {
    char* entry = buffer + used * 20;
    const std::uint64_t offset = m_Entries[i];
    if (offset == 0 || offset > 9999999999ull) {
      // A number that was given but never written (an object without a
      // writer of its own) is free: references to it read as null instead
      // of pointing at the file header.
      std::memcpy(entry, "0000000000 00001 f\r\n", 20);
    } else {
      WriteOffsetDigits(entry, offset);
      std::memcpy(entry + 10, " 00000 n\r\n", 10);
    }
    if (++used == kEntriesPerBlock) {
      PutBytes(out, buffer, used * 20);
      used = 0;
    }
  }
  if (used) PutBytes(out, buffer, used * 20);
}

void CPDFXRef::WriteStream(DOCDRV::CStream& out, std::uint32_t size, const char* docID) {
  if (size == 0 || size > m_Count) throw DOCDRV::CDrvException(kErrTooFewXRefEntries);
  const std::uint32_t width = OffsetWidth(m_Entries[size - 1]);
  PutF(out, "/ID[<%s><%s>]/W[1 %d 0]", docID, docID, static_cast<std::int32_t>(width));

  // The entry table, built in this object's own buffer and compressed there.
  FreeBuffer();
  const std::uint64_t bytes = static_cast<std::uint64_t>(size) * (1 + width);
  if (bytes > 0x7FFFFFFFu) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  SetGrowBy(static_cast<std::uint32_t>(bytes) + 16);
  unsigned char entry[9] = {};
  if (Append(entry, 1 + width) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  for (std::uint32_t i = 1; i < size; ++i) {
    std::uint64_t offset = m_Entries[i];
    // Numbers without a written object are free entries (type 0).
    entry[0] = offset == 0 ? 0 : 1;
    for (std::uint32_t b = width; b >= 1; --b) {
      entry[b] = static_cast<unsigned char>(offset & 0xFF);
      offset >>= 8;
    }
    if (Append(entry, 1 + width) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  const std::int32_t compressed = Compress(1, false);
  if (compressed < 0) throw DOCDRV::CDrvException(compressed);
  const std::uint32_t length = GetSize();
  PutF(out, "/Filter/FlateDecode/Length %d>>", static_cast<std::int32_t>(length));
  Put(out, "stream\r\n");
  PutBytes(out, GetBuffer(0), length);
  Put(out, "\nendstream\r\nendobj\r");
  FreeBuffer();
}

} // namespace Tarvoni
