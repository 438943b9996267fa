#pragma once
// Objects on a token, in a session the caller opened and logged in: the
// public key and certificate of a label read back, an RSA private key (with
// its public half) and a certificate imported, and an RSA key pair made by
// the token. Failures set the error word (module 93).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs11/p11_session.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// n and e of the token's RSA public key of the label; null on failure.
std::unique_ptr<RsaPublicKey> TokenReadPublicKey(TokenSession& session, const char* label);
// The X.509 certificate of the label, decoded from its value; null on failure.
std::unique_ptr<Cert> TokenReadCertificate(TokenSession& session, const char* label);

// Creates the private key (sensitive, private; for signing, decryption and
// unwrapping) and its public key under the label, the subject DER and the
// 20-byte id. The key must be an RSA private key ("unsupported algorithm").
// 0 or -1; a failure after the private key was created leaves it there.
int TokenImportPrivateKey(TokenSession& session, const CryptoKey& key, const char* label,
                          const std::uint8_t* subject, std::size_t subjectLength, const std::uint8_t id[20]);
// Creates the certificate object under the label and id; subject, when
// given, replaces the certificate's own subject attribute. 0 or -1.
int TokenImportCertificate(TokenSession& session, const Cert& cert, const char* label, const std::uint8_t* subject,
                           std::size_t subjectLength, const std::uint8_t id[20]);
// Has the token make an RSA key pair of the modulus size under the label
// (public exponent 65537), gives both halves the public key's identifier
// (KeyIdDigest) as id, and returns the public key. 0 or -1.
int TokenGenerateKeyPair(TokenSession& session, const char* label, int modulusBits,
                         std::unique_ptr<RsaPublicKey>* publicKey);

}  // namespace DOCDRV
