/*
 * Loads a signing identity from a PKCS #12 container or a token and produces raw RSA signatures
 * and PKCS #7 messages with it. Both load methods first drop the old identity; a container then
 * goes through TakeIdentity, which picks the certificate and key, while a "pkcs11:" path goes
 * through OpenToken. The signing methods need a successful load and prefer the token when one is
 * open. Both message builders share Encode, and the probes run them on filler data to learn a
 * size.
 */
#include "tarvoni/security/pdf_signer.h"

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/rsa/rsa_key.h"

namespace Tarvoni {

namespace {

// ECDSA signatures are DER integers whose length varies by a few bytes.
constexpr std::int32_t kSignatureSlack = 16;

const DOCDRV::P12Bag* FirstBag(const DOCDRV::P12Container& container, std::int32_t kind) {
  for (const DOCDRV::P12BagPtr& bag : container.bags)
    if (bag->kind == kind && (bag->key || bag->cert)) return bag.get();
  return nullptr;
}

// Folds a null message and a failed encoding into kCannotSign with out left empty; otherwise the
// result is the encoded length.
std::int32_t EncodeMessage(const DOCDRV::P7SignedDataPtr& message, DOCDRV::Bytes& out) {
  out.clear();
  if (!message || DOCDRV::P7EncodeSignedData(*message, out) != 0) {
    out.clear();
    return SignErr::kCannotSign;
  }
  return static_cast<std::int32_t>(out.size());
}

} // namespace

// For example, "C=DE,  CN=/Test," becomes "C=DE, CN=Test": the first comma swallows both blanks
// and writes ", ", the slash is dropped, and the last comma finds no text after it and writes
// nothing. A NUL ends the text early.
std::string SignerDisplayName(const std::string& text) {
  std::string out;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;
    if (c == '/') continue;
    if (c == ',') {
      // The casts to unsigned char keep UTF-8 bytes from 0x80 up from counting as blanks where
      // char is signed.
      std::size_t j = i + 1;
      while (j < n && static_cast<unsigned char>(text[j]) <= 0x20 && text[j] != 0) ++j;
      if (j < n && text[j] != 0) out += ", ";
      // j is at least i + 1, so i never moves back, and the loop's ++i lands on the first
      // character after the blanks.
      i = j - 1;
      continue;
    }
    out += static_cast<char>(c);
    if (c == ' ') {
      while (i + 1 < n && static_cast<unsigned char>(text[i + 1]) <= 0x20 && text[i + 1] != 0) ++i;
    }
  }
  return out;
}

std::int32_t CPKCS12Signer::LoadFile(const char* path, const char* password) {
  // m_Certificate and m_PrivateKey point into the container or token released here, so they must
  // be reset along with it. The old identity is gone even if the new load fails.
  m_Container.reset();
  m_Token.reset();
  m_Certificate = nullptr;
  m_PrivateKey = nullptr;
  // TakeIdentity reads the crypto error to explain a failed load, so one left by earlier work must
  // be cleared first.
  DOCDRV::CryptoClearError();
  if (!path || !*path) return SignErr::kCannotOpenCertFile;
  if (std::strncmp(path, "pkcs11:", 7) == 0) return OpenToken(path, password);
  m_Container = DOCDRV::P12LoadFile(path, password ? password : "");
  return TakeIdentity();
}

std::int32_t CPKCS12Signer::LoadMemory(const std::uint8_t* data, std::size_t length, const char* password) {
  m_Container.reset();
  m_Token.reset();
  m_Certificate = nullptr;
  m_PrivateKey = nullptr;
  DOCDRV::CryptoClearError();
  // 0x30 is the DER tag of a SEQUENCE, the outermost element of a PKCS #12 file; other data is
  // refused before parsing.
  if (!data || length == 0 || data[0] != 0x30) return SignErr::kCannotOpenCertFile;
  m_Container = DOCDRV::P12Parse(data, length, password ? password : "");
  return TakeIdentity();
}

// m_PrivateKey stays null on this path because the token does the signing. That is why the size,
// kind and signing methods test m_Token before they use m_PrivateKey.
std::int32_t CPKCS12Signer::OpenToken(const char* uri, const char* pin) {
  DOCDRV::TokenKeyLocation location;
  if (!DOCDRV::TokenParseUri(uri, &location)) return SignErr::kCannotOpenCertFile;
  m_Token = DOCDRV::TokenSigningKey::Open(location, pin);
  if (!m_Token) return SignErr::kCannotOpenCertFile;
  m_Certificate = &m_Token->Certificate();
  if (!m_Certificate->publicKey) return SignErr::kNoPublicKey;
  return 0;
}

// The order of the checks decides the code reported: a container with neither certificate nor key
// gives kNoUserCert, and one with a usable certificate but no key gives kNoPrivateKey.
std::int32_t CPKCS12Signer::TakeIdentity() {
  if (!m_Container) {
    const std::uint32_t error = DOCDRV::CryptoGetError();
    // The password opened the container, but a key or certificate in it has
    // an algorithm or curve the toolkit does not offer: no usable key.
    if (DOCDRV::KeyErrorIsUnsupportedAlgorithm(error)) return SignErr::kNoPublicKey;
    // Whatever else kept the container closed (a wrong password, damage, a
    // protection algorithm the toolkit does not offer) has the one message
    // of this code.
    return SignErr::kCannotOpenCertFile;
  }
  const DOCDRV::P12Bag* keyBag = FirstBag(*m_Container, DOCDRV::kOidShroudedKeyBag);
  // The user certificate is the one that belongs to the key; without such
  // a certificate the first one is taken and the pair test below fails.
  const DOCDRV::Cert* cert = nullptr;
  for (const DOCDRV::P12BagPtr& bag : m_Container->bags) {
    if (bag->kind != DOCDRV::kOidCertBag || !bag->cert) continue;
    if (!cert) cert = bag->cert.get();
    // KeyMatchesPublic returns 0 for a match. With certificates A and B and a key belonging to B,
    // A is taken first, then replaced by B, and the search ends.
    if (keyBag && bag->cert->publicKey && DOCDRV::KeyMatchesPublic(*keyBag->key, *bag->cert->publicKey) == 0) {
      cert = bag->cert.get();
      break;
    }
  }
  m_Certificate = cert;
  if (!m_Certificate) return SignErr::kNoUserCert;
  if (!m_Certificate->publicKey) return SignErr::kNoPublicKey;
  if (!keyBag) return SignErr::kNoPrivateKey;
  m_PrivateKey = keyBag->key.get();
  if (DOCDRV::KeyMatchesPublic(*m_PrivateKey, *m_Certificate->publicKey) != 0) return SignErr::kKeyMismatch;
  return 0;
}

// Five entries are tested in the order 0, 4, 1, 3, 2, 2; testing the middle twice does no harm.
// Among several common names the one nearest an end wins, the front one on a tie. An empty subject
// makes the bound -1, so the loop is skipped.
std::optional<std::string> CPKCS12Signer::FindNameAttribute() const {
  if (!m_Certificate) return std::nullopt;
  const auto& entries = m_Certificate->subject.entries;
  const int n = static_cast<int>(entries.size());
  // From both ends towards the middle: the common name is usually first or last.
  for (int i = 0; i <= n - 1 - i; ++i) {
    for (const int at : {i, n - 1 - i})
      if (entries[static_cast<std::size_t>(at)].attributeType == DOCDRV::kOidCommonName)
        return DOCDRV::DNValueText(entries[static_cast<std::size_t>(at)]);
  }
  return std::nullopt;
}

std::string CPKCS12Signer::GetSignerName() const {
  return m_Certificate ? SignerDisplayName(m_Certificate->subjectText) : std::string();
}

// Success returns the length of the DER element, which is above 0 because an empty one is refused.
std::int32_t CPKCS12Signer::GetCertificateDER(DOCDRV::Bytes& out) const {
  out.clear();
  if (!m_Certificate || m_Certificate->der.empty()) return SignErr::kCannotOpenCertFile;
  out = m_Certificate->der;
  return static_cast<std::int32_t>(out.size());
}

std::int32_t CPKCS12Signer::GetSignatureSize() const {
  if (m_Token) return m_Token->Size();
  return m_PrivateKey ? m_PrivateKey->size : 0;
}

bool CPKCS12Signer::IsRSA() const {
  if (m_Token) return m_Token->Kind() == DOCDRV::kKeyRsaPrivate;
  return m_PrivateKey && m_PrivateKey->kind == DOCDRV::kKeyRsaPrivate;
}

std::int32_t CPKCS12Signer::SignDigest(const std::uint8_t digest[20], DOCDRV::Bytes& out) const {
  out.clear();
  // IsRSA is also false when no key is loaded, so past this check m_PrivateKey is set whenever
  // m_Token is not, and the cast to RsaPrivateKey fits its kind.
  if (!IsRSA() || !digest) return SignErr::kCannotSign;
  if (m_Token) {
    if (m_Token->SignDigest(digest, 20, DOCDRV::kOidSha1, &out) != 0) {
      out.clear();
      return SignErr::kCannotSign;
    }
    return static_cast<std::int32_t>(out.size());
  }
  if (DOCDRV::Pkcs1SignDigest(static_cast<const DOCDRV::RsaPrivateKey&>(*m_PrivateKey), digest, 20,
                              DOCDRV::kOidSha1, &out) != 0) {
    out.clear();
    return SignErr::kCannotSign;
  }
  return static_cast<std::int32_t>(out.size());
}

std::int32_t CPKCS12Signer::Encode(const std::uint8_t* data, std::size_t length, std::int32_t digest, bool detached,
                                   DOCDRV::Bytes& out) const {
  if (m_Token) {
    const DOCDRV::TokenSigningKey& token = *m_Token;
    // The callback lets the message builder obtain a signature without holding a private key. It
    // borrows the token by reference, so it must not outlive m_Token.
    const DOCDRV::P7SignFunction sign = [&token](const DOCDRV::Bytes& value, std::int32_t algorithm,
                                                 DOCDRV::Bytes* signature) {
      return token.SignDigest(value.data(), value.size(), algorithm, signature);
    };
    return EncodeMessage(DOCDRV::P7NewSignedDataWithSigner(*m_Certificate, {}, token.Kind(), sign, data, length,
                                                           digest, detached),
                         out);
  }
  if (!m_Container || !m_PrivateKey) return SignErr::kCannotSign;
  return EncodeMessage(DOCDRV::P7NewSignedData(*m_Container, data, length, digest, detached), out);
}

// The 20 digest bytes are themselves the data of the message, with SHA-1 as its digest algorithm
// and detached off so that they are embedded.
std::int32_t CPKCS12Signer::CreatePKCS7(const std::uint8_t digest[20], DOCDRV::Bytes& out) const {
  if (!digest) return SignErr::kCannotSign;
  return Encode(digest, 20, DOCDRV::kOidSha1, false, out);
}

std::int32_t CPKCS12Signer::ProbePKCS7Size() const {
  std::uint8_t digest[20];
  for (std::uint8_t& b : digest) b = '0';
  DOCDRV::Bytes out;
  return CreatePKCS7(digest, out);
}

std::int32_t CPKCS12Signer::CreateDetachedPKCS7(const std::uint8_t* data, std::size_t length,
                                                DOCDRV::Bytes& out) const {
  // Null data is accepted with length 0, which signs empty content.
  if (!data && length) return SignErr::kCannotSign;
  return Encode(data, length, DOCDRV::kOidSha256, true, out);
}

std::int32_t CPKCS12Signer::ProbeDetachedSize() const {
  // One byte is enough, since a detached message does not carry the data it signs.
  const std::uint8_t sample[1] = {'0'};
  DOCDRV::Bytes out;
  const std::int32_t size = CreateDetachedPKCS7(sample, sizeof(sample), out);
  // A negative code passes through unchanged, as adding the slack would turn it into a different
  // code. A size of 1500 becomes 1516.
  return size < 0 ? size : size + kSignatureSlack;
}

} // namespace Tarvoni
