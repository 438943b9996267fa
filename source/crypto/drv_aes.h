#pragma once

#include <cstdint>

namespace DOCDRV {

// AES (FIPS 197) for 128-bit and 256-bit keys, with the modes PDF files use:
// ECB for single blocks, and CBC with the IV stored in front of the
// ciphertext and PKCS #5 padding. Works in place and allocates nothing.
class CAES {
 public:
  // bits 128 uses 16 key bytes and 10 rounds; any other value 32 bytes and 14.
  void SetEncryptKey(int bits, const std::uint8_t* key) noexcept;
  void SetDecryptKey(int bits, const std::uint8_t* key) noexcept;
  // One block; in and out may be the same.
  void EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept;
  void DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept;
  // Every 16-byte block of data in place; length a multiple of 16.
  void EncryptECB(std::uint8_t* data, std::uint32_t length) noexcept;
  // CBC encryption in place starting from iv (length a multiple of 16). The
  // iv is then stepped so that the next string or stream gets another one.
  void EncryptCBC(std::uint8_t iv[16], std::uint8_t* data, std::uint32_t length) noexcept;
  // buffer holds the 16-byte IV and then length bytes of ciphertext (a
  // multiple of 16); the plain bytes end up at buffer[0 .. length).
  void DecryptCBC(std::uint8_t* buffer, std::uint32_t length) noexcept;
  // buffer holds the IV and the ciphertext, total bytes in all (a multiple of
  // 16). Returns the plain length after the padding is removed (0 when
  // nothing is left) and writes a zero after the plain bytes.
  std::uint32_t DecryptCBCUnpad(std::uint8_t* buffer, std::uint32_t total) noexcept;
  int Rounds() const noexcept { return m_Rounds; }

 private:
  std::uint32_t m_Keys[60] = {};  // 15 round keys of 4 big-endian words
  int m_Rounds = 0;
  std::uint8_t m_CBC[16] = {};
};

// RC4: encrypts or decrypts data in place (keyLength 1 to 256).
void RC4Crypt(const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* data,
              std::uint32_t length) noexcept;

} // namespace DOCDRV
