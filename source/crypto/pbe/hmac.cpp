/*
 * Turns a password and a salt into key bytes, and computes the keyed digest that one of the three
 * derivations rests on. Pbkdf2 runs HmacDigest for its rounds, while Pbkdf1 and P12Derive hash
 * their joined input directly. The functions share no state: what they need comes in as arguments
 * and the result leaves through out. Where a digest is written to a fixed array, its id is checked
 * first, because the array sizes and the casts of the length lookups hold for accepted ids alone.
 */
#include "crypto/pbe/hmac.h"

#include <algorithm>
#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/drv_md2.h"
#include "crypto/evp_context.h"
#include "crypto/error/crypto_error.h"
#include "crypto/sign/digest_algorithms.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocHmac = 0x11;
// The largest value DigestBlockSize returns. HmacDigest sizes its key pad with it, so a digest
// with a larger block needs this raised first.
constexpr std::size_t kMaxBlock = 128;
constexpr std::size_t kMaxDigest = 64;

bool IsShaDigest(std::int32_t digest) {
  return digest == kOidSha1 || digest == kOidSha256 || digest == kOidSha384 ||
         digest == kOidSha512;
}

int Unsupported() {
  CryptoSetError(kErrUnsupportedAlgorithm, kModTool, kLocHmac, 0);
  return -1;
}

// PBKDF1's digest: MD2 for the PKCS #5 schemes that name it (only here:
// signatures and MACs still refuse MD2), otherwise the digest of the id.
int Pbkdf1Digest(std::int32_t digest, const std::uint8_t* data, std::size_t length, Bytes* out) {
  if (digest != kOidMd2) return DigestBuffer(digest, data, length, out);
  out->assign(CMD2::kDigestSize, 0);
  CMD2 md2;
  md2.Update(data, length);
  md2.Final(out->data());
  return 0;
}

}  // namespace

// MD5 is listed because HmacDigest accepts it. Callers here check the id before casting the result
// to size_t, since -1 would become a huge size.
int DigestBlockSize(std::int32_t digest) {
  switch (digest) {
    case kOidSha1:
    case kOidSha256:
    case kOidMd5:
      return 64;
    case kOidSha384:
    case kOidSha512:
      return 128;
    default:
      return -1;
  }
}

std::int32_t HmacDigestAlgorithm(std::int32_t prf) {
  switch (prf) {
    case kOidHmacWithSha1:
      return kOidSha1;
    case kOidHmacWithSha256:
      return kOidSha256;
    case kOidHmacWithSha384:
      return kOidSha384;
    case kOidHmacWithSha512:
      return kOidSha512;
    default:
      // A plain digest id passes if it is one of the SHA ids. MD5 gives -1 although HmacDigest
      // takes it, so it cannot serve as the function of PBKDF2.
      return IsShaDigest(prf) ? prf : -1;
  }
}

int HmacDigest(std::int32_t digest, const std::uint8_t* key, std::size_t keyLength,
               const std::uint8_t* data, std::size_t length, std::uint8_t* out) {
  if (!IsShaDigest(digest) && digest != kOidMd5) return Unsupported();
  const std::size_t block = static_cast<std::size_t>(DigestBlockSize(digest));
  const std::size_t size = static_cast<std::size_t>(DigestLength(digest));
  std::uint8_t pad[kMaxBlock] = {};
  // A key longer than the block is replaced by its digest, a key of exactly the block size is used
  // as it is. With SHA-1 a 65-byte key becomes 20 digest bytes and 44 zeros.
  if (keyLength > block) {
    DigestContext h(DigestKindOf(digest));
    h.Update(key, keyLength);
    h.Final(pad);
  } else if (keyLength) {
    std::memcpy(pad, key, keyLength);
  }
  std::uint8_t inner[kMaxDigest];
  for (std::size_t i = 0; i < block; ++i) pad[i] ^= 0x36;
  {
    DigestContext h(DigestKindOf(digest));
    h.Update(pad, block);
    h.Update(data, length);
    h.Final(inner);
  }
  // The pad still holds key ^ 0x36. XOR with 0x36 ^ 0x5c cancels the first mask and leaves key ^
  // 0x5c, so no second copy of the key is needed.
  for (std::size_t i = 0; i < block; ++i) pad[i] ^= 0x36 ^ 0x5c;
  DigestContext h(DigestKindOf(digest));
  h.Update(pad, block);
  h.Update(inner, size);
  // The output is written after data has been read in full, so out may be the same buffer as data.
  // Pbkdf2 relies on this.
  h.Final(out);
  WipeMemory(pad, sizeof(pad));
  WipeMemory(inner, sizeof(inner));
  return 0;
}

// Lengths come before their pointers and the data before the key, the reverse of HmacDigest.
// Swapped arguments of this kind still compile.
int HmacSha1(std::size_t length, const std::uint8_t* data, std::size_t keyLength,
             const std::uint8_t* key, std::uint8_t out[20]) {
  return HmacDigest(kOidSha1, key, keyLength, data, length, out);
}

int Pbkdf1(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
           const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
           SecretBytes* out) {
  SecretBytes input;
  input.reserve(passwordLength + saltLength);
  input.insert(input.end(), password, password + passwordLength);
  input.insert(input.end(), salt, salt + saltLength);
  Bytes t;
  if (Pbkdf1Digest(digest, input.data(), input.size(), &t) != 0) return -1;
  // The hash above counts as the first iteration, so counts of 0 and 1 give the same result.
  for (std::uint32_t i = 1; i < iterations; ++i) {
    Bytes next;
    Pbkdf1Digest(digest, t.data(), t.size(), &next);
    // After the swap next owns the old digest and frees it at the end of the pass, so it is wiped
    // before that.
    WipeMemory(t.data(), t.size());
    t.swap(next);
  }
  out->assign(t.begin(), t.end());
  WipeMemory(t.data(), t.size());
  return 0;
}

int Pbkdf2(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
           const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
           std::size_t length, SecretBytes* out) {
  if (!IsShaDigest(digest)) return Unsupported();
  const std::size_t size = static_cast<std::size_t>(DigestLength(digest));
  out->assign(length, 0);
  SecretBytes first(saltLength + 4);
  if (saltLength) std::memcpy(first.data(), salt, saltLength);
  std::uint8_t u[kMaxDigest], t[kMaxDigest];
  // One pass yields one digest of output. For 48 bytes with SHA-256, block 1 gives 32 bytes and
  // block 2 the first 16 of its 32.
  for (std::uint32_t block = 1, done = 0; done < length; ++block) {
    // The block number follows the salt in big-endian order, 00 00 00 01 for the first, which
    // makes the blocks differ from one another.
    for (int i = 0; i < 4; ++i)
      first[saltLength + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(block >> (24 - 8 * i));
    HmacDigest(digest, password, passwordLength, first.data(), first.size(), u);
    std::memcpy(t, u, size);
    for (std::uint32_t i = 1; i < iterations; ++i) {
      HmacDigest(digest, password, passwordLength, u, size, u);
      // t gathers the XOR of the results of all iterations, while u carries the latest one into
      // the next.
      for (std::size_t j = 0; j < size; ++j) t[j] ^= u[j];
    }
    const std::size_t take = std::min(size, length - done);
    std::memcpy(out->data() + done, t, take);
    done += static_cast<std::uint32_t>(take);
  }
  WipeMemory(u, sizeof(u));
  WipeMemory(t, sizeof(t));
  return 0;
}

int P12Derive(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
              const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations, int id,
              std::size_t length, SecretBytes* out) {
  if (!IsShaDigest(digest)) return Unsupported();
  const std::size_t v = static_cast<std::size_t>(DigestBlockSize(digest));
  const std::size_t u = static_cast<std::size_t>(DigestLength(digest));
  // Rounds up to a multiple of v: with v = 64, 8 becomes 64 and 65 becomes 128. Zero stays zero,
  // so the copy loops below do not run for an empty salt or password and take no remainder by
  // zero.
  auto fill = [v](std::size_t n) { return n ? v * ((n + v - 1) / v) : 0; };
  const std::size_t sLen = fill(saltLength), pLen = fill(passwordLength);
  // D || I, with I = S || P, each repeated to a multiple of v bytes.
  SecretBytes block(v + sLen + pLen);
  // The diversifier fills the whole first block, so the same password and salt give unrelated
  // bytes for a key and for an IV.
  std::memset(block.data(), id, v);
  for (std::size_t i = 0; i < sLen; ++i) block[v + i] = salt[i % saltLength];
  for (std::size_t i = 0; i < pLen; ++i) block[v + sLen + i] = password[i % passwordLength];
  out->assign(length, 0);
  std::uint8_t a[kMaxDigest];
  for (std::size_t done = 0; done < length;) {
    {
      DigestContext h(DigestKindOf(digest));
      h.Update(block.data(), block.size());
      h.Final(a);
    }
    for (std::uint32_t i = 1; i < iterations; ++i) {
      DigestContext h(DigestKindOf(digest));
      h.Update(a, u);
      h.Final(a);
    }
    const std::size_t take = std::min(u, length - done);
    std::memcpy(out->data() + done, a, take);
    done += take;
    if (done >= length) break;
    // I_j = (I_j + B + 1) mod 2^(8v), B = A repeated to v bytes.
    for (std::size_t j = v; j < block.size(); j += v) {
      // The carry starts at 1 to supply the + 1 of the formula. Bytes are added from last to
      // first: 0xFF + 0x01 + 1 = 0x101 stores 0x01 and carries 1. The carry out of the first byte
      // is dropped, which is the mod.
      unsigned carry = 1;
      for (std::size_t k = v; k-- > 0;) {
        carry += block[j + k] + a[k % u];
        block[j + k] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
      }
    }
  }
  WipeMemory(a, sizeof(a));
  return 0;
}

}  // namespace DOCDRV
