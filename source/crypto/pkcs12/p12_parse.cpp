// Reading a PFX: version, the MAC over the AuthenticatedSafe (checked
// before anything is decrypted), its ContentInfos and their bags.
#include <cstdio>
#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pbe/encrypted_data.h"
#include "crypto/pbe/hmac.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/sign/digest_algorithms.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocAsn1P12 = 0xC0;  // ASN1:ASN1P12(n)
constexpr std::uint32_t kLocP12Mac = 0x50;   // PKCS12:P12MAC(n)
constexpr std::uint32_t kLocFileRead = 0x40;  // ASN1:ASN1FILE(0)
// Containers are small; a stream that goes on is refused past this.
constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 28;

std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return nullptr;
}
int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// A DER element inside [p, end): its content range.
struct Element {
  const std::uint8_t* content = nullptr;
  const std::uint8_t* end = nullptr;
  const std::uint8_t* next = nullptr;  // just past the element
};

// Reads the definite-length element at p with the identifier.
bool Take(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t identifier, Element* e) {
  std::int32_t header = 0, length = 0;
  if (p >= end || *p != identifier || !Asn1Header(p, end, &header, &length, kLocAsn1P12))
    return false;
  e->content = p + header;
  e->end = e->content + length;
  e->next = e->end;
  return true;
}

// Friendly name and local key id. An attribute of an unknown type is
// noted ("unsupported parameter") and passed over. Other known types are
// passed over too: common tools write them (openssl's trusted key usage,
// for one), and refusing a container for an attribute the signer
// does not need would refuse keys that every other reader takes.
int ParseBagAttributes(const std::uint8_t* p, const std::uint8_t* end, P12Bag& bag) {
  Element set;
  if (p >= end) return 0;
  if (!Take(p, end, kTagSet, &set)) return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 6);
  for (const std::uint8_t* a = set.content; a < set.end;) {
    Element attribute, values;
    std::int32_t size = 0;
    if (!Take(a, set.end, kTagSequence, &attribute))
      return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 6);
    a = attribute.next;
    const std::int32_t type = CryptoOidRead(attribute.content, attribute.end, &size);
    if (type < 0 || !Take(attribute.content + size, attribute.end, kTagSet, &values))
      return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 6);
    if (type == 0) CryptoSetError(kErrUnsupportedParameter, kModAsn1, kLocAsn1P12 + 6, 0);
    if (type == kOidFriendlyName) {
      Element text;
      if (!Take(values.content, values.end, kTagBmpString, &text) ||
          (text.end - text.content) % 2)
        return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 6);
      bag.friendlyName.assign(text.content, text.end);
    } else if (type == kOidLocalKeyId) {
      if (Asn1GetOctetString(values.content, values.end, &size, &bag.localKeyId) != 0)
        return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 6);
    }
  }
  return 0;
}

KeyPtr DecodeKeyInfo(const SecretBytes& plain, std::uint32_t location) {
  if (plain.empty()) return FailNull(kErrBadFormat, kModAsn1, location);
  return P8DecodePrivateKey(plain.data(), plain.size());
}

// One SafeBag; the parsed bag goes to the front of the container's list.
int ParseSafeBag(const std::uint8_t* p, const std::uint8_t* end, PbeContext& context,
                 P12Container& container) {
  Element safeBag, value;
  std::int32_t size = 0;
  if (!Take(p, end, kTagSequence, &safeBag)) return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
  const std::int32_t type = CryptoOidRead(safeBag.content, safeBag.end, &size);
  if (type < 0 || !Take(safeBag.content + size, safeBag.end, 0xA0, &value))
    return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
  auto bag = std::make_unique<P12Bag>();
  switch (type) {
    case kOidShroudedKeyBag: {
      SecretBytes plain;
      if (P8DecryptKey(context, value.content, value.end, &plain) != 0) {
        // A key that does not decrypt is a damaged bag; a scheme the toolkit
        // does not offer keeps its own reason, so it is not taken for one.
        if ((CryptoGetError() & 0xFFFF) == kErrBadPadding)
          return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 5);
        CryptoSetErrorLocation(kModAsn1, kLocAsn1P12 + 5);
        return -1;
      }
      bag->key = DecodeKeyInfo(plain, kLocAsn1P12 + 5);
      if (!bag->key) return -1;
      bag->kind = kOidShroudedKeyBag;
      break;
    }
    case kOidKeyBag: {
      // Any key algorithm the toolkit can sign with is read, not RSA alone:
      // openssl writes EC and DSA keys in plain key bags just the same.
      Element info;
      if (!Take(value.content, value.end, kTagSequence, &info))
        return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 4);
      bag->key = P8DecodePrivateKey(value.content, static_cast<std::size_t>(info.next - value.content));
      if (!bag->key) return -1;
      bag->kind = kOidShroudedKeyBag;
      break;
    }
    case kOidCertBag:
    case kOidCrlBag: {
      const bool cert = type == kOidCertBag;
      const std::uint32_t location = kLocAsn1P12 + (cert ? 2 : 3);
      Element inner, explicitValue;
      Bytes der;
      if (!Take(value.content, value.end, kTagSequence, &inner) ||
          CryptoOidRead(inner.content, inner.end, &size) != (cert ? kOidX509Certificate : kOidX509Crl) ||
          !Take(inner.content + size, inner.end, 0xA0, &explicitValue) ||
          Asn1GetOctetString(explicitValue.content, explicitValue.end, &size, &der) != 0)
        return Fail(kErrBadFormat, kModAsn1, location);
      if (cert) {
        bag->cert = CertDecode(der.data(), der.size());
        if (!bag->cert) return -1;
      } else {
        if (!CrlDecode(der.data(), der.size())) return -1;
        bag->crl = der;
      }
      bag->kind = type;
      break;
    }
    default:
      return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
  }
  if (ParseBagAttributes(value.next, safeBag.end, *bag) != 0) return -1;
  P12PushBag(container, std::move(bag));
  return 0;
}

// SafeContents, of definite or indefinite length.
int ParseSafeContents(const Bytes& contents, PbeContext& context, P12Container& container) {
  const std::uint8_t* p = contents.data();
  const std::uint8_t* end = p + contents.size();
  if (!Asn1Enter(p, end, kTagSequence)) return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
  while (p < end) {
    const std::uint8_t* next = Asn1Skip(p, end);
    if (!next) return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
    if (ParseSafeBag(p, end, context, container) != 0) return -1;
    p = next;
  }
  return 0;
}

int ParseAuthSafe(const Bytes& authSafe, PbeContext& context, P12Container& container) {
  // The SEQUENCE OF ContentInfo may have an indefinite length (BER
  // writers use it); its contents then end before the end-of-contents.
  const std::uint8_t* p = authSafe.data();
  const std::uint8_t* end = p + authSafe.size();
  if (!Asn1Enter(p, end, kTagSequence)) return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
  // First every ContentInfo is opened, then the bags are read in order.
  std::vector<SecretBytes> contents;
  for (int i = 0; i < kP12MaxContentInfos && p < end; ++i) {
    Element info;
    std::int32_t size = 0;
    const std::uint8_t* next = Asn1Skip(p, end);
    if (!next || !Take(p, end, kTagSequence, &info))
      return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
    const std::int32_t type = CryptoOidRead(info.content, info.end, &size);
    contents.emplace_back();
    if (type == kOidData) {
      Bytes data;
      if (P7ReadDataContent(p, next, &data) != 0) return -1;
      contents.back().assign(data.begin(), data.end());
      WipeMemory(data.data(), data.size());
    } else if (type == kOidEncryptedData) {
      if (P7DecryptContent(context, p, next, &contents.back()) != 0) return -1;
    } else {
      return Fail(kErrBadFormat, kModAsn1, kLocAsn1P12 + 1);
    }
    p = next;
  }
  // Every bag of a data content is read, not only a first shrouded key:
  // openssl puts unencrypted certificates there (-certpbe NONE), and they
  // are needed to sign.
  for (const SecretBytes& c : contents)
    if (ParseSafeContents(c, context, container) != 0) return -1;
  return 0;
}

std::int32_t MacDigest(std::int32_t algorithm) {
  switch (algorithm) {
    case kOidSha1:
    case kOidSha256:
    case kOidSha384:
    case kOidSha512:
      return algorithm;
    default:
      return -1;
  }
}

// MacData = SEQUENCE { DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }.
int VerifyMac(const std::uint8_t* p, const std::uint8_t* end, const Bytes& authSafe,
              const PbeContext& context) {
  const std::uint32_t loc = kLocP12Mac + 2;
  Element macData, digestInfo, algorithm;
  std::int32_t size = 0;
  if (!Take(p, end, kTagSequence, &macData) ||
      !Take(macData.content, macData.end, kTagSequence, &digestInfo) ||
      !Take(digestInfo.content, digestInfo.end, kTagSequence, &algorithm))
    return Fail(kErrBadFormat, kModPkcs12, loc);
  const std::int32_t digest = MacDigest(CryptoOidRead(algorithm.content, algorithm.end));
  if (digest < 0) return Fail(kErrUnsupportedAlgorithm, kModPkcs12, loc);
  Bytes stored, salt;
  if (Asn1GetOctetString(algorithm.next, digestInfo.end, &size, &stored) != 0 ||
      Asn1GetOctetString(digestInfo.next, macData.end, &size, &salt) != 0)
    return Fail(kErrBadFormat, kModPkcs12, loc);
  std::uint32_t iterations = 1;
  const std::uint8_t* q = digestInfo.next + size;
  if (q < macData.end) {
    iterations = Asn1GetInt(q, macData.end, &size);
    if (!size || iterations == 0) return Fail(kErrBadFormat, kModPkcs12, loc);
  }
  if (iterations > kPbeMaxIterations) return Fail(kErrBadParameter, kModPkcs12, loc);
  Bytes mac;
  if (P12ComputeMac(digest, context.password, salt, iterations, authSafe.data(),
                    authSafe.data() + authSafe.size(), &mac) != 0)
    return -1;
  // Compared in full whatever differs, so the time does not tell where.
  unsigned diff = static_cast<unsigned>(stored.size() ^ mac.size());
  for (std::size_t i = 0; i < mac.size(); ++i)
    diff |= static_cast<unsigned>(mac[i] ^ (i < stored.size() ? stored[i] : 0));
  if (diff) return Fail(kErrP12BadMac, kModPkcs12, loc);
  return 0;
}

}  // namespace

void P12PushBag(P12Container& container, P12BagPtr bag) {
  container.bags.insert(container.bags.begin(), std::move(bag));
}

int P12ComputeMac(std::int32_t digest, const Bytes& password, const Bytes& salt,
                  std::uint32_t iterations, const std::uint8_t* element, const std::uint8_t* end,
                  Bytes* mac) {
  std::int32_t total = 0;
  if (!Asn1Skip(element, end, &total)) return Fail(kErrBadFormat, kModPkcs12, kLocP12Mac);
  const int length = DigestLength(digest);
  SecretBytes key;
  if (length < 0 || P12Derive(digest, password.data(), password.size(), salt.data(), salt.size(),
                              iterations, 3, static_cast<std::size_t>(length), &key) != 0)
    return Fail(kErrUnsupportedAlgorithm, kModPkcs12, kLocP12Mac);
  mac->assign(static_cast<std::size_t>(length), 0);
  return HmacDigest(digest, key.data(), key.size(), element, static_cast<std::size_t>(total),
                    mac->data());
}

P12ContainerPtr P12Parse(const std::uint8_t* der, std::size_t length, const char* password) {
  if (!der) return FailNull(kErrBadFormat, kModAsn1, kLocAsn1P12);
  // The PFX SEQUENCE too may have an indefinite length.
  const std::uint8_t* p = der;
  const std::uint8_t* end = der + length;
  std::int32_t size = 0;
  if (!Asn1Enter(p, end, kTagSequence)) return FailNull(kErrBadFormat, kModAsn1, kLocAsn1P12);
  auto container = std::make_unique<P12Container>();
  container->version = static_cast<std::int32_t>(Asn1GetInt(p, end, &size));
  if (!size) return FailNull(kErrBadFormat, kModAsn1, kLocAsn1P12);
  if (container->version != 3) return FailNull(kErrBadVersion, kModAsn1, kLocAsn1P12);
  p += size;
  const std::uint8_t* macData = Asn1Skip(p, end);
  Bytes authSafe;
  if (!macData) return FailNull(kErrBadFormat, kModAsn1, kLocAsn1P12);
  if (P7ReadDataContent(p, macData, &authSafe) != 0) return nullptr;
  PbeContextPtr context = PbeContextFromPassword(password);
  if (macData >= end) return FailNull(kErrBadFormat, kModPkcs12, kLocP12Mac + 2);
  if (VerifyMac(macData, end, authSafe, *context) != 0) {
    // Older toolkits took each byte of a password beyond ASCII as one
    // character. When the MAC does not match the characters, the bytes are
    // tried; the form that matches also decrypts the bags.
    if ((CryptoGetError() & 0xFFFF) != kErrP12BadMac || !PbeSwapPasswordForms(*context) ||
        VerifyMac(macData, end, authSafe, *context) != 0)
      return nullptr;
  }
  if (ParseAuthSafe(authSafe, *context, *container) != 0) return nullptr;
  return container;
}

P12ContainerPtr P12LoadHandle(std::FILE* source, const char* password) {
  if (!source) return FailNull(kErrCannotOpenFile, kModAsn1, kLocFileRead);
  Bytes der;
  std::uint8_t chunk[4096];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, source);
    if (der.size() + n > kMaxStreamBytes) return FailNull(kErrMemory, kModAsn1, kLocFileRead);
    der.insert(der.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(source)) return FailNull(kErrCannotReadFile, kModAsn1, kLocFileRead);
  if (der.empty()) return FailNull(kErrCannotOpenFile, kModAsn1, kLocFileRead);
  if (der[0] != kTagSequence) return FailNull(kErrNotAsn1, kModAsn1, kLocFileRead);
  return P12Parse(der.data(), der.size(), password);
}

P12ContainerPtr P12LoadFile(const std::string& path, const char* password) {
  Bytes der;
  if (Asn1ReadFile(path, &der) != 0) return nullptr;
  return P12Parse(der.data(), der.size(), password);
}

}  // namespace DOCDRV
