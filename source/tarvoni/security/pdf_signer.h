#pragma once
// The signing identity: a PKCS #12 container opened with its password,
// the signer's certificate and private key taken from it and checked to
// belong together, and what a signature dictionary and its contents need
// from them (owner name, certificate, signature size, signatures).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "crypto/asn1/der.h"
#include "crypto/pkcs11/p11_token.h"
#include "crypto/pkcs12/p12_container.h"
#include "foundation/drv_exception.h"

namespace Tarvoni {

// Engine codes of the signing identity.
namespace SignErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kCannotOpenCertFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 272);
constexpr std::int32_t kCannotSign = MakeErrCode(DOCDRV::E_FATAL_ERROR, 273);
constexpr std::int32_t kNoUserCert = MakeErrCode(DOCDRV::E_FILE_ERROR, 274);
constexpr std::int32_t kNoCertOwner = MakeErrCode(DOCDRV::E_FILE_ERROR, 275);
constexpr std::int32_t kNoPrivateKey = MakeErrCode(DOCDRV::E_FILE_ERROR, 276);
constexpr std::int32_t kKeyMismatch = MakeErrCode(DOCDRV::E_FILE_ERROR, 277);
constexpr std::int32_t kNoPublicKey = MakeErrCode(DOCDRV::E_FILE_ERROR, 279);
} // namespace SignErr

class CPKCS12Signer {
 public:
  CPKCS12Signer() = default;
  CPKCS12Signer(const CPKCS12Signer&) = delete;
  CPKCS12Signer& operator=(const CPKCS12Signer&) = delete;

  // Opens the container; 0 or a negative engine code. A wrong password
  // shows as a container that cannot be opened (its MAC does not verify).
  // A "pkcs11:" URI instead of a path names a key on a token, and the
  // password is then the token's PIN.
  std::int32_t LoadFile(const char* path, const char* password);
  std::int32_t LoadMemory(const std::uint8_t* data, std::size_t length, const char* password);

  // The common name of the certificate's subject (the signer) as UTF-8,
  // or nothing when the name has none. The subject, not the issuer: the
  // issuer's name is the authority that issued the certificate, and a
  // signature must name its owner.
  std::optional<std::string> FindNameAttribute() const;
  // The subject name as one line ("C=DE, CN=Test"); empty without one.
  std::string GetSignerName() const;
  // The certificate's complete DER element; 0 or a negative code.
  std::int32_t GetCertificateDER(DOCDRV::Bytes& out) const;
  // Bytes of a raw signature of the key (the RSA modulus length).
  std::int32_t GetSignatureSize() const;
  bool IsRSA() const;

  // A raw PKCS #1 v1.5 signature of a 20-byte SHA-1 digest; its length or
  // a negative code.
  std::int32_t SignDigest(const std::uint8_t digest[20], DOCDRV::Bytes& out) const;
  // A PKCS #7 signedData that carries the 20-byte digest as its content.
  std::int32_t CreatePKCS7(const std::uint8_t digest[20], DOCDRV::Bytes& out) const;
  std::int32_t ProbePKCS7Size() const;
  // A detached PKCS #7 signedData over data, digested with SHA-256.
  std::int32_t CreateDetachedPKCS7(const std::uint8_t* data, std::size_t length, DOCDRV::Bytes& out) const;
  // The bytes to reserve for CreateDetachedPKCS7: its size over sample
  // data plus room for the few bytes an ECDSA signature's encoding varies.
  std::int32_t ProbeDetachedSize() const;

  const DOCDRV::Cert* Certificate() const { return m_Certificate; }
  const DOCDRV::P12Container* Container() const { return m_Container.get(); }
  bool OnToken() const { return m_Token != nullptr; }

 private:
  std::int32_t TakeIdentity();
  std::int32_t OpenToken(const char* uri, const char* pin);
  std::int32_t Encode(const std::uint8_t* data, std::size_t length, std::int32_t digest, bool detached,
                      DOCDRV::Bytes& out) const;

  DOCDRV::P12ContainerPtr m_Container;
  std::unique_ptr<DOCDRV::TokenSigningKey> m_Token;
  const DOCDRV::Cert* m_Certificate = nullptr;       // lives in the container
  const DOCDRV::CryptoKey* m_PrivateKey = nullptr;   // lives in the container
};

// The display text of a one-line name: slashes dropped, a comma followed
// by exactly one space, runs of blanks shrunk to one, a trailing comma and
// its blanks removed.
std::string SignerDisplayName(const std::string& nameText);

} // namespace Tarvoni
