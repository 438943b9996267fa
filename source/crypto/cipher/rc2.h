#pragma once
// RC2 (RFC 2268) with CBC mode. The effective key bits are eight times the
// key length, which is what PKCS #12 and openssl's rc2-40-cbc and rc2-cbc use.

#include <cstddef>
#include <cstdint>

#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

struct Rc2Context : CryptoKey {
  Rc2Context() : CryptoKey(kKeyRc2) {}
  Rc2Context(const Rc2Context&) = default;
  ~Rc2Context() override;
  std::uint16_t k[64] = {};
  std::uint8_t chain[8] = {}, initialChain[8] = {};
};

// Key of 1 to 128 bytes (longer keys use their first 128); 0 or -1.
int Rc2SetKey(Rc2Context& context, std::size_t length, const std::uint8_t* key);
void Rc2SetIV(Rc2Context& context, const std::uint8_t iv[8]);
void Rc2EncryptBlock(const Rc2Context& context, const std::uint8_t in[8], std::uint8_t out[8]);
void Rc2DecryptBlock(const Rc2Context& context, const std::uint8_t in[8], std::uint8_t out[8]);
// Length a positive multiple of 8; in and out may be the same.
int Rc2CbcEncrypt(Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
int Rc2CbcDecrypt(Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);

}  // namespace DOCDRV
