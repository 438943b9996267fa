#pragma once
// DES and triple DES (FIPS 46-3) with ECB, CBC and CFB modes (FIPS 81).
// Keys come only from callers: DES takes exactly 8 key bytes, triple DES 16
// (K3 = K1) or 24; the parity bits are ignored.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

// A 64-bit block as (high word = bytes 0-3, low word = bytes 4-7), big-endian.
struct DesBlock {
  std::uint32_t low = 0, high = 0;
};

struct DesSchedule {
  std::uint64_t round[16] = {};  // 48-bit round keys
};

struct DesContext : CryptoKey {
  DesContext() : CryptoKey(kKeyDes) {}
  DesContext(const DesContext&) = default;
  ~DesContext() override;
  std::int32_t keyLength = 0;
  DesSchedule schedule;
  DesBlock chain, initialChain;
};

struct Des3Context : CryptoKey {
  Des3Context() : CryptoKey(kKeyDes3) {}
  Des3Context(const Des3Context&) = default;
  ~Des3Context() override;
  DesSchedule k1, k2, k3;
  DesBlock chain, initialChain;
};

// DesSetKey uses the first 8 key bytes, padding a shorter key with zero
// bytes, and records the bytes used in keyLength; 0, or -1 ("bad
// parameter", module 16) for a null key. Des3SetKey takes 8 to 24 bytes: K1
// from the first 8, K2 from the next ones and K3 from those after 16, each
// padded likewise; without bytes after 16, K3 is K1. -1 ("bad parameter")
// for another length.
int DesSetKey(DesContext& context, std::size_t length, const std::uint8_t* key);
int Des3SetKey(Des3Context& context, std::size_t length, const std::uint8_t* key);
// Takes the round keys of three DES keys as K1, K2 and K3 (a null k3 makes
// K3 = K1); -1 with "null pointer" (module 16) for a null k1 or k2, the
// context untouched. Des3ContextFromDes makes a new key of them (null on
// failure).
int Des3SetSchedules(Des3Context& context, const DesContext* k1, const DesContext* k2,
                     const DesContext* k3);
std::unique_ptr<Des3Context> Des3ContextFromDes(const DesContext* k1, const DesContext* k2,
                                                const DesContext* k3);
void DesSetIV(DesContext& context, const std::uint8_t iv[8]);
void Des3SetIV(Des3Context& context, const std::uint8_t iv[8]);

DesBlock DesPack(const std::uint8_t* bytes);
void DesUnpack(DesBlock block, std::uint8_t* bytes);
// Each whole 8-byte block of length bytes as a block value, and count
// values back as 8 bytes each.
void DesPackBlocks(std::size_t length, const std::uint8_t* bytes, DesBlock* values);
void DesUnpackBlocks(std::size_t count, const DesBlock* values, std::uint8_t* bytes);
DesBlock DesEncryptBlock(DesBlock block, const DesSchedule& schedule);
DesBlock DesDecryptBlock(DesBlock block, const DesSchedule& schedule);

// Byte forms: length a positive multiple of 8; in and out may be the same.
// CBC continues from the context's chaining value and leaves the last
// ciphertext block in it.
int DesEcbEncrypt(const DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
int DesEcbDecrypt(const DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
int DesCbcEncrypt(DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
int DesCbcDecrypt(DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out);
// The same over block values, exactly count of them; in and out may be the
// same. CBC carries the chaining value on as the byte forms do.
void DesEcbEncryptBlocks(const DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void DesEcbDecryptBlocks(const DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void DesCbcEncryptBlocks(DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void DesCbcDecryptBlocks(DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
// CFB with s-bit feedback (1..64) over block values: each value carries
// 64 / s segments from its top end; the chaining value is not changed.
int DesCfbEncrypt(const DesContext& context, int s, std::size_t count, const DesBlock* in,
                  DesBlock* out);
int DesCfbDecrypt(const DesContext& context, int s, std::size_t count, const DesBlock* in,
                  DesBlock* out);

// Triple DES: E = E_K3(D_K2(E_K1(x))).
DesBlock Des3EncryptBlock(DesBlock block, const Des3Context& context);
DesBlock Des3DecryptBlock(DesBlock block, const Des3Context& context);
int Des3CbcEncrypt(Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out);
int Des3CbcDecrypt(Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out);
// ECB accepts an empty input (nothing is done); CBC needs at least one block.
int Des3EcbEncrypt(const Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out);
int Des3EcbDecrypt(const Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out);
// The same over word pairs, exactly count blocks of them (each pair the
// block's right half, then its left half, so an array of pairs holds the
// blocks in the order of a byte buffer); CBC leaves the last ciphertext
// block in the chaining value as the byte forms do.
void Des3EcbEncryptWords(const Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void Des3EcbDecryptWords(const Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void Des3CbcEncryptWords(Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);
void Des3CbcDecryptWords(Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out);

}  // namespace DOCDRV
