#pragma once

// Decryption of the stored bytes of streams in an encrypted input file.
// The security handler of the file implements it; the stream layer reads
// encrypted sources through it without knowing the handler.

#include <cstdint>

namespace DOCDRV {

class IStreamDecrypter {
 public:
  // Decrypts the stored bytes of stream objNum/generation in place; length
  // receives the (possibly shorter) decrypted length. 0 or an engine error
  // code.
  virtual std::int32_t DecryptStreamData(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                                         std::int32_t generation) const = 0;

  virtual ~IStreamDecrypter() = default;

 protected:
  IStreamDecrypter() = default;
  IStreamDecrypter(const IStreamDecrypter&) = default;
  IStreamDecrypter& operator=(const IStreamDecrypter&) = default;
};

} // namespace DOCDRV
