#include "crypto/sign/signature.h"

#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_key.h"

#include "crypto/error/crypto_error.h"
#include "crypto/pkcs11/p11_token_key.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/sign/digest_algorithms.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kLocSignData = 0x20;
constexpr std::uint32_t kLocVerify = 0x21;
constexpr std::uint32_t kLocApply = 0x22;
constexpr std::uint32_t kLocMismatch = 0x24;

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModTool, location, 0);
  return -1;
}

bool SameBytes(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}
}  // namespace

int KeyApplyRaw(const CryptoKey& key, const std::uint8_t* input, std::size_t length, Bytes* out) {
  if (static_cast<std::size_t>(key.size) < length) return Fail(kErrBadParameter, kLocApply);
  switch (key.kind) {
    case kKeyRsaPublic:
      return RsaPublicRaw(input, length, out, static_cast<const RsaPublicKey&>(key));
    case kKeyRsaPrivate:
      return RsaPrivateRaw(input, length, out, static_cast<const RsaPrivateKey&>(key));
    case kKeyTokenRsaPublic:
      return TokenPublicEncrypt(input, length, out, static_cast<const CryptoTokenKey&>(key));
    case kKeyTokenRsaPrivate:
      return TokenPrivateDecrypt(input, length, out, static_cast<const CryptoTokenKey&>(key));
    // DSA and EC private keys sign the input as a digest; out receives the
    // DER signature.
    case kKeyDsaPrivate:
      return DSASignToDER(static_cast<const CryptoDSAPrivateKey&>(key), input, length, out);
    case kKeyEcPrivate:
      return EcdsaSign(static_cast<const EcPrivateKey&>(key), input, length, out);
    case kKeyDsaPublic:
    case kKeyEcPublic:
      return Fail(kErrBadParameter, kLocApply);
    default:
      return Fail(kErrUnsupportedAlgorithm, kLocApply);
  }
}

int SigVerifyDigest(const CryptoKey& publicKey, const std::uint8_t* digest, std::size_t length,
                    const std::uint8_t* signature, std::size_t signatureLength,
                    std::int32_t algorithm) {
  const std::int32_t digestAlgorithm = SigDigestAlgorithm(algorithm);
  const int digestLength = DigestLength(algorithm);
  if (digestAlgorithm < 0 || static_cast<std::size_t>(digestLength) != length)
    return Fail(kErrBadParameter, kLocVerify);
  if (publicKey.kind == kKeyEcPublic)
    return EcdsaVerify(static_cast<const EcPublicKey&>(publicKey), digest, length, signature,
                       signatureLength);
  if (publicKey.kind == kKeyDsaPublic)
    return DSAVerifyDER(static_cast<const CryptoDSAPublicKey&>(publicKey), digest, length, signature,
                        signatureLength);
  if (publicKey.kind != kKeyRsaPublic && publicKey.kind != kKeyTokenRsaPublic)
    return Fail(kErrUnsupportedAlgorithm, kLocVerify);
  // A signature is exactly k octets (RFC 8017, 8.2.2). A value of another
  // length, one the public key cannot take, or one whose block does not
  // decode is a wrong signature (1), not a failure: a damaged or forged RSA
  // signature almost never decodes, so calling that a failure would report
  // tampered certificates, revocation lists and documents as "could not
  // check" instead of "signature wrong".
  if (signatureLength != static_cast<std::size_t>(publicKey.size)) return 1;
  Bytes block;
  if (KeyApplyRaw(publicKey, signature, signatureLength, &block) != 0) return 1;
  std::int32_t signedWith = 0;
  Bytes signedDigest;
  if (Pkcs1DecodeSignature(block.data(), block.size(), &signedWith, &signedDigest) != 0) return 1;
  if (SigDigestAlgorithm(signedWith) != digestAlgorithm) {
    CryptoSetError(kErrBadParameter, kModTool, kLocMismatch, 0);
    return -2;
  }
  // The whole block must be the one this digest encodes to: padding,
  // DigestInfo and digest, compared in full.
  Bytes expected;
  if (Pkcs1EncodeBlock(digest, length, signedWith, block.size(), expected) != 0) return -1;
  return SameBytes(block, expected) ? 0 : 1;
}

int SigSignData(const CryptoKey& privateKey, const std::uint8_t* data, std::size_t length,
                Bytes* signature, std::int32_t algorithm) {
  Bytes digest;
  if (DigestBuffer(algorithm, data, length, &digest) != 0) return -1;
  if (privateKey.kind == kKeyEcPrivate)
    return EcdsaSign(static_cast<const EcPrivateKey&>(privateKey), digest.data(), digest.size(),
                     signature);
  if (privateKey.kind == kKeyDsaPrivate)
    return DSASignToDER(static_cast<const CryptoDSAPrivateKey&>(privateKey), digest.data(), digest.size(),
                        signature);
  if (privateKey.kind == kKeyRsaPrivate)
    return Pkcs1SignDigest(static_cast<const RsaPrivateKey&>(privateKey), digest.data(), digest.size(),
                           SigDigestAlgorithm(algorithm), signature);
  if (privateKey.kind != kKeyTokenRsaPrivate) return Fail(kErrUnsupportedAlgorithm, kLocSignData);
  // A key on a token signs by its raw private operation over the padded
  // DigestInfo.
  Bytes block;
  if (Pkcs1EncodeBlock(digest.data(), digest.size(), SigDigestAlgorithm(algorithm),
                       static_cast<std::size_t>(privateKey.size), block) != 0)
    return -1;
  return KeyApplyRaw(privateKey, block.data(), block.size(), signature);
}

int SigVerifyData(const CryptoKey& publicKey, const std::uint8_t* data, std::size_t length,
                  const std::uint8_t* signature, std::size_t signatureLength,
                  std::int32_t algorithm) {
  Bytes digest;
  if (DigestBuffer(algorithm, data, length, &digest) != 0) return -1;
  return SigVerifyDigest(publicKey, digest.data(), digest.size(), signature, signatureLength,
                         algorithm);
}

}  // namespace DOCDRV
