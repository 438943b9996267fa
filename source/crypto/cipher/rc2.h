#pragma once
// RC2 (RFC 2268) in CBC and ECB mode, over bytes and over buffers counted
// in 16-bit words (blocks of four words R0..R3 in host order). The effective key bits are eight times the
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
// Each 8-byte block alone; length a positive multiple of 8 (else "bad
// parameter"); in and out may be the same. 0 or -1.
int Rc2EcbEncrypt(const Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
int Rc2EcbDecrypt(const Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);

// The word forms. CBC takes a positive multiple of 4 words and carries the
// chaining block on like the byte forms. ECB takes any positive count: the
// last one to three words are padded with zero words to a block, so out
// receives count rounded up to a multiple of 4 words. 0 or -1.
int Rc2CbcEncryptWords(Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out);
int Rc2CbcDecryptWords(Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out);
int Rc2EcbEncryptWords(const Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out);
int Rc2EcbDecryptWords(const Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out);

}  // namespace DOCDRV
