#pragma once

// The buffer into which the content interpreter decodes the string
// operands of text operators. Text records point into it; a string read
// with ReadString is appended at the current position and the buffer is
// always followed by a zero byte.

#include <cstdint>

#include "foundation/drv_stream.h"

namespace Tarvoni {

class CPDFStrStream : public DOCDRV::CStream {
 public:
  explicit CPDFStrStream(std::uint32_t growBy) noexcept : DOCDRV::CStream(growBy) {}

  // Decodes one literal "(...)" or hexadecimal "<...>" string token that
  // starts at p (content ends at e) and appends its bytes. consumed is the
  // offset of the token's closing delimiter (or of the byte that ended it,
  // or e - p); the caller continues at p + consumed + 1. Returns the number
  // of bytes appended or E_OUT_OF_MEMORY (the buffer is then empty).
  std::int32_t ReadString(const std::uint8_t* p, const std::uint8_t* e, std::uint32_t& consumed);

  // Position and size become the offset (the base class's seek only moves
  // the position).
  void Truncate(std::uint32_t offset) override;
  // A seek is a truncation here: what follows the offset is no string.
  std::int64_t Seek(std::int64_t offset) override;

  const std::uint8_t* Data() const noexcept { return GetBuffer(0); }

 private:
  // Makes room for one more byte plus the terminating zero.
  bool Room(std::uint32_t at);
};

} // namespace Tarvoni
