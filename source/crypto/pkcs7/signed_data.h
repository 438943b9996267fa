#pragma once
// PKCS #7 / CMS signedData: built and signed with the key and certificates
// of a PKCS #12 container, written as BER with indefinite lengths, read
// back (from this toolkit or from other tools) and verified.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/p7_attributes.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

struct P7SignerInfo {
  std::int32_t version = 1;
  // IssuerAndSerialNumber (version 1) or [0] SubjectKeyIdentifier (version
  // 3), as encoded.
  Bytes signerId;
  std::int32_t digestAlgorithm = 0;
  P7AttrList authAttributes;  // in the order they are written and signed
  std::int32_t digestEncryptionAlgorithm = 0;
  Bytes signature;
  P7AttrList unauthAttributes;
};

struct P7SignedData {
  std::int32_t version = 1;
  std::int32_t digestAlgorithm = 0;  // 0: none (a certificates-only message)
  std::vector<std::int32_t> digestAlgorithms;  // as read: every member of the set
  bool hasContent = false;           // false: detached, the content is signed elsewhere
  Bytes content;
  std::vector<std::unique_ptr<Cert>> certificates;  // the signer's first, then its issuers
  std::vector<Bytes> crls;
  std::vector<P7SignerInfo> signers;
};

using P7SignedDataPtr = std::unique_ptr<P7SignedData>;

// Signs content with the container's key (the key whose certificate is in
// the container) and digest algorithm (SHA-1 or SHA-2 id), with the signed
// attributes contentType, signingTime, smimeCapabilities and messageDigest.
// The message carries the signer's certificate chain and the container's
// revocation lists, never the key.
// detached: the content is not put into the message. Null with the error
// word set ("pkcs12 no cert", "pkcs12 no key" at "PKCS7:P7SIGN(4)").
P7SignedDataPtr P7NewSignedData(const P12Container& container, const std::uint8_t* content,
                                std::size_t length, std::int32_t digestAlgorithm,
                                bool detached = false);
// Signs the digest of the signed attributes with a key held elsewhere (a
// token): the DER signature value of the key's scheme, 0 or -1.
using P7SignFunction = std::function<int(const Bytes& digest, std::int32_t digestAlgorithm, Bytes* signature)>;
// The same message for a signer whose key the caller holds: cert is the
// signer's certificate, issuers its chain upwards, keyKind the kind of its
// key (RSA or EC, public or private).
P7SignedDataPtr P7NewSignedDataWithSigner(const Cert& cert, const std::vector<const Cert*>& issuers,
                                          std::int32_t keyKind, const P7SignFunction& sign,
                                          const std::uint8_t* content, std::size_t length,
                                          std::int32_t digestAlgorithm, bool detached);
// Appends ContentInfo { signedData } in BER with indefinite lengths; the
// content in OCTET STRING segments of at most 2048 octets. 0 or -1.
int P7EncodeSignedData(const P7SignedData& message, Bytes& out);
// Reads a signedData ContentInfo (BER or DER); null with the error word set.
P7SignedDataPtr P7DecodeSignedData(const std::uint8_t* der, std::size_t length);
// Verifies the first signer over content (null: the message's own). 0
// valid, 1 not valid (no error word; "parameter unmatched" when the
// signer's digest algorithm is not among the message's), -1 when it cannot
// be checked.
int P7VerifySignedData(const P7SignedData& message, const std::uint8_t* content,
                       std::size_t length);
// IssuerAndSerialNumber of a certificate, taken from its encoding.
int P7IssuerAndSerial(const Cert& cert, Bytes& out);

// What signedData shares with signedAndEnvelopedData (p7_message.h):
// The sign function of a private key of the toolkit (RSA, EC, DSA, RSA on
// a token).
P7SignFunction P7KeySigner(const CryptoKey& privateKey);
// A signer info of the certificate over content: version 1, the signed
// attributes contentType, signingTime, smimeCapabilities and
// messageDigest, and their signature. 0 or -1.
int P7MakeSignerInfo(const Cert& cert, std::int32_t keyKind, const P7SignFunction& sign, const std::uint8_t* content,
                     std::size_t length, std::int32_t digestAlgorithm, P7SignerInfo* signer);
// SignerInfo in DER, appended.
void P7EncodeSignerInfo(const P7SignerInfo& signer, Bytes& out);
// One SignerInfo element; 0, or -1 with "bad format".
int P7DecodeSignerInfo(const std::uint8_t* p, const std::uint8_t* end, P7SignerInfo* signer);
// The certificate the signer info names (issuer and serial, or subject key
// identifier), or null.
const Cert* P7FindSignerCert(const std::vector<const Cert*>& certificates, const P7SignerInfo& signer);
// Verifies one signer over content with the certificates of its message and
// the message's digest algorithms; results as P7VerifySignedData.
int P7VerifySignerInfo(const P7SignerInfo& signer, const std::vector<const Cert*>& certificates,
                       const std::vector<std::int32_t>& digestAlgorithms, const std::uint8_t* content,
                       std::size_t length);

}  // namespace DOCDRV
