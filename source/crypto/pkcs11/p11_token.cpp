/*
 * Turns a "pkcs11:" URI into a key location, opens the key it names and signs digests with it on
 * the token. TokenParseUri fills the location, and Open uses it to load the module, pick the slot,
 * start a session, log in and look up the key and its certificate. The key record owns that
 * session, and SignDigest reuses its handle and the key object for each signature. The key kind
 * found by Open decides the mechanism, the input and the form of the signature.
 */
#include "crypto/pkcs11/p11_token.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs11/p11_objects.h"
#include "crypto/pkcs11/p11_session.h"
#include "crypto/rsa/pkcs1.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocSign = 67;

int Fail(std::uint32_t reason, std::uint32_t location, CK_RV rv = 0) { return TokenFail(reason, location, rv); }

// Decodes escapes such as "a%2Fb" to "a/b". A percent sign without two characters after it, as in
// "50%", or one followed by text that is no number, as in "%zz", is copied as it stands.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string hex = text.substr(i + 1, 2);
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      if (hex.size() == 2 && end == hex.c_str() + 2) {
        out += static_cast<char>(value);
        // Together with the loop's own step this moves past all three characters of the escape.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void ApplyAttributes(const std::string& list, char separator, TokenKeyLocation* location) {
  std::size_t at = 0;
  // At the last item end equals the list's size, so at becomes size + 1 and the loop stops. An
  // empty list gives one empty item, which has no '=' and is ignored.
  while (at <= list.size()) {
    std::size_t end = list.find(separator, at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) {
      const std::string key = item.substr(0, eq);
      // Decoding comes after the split, so an escaped separator such as %3B stays part of its
      // value. Unknown names are ignored, and a repeated name takes the last value.
      const std::string value = PercentDecode(item.substr(eq + 1));
      if (key == "token") location->tokenLabel = value;
      else if (key == "object") location->objectLabel = value;
      else if (key == "module-path") location->modulePath = value;
      else if (key == "slot-id") location->slotId = std::strtol(value.c_str(), nullptr, 10);
    }
    at = end + 1;
  }
}

// An unsigned big-endian number as a DER INTEGER.
void AppendInteger(Bytes& out, const std::uint8_t* p, std::size_t n) {
  // The last byte is kept, so zero remains one byte.
  while (n > 1 && *p == 0) {
    ++p;
    --n;
  }
  Bytes content;
  // DER integers are signed, so a set top bit would read as negative: 00 00 8F is stripped to 8F
  // and then written as 00 8F.
  if (n == 0 || (p[0] & 0x80)) content.push_back(0);
  content.insert(content.end(), p, p + n);
  Asn1SetTLV(out, kTagInteger, content.data(), content.size());
}

}  // namespace

bool TokenParseUri(const std::string& uri, TokenKeyLocation* location) {
  static const char kScheme[] = "pkcs11:";
  if (!location || uri.compare(0, sizeof(kScheme) - 1, kScheme) != 0) return false;
  *location = TokenKeyLocation();
  const std::string rest = uri.substr(sizeof(kScheme) - 1);
  const std::size_t query = rest.find('?');
  // Without a query, npos makes substr take the whole rest. Both halves accept the same names, and
  // the query is applied second, so its values win.
  ApplyAttributes(rest.substr(0, query), ';', location);
  if (query != std::string::npos) ApplyAttributes(rest.substr(query + 1), '&', location);
  return !location->modulePath.empty() && !location->objectLabel.empty();
}

// Defined here because TokenSession is an incomplete type in the header, and unique_ptr needs the
// full type to delete it.
TokenSigningKey::~TokenSigningKey() = default;

std::unique_ptr<TokenSigningKey> TokenSigningKey::Open(const TokenKeyLocation& location, const char* pin) {
  std::shared_ptr<TokenModule> module = TokenModule::Load(location.modulePath);
  if (!module) return nullptr;
  CK_SLOT_ID slot = 0;
  if (TokenFindSlot(*module, location.tokenLabel, location.slotId, &slot) != 0) return nullptr;
  std::unique_ptr<TokenSigningKey> key(new TokenSigningKey());
  // PKCS #11 requires the serial flag; without the read-write flag the session is read-only, which
  // is enough for signing.
  key->m_Session = TokenSessionOpen(module, slot, CKF_SERIAL_SESSION);
  if (!key->m_Session) return nullptr;
  TokenSession& session = *key->m_Session;
  // With a null or empty PIN no login is tried, and the key is found only if the token shows it
  // without one.
  if (pin && *pin && TokenLogin(session, CKU_USER, pin) != 0) return nullptr;
  // Any key type: RSA and EC keys are told apart below.
  if (TokenFindByLabel(session, CKO_PRIVATE_KEY, ~0UL, location.objectLabel, &key->m_KeyObject, kLocTokenOpen) != 0)
    return nullptr;
  Bytes keyType;
  if (TokenReadAttribute(session, key->m_KeyObject, CKA_KEY_TYPE, &keyType, kLocTokenOpen) != 0 ||
      keyType.size() != sizeof(CK_KEY_TYPE))
    return TokenFail(kErrTokenGetAttribute, kLocTokenOpen), nullptr;
  CK_KEY_TYPE type = 0;
  // The value is a native CK_KEY_TYPE, so its size is checked above and its bytes are copied
  // instead of casting the buffer pointer.
  std::memcpy(&type, keyType.data(), sizeof(type));
  if (type == CKK_RSA) {
    Bytes modulus;
    if (TokenReadAttribute(session, key->m_KeyObject, CKA_MODULUS, &modulus, kLocTokenOpen) != 0) return nullptr;
    std::size_t n = modulus.size();
    // Leading zeros are not part of the modulus size: 257 bytes that start with a single 00 give
    // 256.
    for (std::size_t i = 0; i < modulus.size() && modulus[i] == 0; ++i) --n;
    key->m_Kind = kKeyRsaPrivate;
    key->m_Size = static_cast<std::int32_t>(n);
  } else if (type == CKK_EC) {
    key->m_Kind = kKeyEcPrivate;
    // P-521 numbers take up to 66 bytes, or 68 with tag and length; two of them and a 3-byte
    // sequence header make 139, within this 141.
    key->m_Size = 2 * 66 + 9;  // the DER bound of an ECDSA signature up to P-521
  } else {
    return TokenFail(kErrUnsupportedAlgorithm, kLocTokenOpen), nullptr;
  }
  // The certificate must carry the key's label; without it the whole open fails.
  key->m_Cert = TokenReadCertificate(session, location.objectLabel.c_str());
  if (!key->m_Cert) return nullptr;
  return key;
}

int TokenSigningKey::SignDigest(const std::uint8_t* digest, std::size_t length, std::int32_t digestAlgorithm,
                         Bytes* signature) const {
  if (!digest || !signature || !m_Session) return Fail(kErrBadParameter, kLocSign);
  CK_FUNCTION_LIST* f = m_Session->module->List();
  Bytes input;
  CK_MECHANISM mechanism{m_Kind == kKeyRsaPrivate ? CKM_RSA_PKCS : CKM_ECDSA, nullptr, 0};
  if (m_Kind == kKeyRsaPrivate) {
    // CKM_RSA_PKCS adds the padding but not the DigestInfo, so that is built here. ECDSA takes the
    // bare digest, and digestAlgorithm is not used for it.
    if (Pkcs1EncodeDigestInfo(digest, length, digestAlgorithm, input) != 0) return -1;
  } else {
    input.assign(digest, digest + length);
  }
  CK_RV rv = f->C_SignInit(m_Session->handle, &mechanism, m_KeyObject);
  if (rv != CKR_OK) return Fail(kErrTokenSign, kLocSign, rv);
  unsigned char out[1024];
  CK_ULONG outLength = sizeof(out);
  rv = f->C_Sign(m_Session->handle, input.data(), input.size(), out, &outLength);
  if (rv != CKR_OK || outLength == 0 || outLength > sizeof(out)) return Fail(kErrTokenSign, kLocSign, rv);
  // AppendInteger adds to the end, so old content must go first. Until this point a failure leaves
  // the caller's buffer as it was.
  signature->clear();
  if (m_Kind == kKeyRsaPrivate) {
    signature->assign(out, out + outLength);
    return 0;
  }
  // The token gives r and s side by side; CMS wants them as DER integers.
  if (outLength % 2) return Fail(kErrTokenSign, kLocSign);
  // Each half has the same fixed width, so 64 bytes split into 32 for r and 32 for s.
  AppendInteger(*signature, out, outLength / 2);
  AppendInteger(*signature, out + outLength / 2, outLength / 2);
  Asn1WrapSequence(*signature, 0);
  return 0;
}

}  // namespace DOCDRV
