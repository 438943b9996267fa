/*
 * Reads, imports and generates RSA keys and X.509 certificates as token objects, through the
 * function list of the session's module. Reading goes from a label to an object handle
 * (TokenFindByLabel), then to attribute bytes (TokenReadAttribute), then to a decoded key or
 * certificate. Creating fills a template whose attributes point into arguments and local
 * variables, so those must live until the module call returns. The session must already be open,
 * because its module and handle are used here without a check. Failures come back as -1 or null.
 */
#include "crypto/pkcs11/p11_objects.h"

#include <cstring>
#include <string>
#include <vector>

#include "crypto/error/crypto_error.h"
#include "crypto/pbe/secret_bytes.h"
#include "crypto/x509/cert_locate.h"

namespace DOCDRV {

namespace {

// The largest RSA modulus made on a token.
constexpr int kMaxModulusBits = 16384;

// A number big-endian in its exact byte length (one zero byte for zero).
SecretBytes NumberBytes(const BigNum& n) {
  // The length is fixed before the number is written, so the vector does not grow and leave an
  // unwiped buffer behind. For example, 65537 takes 3 bytes and becomes 01 00 01, while a length
  // of 0 keeps the single zero byte from the constructor.
  const int length = BnByteLength(n);
  SecretBytes out(static_cast<std::size_t>(length > 0 ? length : 1), 0);
  if (length > 0) BnToBytes(n, out.size(), out.data());
  return out;
}

// Stores the pointer and copies nothing, so value must outlive the module call that uses the
// template. The const_cast is needed because CK_ATTRIBUTE has one non-const pointer for input and
// output; the templates built here are input.
CK_ATTRIBUTE Attr(CK_ATTRIBUTE_TYPE type, const void* value, std::size_t length) {
  return CK_ATTRIBUTE{type, const_cast<void*>(value), static_cast<CK_ULONG>(length)};
}
// Takes the address and sizeof of the variable itself, which suits class, type and flag values. It
// needs a named variable, since a temporary would be gone before the template is used. A pointer
// such as label must go through the three-argument form, or the bytes of the pointer would be
// stored instead of the text.
template <class T>
CK_ATTRIBUTE Attr(CK_ATTRIBUTE_TYPE type, const T& value) {
  return Attr(type, &value, sizeof(value));
}

int CreateObject(TokenSession& session, std::vector<CK_ATTRIBUTE>& attributes, std::uint32_t location) {
  CK_OBJECT_HANDLE object = 0;
  const CK_RV rv = session.module->List()->C_CreateObject(session.handle, attributes.data(),
                                                          static_cast<CK_ULONG>(attributes.size()), &object);
  return rv == CKR_OK ? 0 : TokenFail(kErrTokenCreateObject, location, rv);
}

// n and e of a public key object.
std::unique_ptr<RsaPublicKey> ReadPublicKey(TokenSession& session, CK_OBJECT_HANDLE object, std::uint32_t location) {
  Bytes modulus, exponent;
  if (TokenReadAttribute(session, object, CKA_MODULUS, &modulus, location) != 0 ||
      TokenReadAttribute(session, object, CKA_PUBLIC_EXPONENT, &exponent, location) != 0)
    return nullptr;
  auto key = std::make_unique<RsaPublicKey>();
  if (BnFromBytes(key->n, modulus.size(), modulus.data()) != 0 ||
      BnFromBytes(key->e, exponent.size(), exponent.data()) != 0)
    return TokenFail(kErrBadFormat, location), nullptr;
  // The size comes from the number, not from the attribute's length, so leading zero bytes do not
  // count: 00 followed by 256 bytes that start with 80 gives 256, not 257.
  key->size = BnByteLength(key->n);
  return key;
}

}  // namespace

std::unique_ptr<RsaPublicKey> TokenReadPublicKey(TokenSession& session, const char* label) {
  // TokenFail returns -1, so the comma expression sets the error word first and then yields the
  // null result.
  if (!label) return TokenFail(kErrNullPointer, kLocTokenPublicKey), nullptr;
  CK_OBJECT_HANDLE object = 0;
  if (TokenFindByLabel(session, CKO_PUBLIC_KEY, CKK_RSA, label, &object, kLocTokenPublicKey) != 0) return nullptr;
  return ReadPublicKey(session, object, kLocTokenPublicKey);
}

std::unique_ptr<Cert> TokenReadCertificate(TokenSession& session, const char* label) {
  if (!label) return TokenFail(kErrNullPointer, kLocTokenCertificate), nullptr;
  CK_OBJECT_HANDLE object = 0;
  Bytes der;
  // The key type 0 is a filler: for certificates TokenFindByLabel searches by certificate type
  // instead.
  if (TokenFindByLabel(session, CKO_CERTIFICATE, 0, label, &object, kLocTokenCertificate) != 0 ||
      TokenReadAttribute(session, object, CKA_VALUE, &der, kLocTokenCertificate) != 0)
    return nullptr;
  return CertDecode(der.data(), der.size());
}

int TokenImportPrivateKey(TokenSession& session, const CryptoKey& key, const char* label,
                          const std::uint8_t* subject, std::size_t subjectLength, const std::uint8_t id[20]) {
  // This check must come before the downcast below, which is valid only for an RSA private key.
  if (key.kind != kKeyRsaPrivate) return TokenFail(kErrUnsupportedAlgorithm, kLocTokenImportKey);
  // A null subject is accepted with length 0 and gives an empty subject attribute.
  if (!label || !id || (!subject && subjectLength)) return TokenFail(kErrNullPointer, kLocTokenImportKey);
  const auto& rsa = static_cast<const RsaPrivateKey&>(key);
  // These buffers hold the private numbers in plain form. The templates point into them, so they
  // must stay in scope until the second object is created; SecretBytes then zeroes them on every
  // return path.
  const SecretBytes n = NumberBytes(rsa.n), e = NumberBytes(rsa.e), d = NumberBytes(rsa.d), p = NumberBytes(rsa.p),
                    q = NumberBytes(rsa.q), dp = NumberBytes(rsa.dp), dq = NumberBytes(rsa.dq),
                    qinv = NumberBytes(rsa.qinv);
  const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY, publicClass = CKO_PUBLIC_KEY;
  const CK_KEY_TYPE rsaType = CKK_RSA;
  const CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
  const std::size_t labelLength = std::strlen(label);
  std::vector<CK_ATTRIBUTE> privateTemplate = {
      Attr(CKA_CLASS, privateClass),     Attr(CKA_KEY_TYPE, rsaType),
      Attr(CKA_TOKEN, yes),              Attr(CKA_LABEL, label, labelLength),
      Attr(CKA_SUBJECT, subject, subjectLength), Attr(CKA_ID, id, 20),
      Attr(CKA_SENSITIVE, yes),          Attr(CKA_PRIVATE, yes),
      Attr(CKA_UNWRAP, yes),             Attr(CKA_DECRYPT, yes),
      Attr(CKA_SIGN, yes),               Attr(CKA_SIGN_RECOVER, yes),
      Attr(CKA_MODULUS, n.data(), n.size()),           Attr(CKA_PUBLIC_EXPONENT, e.data(), e.size()),
      Attr(CKA_PRIVATE_EXPONENT, d.data(), d.size()),  Attr(CKA_PRIME_1, p.data(), p.size()),
      Attr(CKA_PRIME_2, q.data(), q.size()),           Attr(CKA_EXPONENT_1, dp.data(), dp.size()),
      Attr(CKA_EXPONENT_2, dq.data(), dq.size()),      Attr(CKA_COEFFICIENT, qinv.data(), qinv.size())};
  if (CreateObject(session, privateTemplate, kLocTokenImportKey) != 0) return -1;
  // The public half repeats the label and id, which ties the two objects together and lets
  // TokenReadPublicKey find it by the same label. It is marked not private, so reading it needs no
  // login.
  std::vector<CK_ATTRIBUTE> publicTemplate = {
      Attr(CKA_CLASS, publicClass),  Attr(CKA_KEY_TYPE, rsaType),
      Attr(CKA_TOKEN, yes),          Attr(CKA_LABEL, label, labelLength),
      Attr(CKA_SUBJECT, subject, subjectLength), Attr(CKA_ID, id, 20),
      Attr(CKA_PRIVATE, no),         Attr(CKA_MODULUS, n.data(), n.size()),
      Attr(CKA_PUBLIC_EXPONENT, e.data(), e.size())};
  return CreateObject(session, publicTemplate, kLocTokenImportKey);
}

int TokenImportCertificate(TokenSession& session, const Cert& cert, const char* label, const std::uint8_t* subject,
                           std::size_t subjectLength, const std::uint8_t id[20]) {
  if (!label || !id) return TokenFail(kErrNullPointer, kLocTokenImportCert);
  std::size_t serialLength = 0, issuerLength = 0, ownSubjectLength = 0;
  // Each lookup runs only if the one before it succeeded, so a non-null ownSubject proves that
  // serial and issuer were found too.
  const std::uint8_t* serial = CertFindSerial(cert, &serialLength);
  const std::uint8_t* issuer = serial ? CertFindIssuer(cert, &issuerLength) : nullptr;
  const std::uint8_t* ownSubject = issuer ? CertFindSubject(cert, &ownSubjectLength) : nullptr;
  if (!ownSubject) return CryptoSetErrorLocation(kModToken, kLocTokenImportCert), -1;
  // With a null subject the caller's subjectLength is ignored and replaced along with the pointer.
  if (!subject) {
    subject = ownSubject;
    subjectLength = ownSubjectLength;
  }
  const CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
  const CK_CERTIFICATE_TYPE x509 = CKC_X_509;
  const CK_BBOOL yes = CK_TRUE;
  std::vector<CK_ATTRIBUTE> attributes = {
      Attr(CKA_ID, id, 20),
      Attr(CKA_LABEL, label, std::strlen(label)),
      Attr(CKA_CLASS, certificateClass),
      Attr(CKA_TOKEN, yes),
      Attr(CKA_CERTIFICATE_TYPE, x509),
      Attr(CKA_SUBJECT, subject, subjectLength),
      Attr(CKA_ISSUER, issuer, issuerLength),
      Attr(CKA_SERIAL_NUMBER, serial, serialLength),
      Attr(CKA_VALUE, cert.der.data(), cert.der.size())};
  return CreateObject(session, attributes, kLocTokenImportCert);
}

int TokenGenerateKeyPair(TokenSession& session, const char* label, int modulusBits,
                         std::unique_ptr<RsaPublicKey>* publicKey) {
  if (!label || !publicKey) return TokenFail(kErrNullPointer, kLocTokenGenerate);
  // Whole bytes are required because the key size is later set to modulusBits / 8: 2048 passes and
  // gives 256, while 2047 is refused.
  if (modulusBits < 512 || modulusBits > kMaxModulusBits || modulusBits % 8)
    return TokenFail(kErrBadParameter, kLocTokenGenerate);
  CK_FUNCTION_LIST* f = session.module->List();
  const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY, publicClass = CKO_PUBLIC_KEY;
  const CK_KEY_TYPE rsaType = CKK_RSA;
  const CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
  const CK_ULONG bits = static_cast<CK_ULONG>(modulusBits);
  const std::uint8_t exponent[] = {0x01, 0x00, 0x01};
  const std::size_t labelLength = std::strlen(label);
  CK_ATTRIBUTE publicTemplate[] = {Attr(CKA_CLASS, publicClass),  Attr(CKA_LABEL, label, labelLength),
                                   Attr(CKA_KEY_TYPE, rsaType),   Attr(CKA_TOKEN, yes),
                                   Attr(CKA_PRIVATE, no),         Attr(CKA_MODULUS_BITS, bits),
                                   Attr(CKA_PUBLIC_EXPONENT, exponent, sizeof(exponent))};
  CK_ATTRIBUTE privateTemplate[] = {Attr(CKA_CLASS, privateClass), Attr(CKA_LABEL, label, labelLength),
                                    Attr(CKA_KEY_TYPE, rsaType), Attr(CKA_TOKEN, yes), Attr(CKA_PRIVATE, yes)};
  CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
  CK_OBJECT_HANDLE publicObject = 0, privateObject = 0;
  // The counts 7 and 5 are the lengths of the two templates and must change with them.
  CK_RV rv = f->C_GenerateKeyPair(session.handle, &mechanism, publicTemplate, 7, privateTemplate, 5, &publicObject,
                                  &privateObject);
  if (rv != CKR_OK) return TokenFail(kErrTokenKeyGeneration, kLocTokenGenerate, rv);
  // The token chose the modulus, so it is read back from the new public object.
  std::unique_ptr<RsaPublicKey> key = ReadPublicKey(session, publicObject, kLocTokenGenerate);
  if (!key) return -1;
  key->size = modulusBits / 8;
  std::uint8_t id[20];
  // The id is derived from the public key and so cannot be part of the templates; it is written to
  // both objects once the pair exists.
  if (KeyIdDigest(*key, id) != 0) return CryptoSetErrorLocation(kModToken, kLocTokenGenerate), -1;
  CK_ATTRIBUTE idAttribute = Attr(CKA_ID, id, sizeof(id));
  // The caller's pointer is assigned after this loop, so a failure on either object leaves it
  // unchanged.
  for (CK_OBJECT_HANDLE object : {publicObject, privateObject}) {
    rv = f->C_SetAttributeValue(session.handle, object, &idAttribute, 1);
    if (rv != CKR_OK) return TokenFail(kErrTokenSetAttribute, kLocTokenGenerate, rv);
  }
  *publicKey = std::move(key);
  return 0;
}

}  // namespace DOCDRV
