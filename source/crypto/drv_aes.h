#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/evp_context.h"

namespace DOCDRV {

// AES (FIPS 197) with the modes PDF files use: ECB for single blocks, and
// CBC with the IV stored in front of the ciphertext and PKCS #5 padding.
// Works in place.
class CAES {
 public:
  CAES() noexcept = default;
  CAES(const CAES&) = default;
  CAES& operator=(const CAES&) = default;
  ~CAES();

  // bits 128 uses 16 key bytes and 10 rounds, 192 24 bytes and 12 rounds,
  // any other value 32 bytes and 14 rounds. 192 is real AES-192: PBES2 and
  // enveloped messages name aes-192-cbc, and running a 24-byte key as
  // AES-256 would read 8 bytes past it and give what no other reader
  // decrypts.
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
  void SetKey(int bits, const std::uint8_t* key, bool encrypt) noexcept;
  // The ECB context keyed for one direction.
  const CipherContext& Block(bool encrypt) const noexcept;
  // The CBC context keyed for the key's direction, its chain starting at iv.
  CipherContext& Chain(const std::uint8_t iv[16]) noexcept;

  std::uint8_t m_Key[32] = {};
  std::size_t m_KeyLength = 0;
  int m_Rounds = 0;
  bool m_Encrypt = true;
  // Key schedules are made when first used and kept until the key changes.
  mutable CipherContext m_Block;
  mutable bool m_BlockReady = false;
  mutable bool m_BlockEncrypt = true;
  CipherContext m_Chain;
  bool m_ChainReady = false;
};

// RC4: encrypts or decrypts data in place (keyLength 1 to 256).
void RC4Crypt(const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* data,
              std::uint32_t length) noexcept;

} // namespace DOCDRV
