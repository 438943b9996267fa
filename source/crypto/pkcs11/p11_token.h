#pragma once
// Keys on a security token, reached through its PKCS #11 module loaded at
// run time: the module found by path, the token by label (or the first
// token), the private key and its certificate by label, and signatures made
// by the token. The PIN is held only as long as the key and wiped after.

#include <cstdint>
#include <memory>
#include <string>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// Where a token key is: the parts of a "pkcs11:" URI (RFC 7512) the
// toolkit understands: token, object, slot-id and module-path.
struct TokenKeyLocation {
  std::string modulePath;
  std::string tokenLabel;   // empty: the first slot with a token
  std::string objectLabel;  // the key's and its certificate's label
  long slotId = -1;
};

// Parses "pkcs11:token=T;object=K?module-path=/lib/x.so"; false when the
// text is not such a URI or names no module or object.
bool TokenParseUri(const std::string& uri, TokenKeyLocation* location);

class TokenModule;
struct TokenSession;

// A key on a token held open for signing: one session, logged in, for the
// life of the record.
class TokenSigningKey {
 public:
  ~TokenSigningKey();
  TokenSigningKey(const TokenSigningKey&) = delete;
  TokenSigningKey& operator=(const TokenSigningKey&) = delete;

  // Opens the module, finds the token, logs in with the PIN and finds the
  // private key and the certificate of that label. Null with the toolkit's
  // error word set (module 93) on failure.
  static std::unique_ptr<TokenSigningKey> Open(const TokenKeyLocation& location, const char* pin);

  // kKeyRsaPrivate or kKeyEcPrivate.
  std::int32_t Kind() const { return m_Kind; }
  // Signature size in bytes (RSA modulus length; for EC the DER bound).
  std::int32_t Size() const { return m_Size; }
  const Cert& Certificate() const { return *m_Cert; }
  // Signs a digest with the token: PKCS #1 v1.5 over the DigestInfo for
  // RSA, ECDSA as a DER SEQUENCE of r and s for EC. 0 or -1.
  int SignDigest(const std::uint8_t* digest, std::size_t length, std::int32_t digestAlgorithm, Bytes* signature) const;

 private:
  TokenSigningKey() = default;
  std::unique_ptr<TokenSession> m_Session;
  unsigned long m_KeyObject = 0;
  std::int32_t m_Kind = 0, m_Size = 0;
  std::unique_ptr<Cert> m_Cert;
};

}  // namespace DOCDRV
