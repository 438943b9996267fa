#include "crypto/keys/crypto_key.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocNew = 0x10;
constexpr std::uint32_t kLocDup = 0x20;
constexpr std::uint32_t kLocCompare = 0x21;
constexpr std::uint32_t kLocMatch = 0x22;

template <class T>
const T& As(const CryptoKey& key) {
  return static_cast<const T&>(key);
}
}  // namespace

KeyPtr KeyNew(std::int32_t kind) {
  switch (kind) {
    case kKeyRsaPublic:
      return std::make_unique<RsaPublicKey>();
    case kKeyRsaPrivate:
      return std::make_unique<RsaPrivateKey>();
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocNew, 0);
      return nullptr;
  }
}

KeyPtr KeyDup(const CryptoKey* key) {
  if (!key) {
    CryptoSetError(kErrNullPointer, kModKey, kLocDup, 0);
    return nullptr;
  }
  switch (key->kind) {
    case kKeyRsaPublic:
      return std::make_unique<RsaPublicKey>(As<RsaPublicKey>(*key));
    case kKeyRsaPrivate:
      return std::make_unique<RsaPrivateKey>(As<RsaPrivateKey>(*key));
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocDup, 0);
      return nullptr;
  }
}

int KeyCompare(const CryptoKey& a, const CryptoKey& b) {
  if (a.kind != b.kind || a.size != b.size) return -1;
  switch (a.kind) {
    case kKeyRsaPublic:
      return RsaComparePublic(As<RsaPublicKey>(a), As<RsaPublicKey>(b));
    case kKeyRsaPrivate:
      return RsaComparePrivate(As<RsaPrivateKey>(a), As<RsaPrivateKey>(b));
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocCompare, 0);
      return -1;
  }
}

int KeyMatchesPublic(const CryptoKey& privateKey, const CryptoKey& publicKey) {
  switch (privateKey.kind) {
    case kKeyRsaPrivate:
      if (publicKey.kind != kKeyRsaPublic) return -1;
      return RsaMatchPublicPrivate(As<RsaPrivateKey>(privateKey), As<RsaPublicKey>(publicKey)) == 0
                 ? 0
                 : -1;
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocMatch, 0);
      return -1;
  }
}

}  // namespace DOCDRV
