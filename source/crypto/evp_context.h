#pragma once
// The toolkit's digests and block ciphers are computed by the system's
// libcrypto, which picks the processor's SHA and AES instructions where
// there are any. These handles own its contexts; the algorithms are fetched
// once and kept until the library is unloaded, so keying a context costs no
// provider look-up.

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

enum class DigestKind { kMd5, kSha1, kSha256, kSha384, kSha512 };

// A running digest. Copies carry the state fed so far.
class DigestContext {
 public:
  explicit DigestContext(DigestKind kind);
  DigestContext(const DigestContext& other);
  DigestContext& operator=(const DigestContext& other);
  ~DigestContext();

  // Starts again, possibly with another digest.
  void Reset(DigestKind kind) noexcept;
  // Null data adds nothing.
  void Update(const void* data, std::size_t length) noexcept;
  // Writes Size() bytes and leaves the context as it was: another Final
  // gives the same digest. Reset starts a new message.
  void Final(std::uint8_t* digest) noexcept;
  // The digest as upper-case hexadecimal digits and a zero (2 Size() + 1).
  void FinalHex(char* text) noexcept;
  std::size_t Size() const noexcept;

 private:
  EVP_MD_CTX* m_Ctx;
};

// A keyed block cipher (padding off). Copies are keyed alike.
class CipherContext {
 public:
  CipherContext() noexcept = default;
  CipherContext(const CipherContext& other);
  CipherContext& operator=(const CipherContext& other);
  ~CipherContext();

  // AES of 16, 24 or 32 key bytes, in ECB or CBC mode (iv for CBC).
  void InitAes(bool cbc, bool encrypt, const std::uint8_t* key, std::size_t keyLength,
               const std::uint8_t* iv) noexcept;
  // Restarts the chain with another IV, keeping the key schedule.
  void Restart(const std::uint8_t iv[16]) noexcept;
  // Whole blocks; in and out are the same buffer or do not overlap.
  void Update(const std::uint8_t* in, std::uint8_t* out, std::size_t length) const noexcept;
  bool Keyed() const noexcept { return m_Ctx != nullptr; }
  void Clear() noexcept;

 private:
  EVP_CIPHER_CTX* m_Ctx = nullptr;
};

}  // namespace DOCDRV
