#include "crypto/evp_context.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

#include "crypto/drv_sha.h"

namespace DOCDRV {

namespace {

// libcrypto fails these calls only when it cannot allocate.
[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }

// A fetched algorithm is a reference its fetcher owns and must give back.
// The statics below give theirs back when the plug-in is unloaded or the
// process ends. Kept for good, they were lost when a host unloaded the
// plug-in, and libcrypto's clean-up at exit then left them, and the provider
// they hold, behind. That clean-up is registered when libcrypto initialises,
// at the latest on the first fetch, so it runs after these statics are gone.
struct FreeDigest {
  void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};
struct FreeCipher {
  void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
};
using FetchedDigest = std::unique_ptr<EVP_MD, FreeDigest>;
using FetchedCipher = std::unique_ptr<EVP_CIPHER, FreeCipher>;

FetchedDigest Fetch(const char* name) {
  FetchedDigest md(EVP_MD_fetch(nullptr, name, nullptr));
  if (!md) OutOfMemory();
  return md;
}

const EVP_MD* Algorithm(DigestKind kind) {
  static const FetchedDigest md5 = Fetch("MD5");
  static const FetchedDigest sha1 = Fetch("SHA1");
  static const FetchedDigest sha256 = Fetch("SHA256");
  static const FetchedDigest sha384 = Fetch("SHA384");
  static const FetchedDigest sha512 = Fetch("SHA512");
  switch (kind) {
    case DigestKind::kMd5:
      return md5.get();
    case DigestKind::kSha1:
      return sha1.get();
    case DigestKind::kSha256:
      return sha256.get();
    case DigestKind::kSha384:
      return sha384.get();
    case DigestKind::kSha512:
      break;
  }
  return sha512.get();
}

FetchedCipher FetchCipher(const char* name) {
  FetchedCipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  if (!cipher) OutOfMemory();
  return cipher;
}

const EVP_CIPHER* Aes(std::size_t keyLength, bool cbc) {
  static const FetchedCipher ciphers[2][3] = {
      {FetchCipher("AES-128-ECB"), FetchCipher("AES-192-ECB"), FetchCipher("AES-256-ECB")},
      {FetchCipher("AES-128-CBC"), FetchCipher("AES-192-CBC"), FetchCipher("AES-256-CBC")}};
  const int size = keyLength == 16 ? 0 : keyLength == 24 ? 1 : 2;
  return ciphers[cbc ? 1 : 0][size].get();
}

}  // namespace

DigestContext::DigestContext(DigestKind kind) : m_Ctx(EVP_MD_CTX_new()) {
  if (!m_Ctx) OutOfMemory();
  Reset(kind);
}

DigestContext::DigestContext(const DigestContext& other) : m_Ctx(EVP_MD_CTX_new()) {
  if (!m_Ctx || !EVP_MD_CTX_copy_ex(m_Ctx, other.m_Ctx)) {
    EVP_MD_CTX_free(m_Ctx);
    OutOfMemory();
  }
}

DigestContext& DigestContext::operator=(const DigestContext& other) {
  if (this != &other && !EVP_MD_CTX_copy_ex(m_Ctx, other.m_Ctx)) OutOfMemory();
  return *this;
}

DigestContext::~DigestContext() { EVP_MD_CTX_free(m_Ctx); }

void DigestContext::Reset(DigestKind kind) noexcept {
  if (!EVP_DigestInit_ex(m_Ctx, Algorithm(kind), nullptr)) OutOfMemory();
}

void DigestContext::Update(const void* data, std::size_t length) noexcept {
  // Null data adds nothing, whatever length comes with it: libcrypto would
  // read from the null pointer.
  if (data && length) EVP_DigestUpdate(m_Ctx, data, length);
}

void DigestContext::Final(std::uint8_t* digest) noexcept {
  // A copy is finished, so the context keeps what it was fed: a second
  // Final gives the same digest instead of one over libcrypto's spent state.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  if (!copy || !EVP_MD_CTX_copy_ex(copy, m_Ctx)) {
    EVP_MD_CTX_free(copy);
    OutOfMemory();
  }
  EVP_DigestFinal_ex(copy, digest, nullptr);
  EVP_MD_CTX_free(copy);
}

void DigestContext::FinalHex(char* text) noexcept {
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  const std::size_t size = Size();
  Final(digest);
  BytesToHex(digest, size, text);
}

std::size_t DigestContext::Size() const noexcept {
  return static_cast<std::size_t>(EVP_MD_get_size(EVP_MD_CTX_get0_md(m_Ctx)));
}

CipherContext::CipherContext(const CipherContext& other) { *this = other; }

CipherContext& CipherContext::operator=(const CipherContext& other) {
  if (this == &other) return *this;
  if (!other.m_Ctx) {
    Clear();
    return *this;
  }
  if (!m_Ctx && !(m_Ctx = EVP_CIPHER_CTX_new())) OutOfMemory();
  if (!EVP_CIPHER_CTX_copy(m_Ctx, other.m_Ctx)) OutOfMemory();
  return *this;
}

CipherContext::~CipherContext() { Clear(); }

void CipherContext::Clear() noexcept {
  EVP_CIPHER_CTX_free(m_Ctx);  // cleanses the key schedule
  m_Ctx = nullptr;
}

void CipherContext::InitAes(bool cbc, bool encrypt, const std::uint8_t* key, std::size_t keyLength,
                            const std::uint8_t* iv) noexcept {
  if (!m_Ctx && !(m_Ctx = EVP_CIPHER_CTX_new())) OutOfMemory();
  if (!EVP_CipherInit_ex(m_Ctx, Aes(keyLength, cbc), nullptr, key, cbc ? iv : nullptr,
                         encrypt ? 1 : 0))
    OutOfMemory();
  EVP_CIPHER_CTX_set_padding(m_Ctx, 0);
}

void CipherContext::Restart(const std::uint8_t iv[16]) noexcept {
  EVP_CipherInit_ex(m_Ctx, nullptr, nullptr, nullptr, iv, -1);
}

void CipherContext::Update(const std::uint8_t* in, std::uint8_t* out, std::size_t length) const noexcept {
  // The length argument is an int: feed at most 1 GiB at a time.
  constexpr std::size_t kStep = std::size_t{1} << 30;
  while (length >= 16) {
    const std::size_t n = (length < kStep ? length : kStep) & ~std::size_t{15};
    int written = 0;
    EVP_CipherUpdate(m_Ctx, out, &written, in, static_cast<int>(n));
    in += n;
    out += n;
    length -= n;
  }
}

}  // namespace DOCDRV
