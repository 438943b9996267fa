#pragma once
// PKCS #7 messages other than signedData (RFC 2315, RFC 5652): data,
// digestedData, envelopedData with key-transport recipients and
// signedAndEnvelopedData, read from BER or DER, written as DER, copied;
// digests and signatures checked, and enveloped content made for a
// certificate's RSA key and opened with the private key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

struct P7RecipientInfo {
  std::int32_t version = 0;
  // The recipient identifier as encoded: IssuerAndSerialNumber (version 0)
  // or [0] SubjectKeyIdentifier (version 2); issuer and serial are filled
  // for the first.
  Bytes recipientId;
  CertDN issuer;
  Bytes serialDer;
  std::int32_t keyEncryptionAlgorithm = 0;
  Bytes keyEncryptionParams;  // the parameters element as encoded; empty when absent
  Bytes encryptedKey;
};

struct P7EncContentInfo {
  std::int32_t contentType = 0;
  std::int32_t algorithm = 0;
  Bytes params;  // the parameters element as encoded (the IV's OCTET STRING)
  Bytes encryptedContent;
};

struct P7Message {
  // kOidData, kOidDigestedData, kOidEnvelopedData or
  // kOidSignedAndEnvelopedData
  std::int32_t type = 0;
  std::int32_t version = 0;
  Bytes content;                  // data, and the content of digestedData
  std::int32_t contentType = 0;   // digestedData: the digested content's type
  std::int32_t digestAlgorithm = 0;
  Bytes digest;
  std::vector<P7RecipientInfo> recipients;  // both enveloped kinds
  P7EncContentInfo encrypted;
  // signedAndEnvelopedData: the digest algorithms, the certificates and
  // CRLs (DER) it carries, and its signers, who signed the content before
  // it was encrypted.
  std::vector<std::int32_t> digestAlgorithms;
  std::vector<Bytes> certificates;
  std::vector<Bytes> crls;
  std::vector<P7SignerInfo> signers;
};

using P7MessagePtr = std::unique_ptr<P7Message>;

// A ContentInfo of one of the four types; null with the error word set
// ("unsupported algorithm" for other content types and recipient kinds).
P7MessagePtr P7Decode(const std::uint8_t* der, std::size_t length);
// Appends the ContentInfo in DER; 0 or -1.
int P7Encode(const P7Message& message, Bytes& out);
P7MessagePtr P7Copy(const P7Message& message);

P7MessagePtr P7NewData(const std::uint8_t* content, std::size_t length);
// digestedData of the content with a digest id (MD5, SHA-1, SHA-2).
P7MessagePtr P7NewDigestedData(std::int32_t digestAlgorithm, const std::uint8_t* content, std::size_t length);
// 0 when the digest is the content's, 1 when not, -1 when it cannot be
// computed.
int P7VerifyDigestedData(const P7Message& message);

// envelopedData of the content for the certificate's RSA key: a fresh key
// of the cipher (AES-128/192/256-CBC) encrypts the padded content and is
// itself encrypted with PKCS #1 v1.5. Null with the error word set.
P7MessagePtr P7NewEnvelopedData(const Cert& recipient, std::int32_t cipher, const std::uint8_t* content,
                                 std::size_t length);
// signedAndEnvelopedData: the content signed by the signer's key (its
// digest under the digest algorithm, with signed attributes as signedData
// has them), then enveloped for the recipient as P7NewEnvelopedData does.
// The signature value is written as the signer made it, as OpenSSL writes
// and reads it; RFC 2315 would encrypt it once more with the content key.
// The message carries the signer's certificate.
P7MessagePtr P7NewSignedAndEnvelopedData(const Cert& signer, const CryptoKey& signerKey,
                                          std::int32_t digestAlgorithm, const Cert& recipient, std::int32_t cipher,
                                          const std::uint8_t* content, std::size_t length);
// Verifies the first signer of a signedAndEnvelopedData over its opened
// content, with the certificates the message carries; results as
// P7VerifySignedData (0 valid, 1 not valid, -1 cannot be checked).
int P7VerifySignedAndEnvelopedData(const P7Message& message, const Bytes& content);

// The content of an envelopedData or signedAndEnvelopedData for the
// recipient whose certificate and key are given (AES-CBC or DES-EDE3-CBC
// content). 0 or -1.
int P7DecryptEnvelopedData(const P7Message& message, const Cert& recipient, const RsaPrivateKey& key,
                           Bytes* content);

}  // namespace DOCDRV
