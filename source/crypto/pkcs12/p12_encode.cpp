// Writing a PFX: certificates and CRLs in an encryptedData ContentInfo, keys
// as shrouded key bags in a data ContentInfo, and the MAC.
#include <algorithm>
#include <cstdio>

#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/drv_random.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pbe/encrypted_data.h"
#include "crypto/pkcs12/p12_container.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocP12Mac = 0x50;  // PKCS12:P12MAC(n)

// A bag's place in the chain is its local key id, so a key and its
// certificate share one and the depths survive a round trip; the top of
// the chain (depth 0) has none. A bag never placed keeps the id it came with.
Bytes LocalKeyId(const P12Bag& bag) {
  if (bag.depth == kP12Unplaced) return bag.localKeyId;
  if (bag.depth == 0) return {};
  return {bag.depth, 0, 0, 0};
}

void EncodeAttributes(const P12Bag& bag, Bytes& out) {
  const Bytes localKeyId = LocalKeyId(bag);
  if (bag.friendlyName.empty() && localKeyId.empty()) return;
  const std::size_t set = out.size();
  if (!bag.friendlyName.empty()) {
    const std::size_t a = out.size();
    CryptoOidWrite(kOidFriendlyName, out);
    const std::size_t values = out.size();
    Asn1SetTLV(out, kTagBmpString, bag.friendlyName.data(), bag.friendlyName.size());
    Asn1WrapSet(out, values);
    Asn1WrapSequence(out, a);
  }
  if (!localKeyId.empty()) {
    const std::size_t a = out.size();
    CryptoOidWrite(kOidLocalKeyId, out);
    const std::size_t values = out.size();
    Asn1SetOctetString(out, localKeyId.data(), localKeyId.size());
    Asn1WrapSet(out, values);
    Asn1WrapSequence(out, a);
  }
  Asn1WrapSet(out, set);
}

// SafeBag { bagId, [0] value, attributes } around value bytes already in out.
void WrapSafeBag(const P12Bag& bag, std::int32_t type, std::size_t start, Bytes& out) {
  Asn1WrapContext(out, start, 0);
  Bytes id;
  CryptoOidWrite(type, id);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), id.begin(), id.end());
  EncodeAttributes(bag, out);
  Asn1WrapSequence(out, start);
}

int EncodeContext(PbeContext& context, std::int32_t algorithm, std::uint32_t iterations) {
  if (algorithm == kOidPbes2) return PbeUsePbes2(context, iterations);
  context.algorithm = algorithm;
  context.iterations = iterations;
  return PbeMakeSalt(context);
}

}  // namespace

P12WriteOptions::P12WriteOptions()
    : keyAlgorithm(kOidPbes2),
      certAlgorithm(kOidPbes2),
      macDigest(kOidSha256),
      iterations(kPbeWriteIterations) {}

int P12EncodeContainer(const P12Container& container, const char* password, Bytes& out,
                       const P12WriteOptions& options) {
  PbeContextPtr context = PbeContextFromPassword(password);
  // SafeContents of the certificates, from the deepest (the user's) up to
  // the top of the chain, then the CRLs. The list is newest first, so bags
  // of one depth are taken from the back, in the order they were added.
  std::vector<const P12Bag*> order;
  for (auto it = container.bags.rbegin(); it != container.bags.rend(); ++it)
    if ((*it)->kind == kOidCertBag && (*it)->cert) order.push_back(it->get());
  std::stable_sort(order.begin(), order.end(),
                   [](const P12Bag* a, const P12Bag* b) { return a->depth > b->depth; });
  for (auto it = container.bags.rbegin(); it != container.bags.rend(); ++it)
    if ((*it)->kind == kOidCrlBag && !(*it)->crl.empty()) order.push_back(it->get());
  Bytes certs;
  for (const P12Bag* bag : order) {
    const bool cert = bag->kind == kOidCertBag;
    const std::size_t start = certs.size();
    CryptoOidWrite(cert ? kOidX509Certificate : kOidX509Crl, certs);
    const Bytes& der = cert ? bag->cert->der : bag->crl;
    const std::size_t value = certs.size();
    Asn1SetOctetString(certs, der.data(), der.size());
    Asn1WrapContext(certs, value, 0);
    Asn1WrapSequence(certs, start);
    WrapSafeBag(*bag, cert ? kOidCertBag : kOidCrlBag, start, certs);
  }
  Asn1WrapSequence(certs, 0);
  // SafeContents of the keys, each shrouded.
  Bytes keys;
  for (auto it = container.bags.rbegin(); it != container.bags.rend(); ++it) {
    const P12BagPtr& bag = *it;
    if (bag->kind != kOidShroudedKeyBag || !bag->key) continue;
    SecretBytes info;
    info.reserve(8192);
    Bytes& infoBytes = info;
    const std::size_t start = keys.size();
    if (P8EncodePrivateKey(*bag->key, infoBytes) != 0 ||
        EncodeContext(*context, options.keyAlgorithm, options.iterations) != 0 ||
        P8EncryptKey(*context, info.data(), info.size(), keys) != 0)
      return -1;
    WrapSafeBag(*bag, kOidShroudedKeyBag, start, keys);
  }
  Asn1WrapSequence(keys, 0);
  // AuthenticatedSafe { data (keys), encryptedData (certificates) }.
  Bytes authSafe;
  P7EncodeDataContent(keys.data(), keys.size(), authSafe);
  if (EncodeContext(*context, options.certAlgorithm, options.iterations) != 0 ||
      P7EncodeEncryptedData(*context, certs.data(), certs.size(), authSafe) != 0)
    return -1;
  Asn1WrapSequence(authSafe, 0);
  // MacData.
  Bytes salt(8), mac;
  if (!SecureRandomBytes(salt.data(), salt.size())) {
    CryptoSetError(kErrMemory, kModPkcs12, kLocP12Mac + 1, 0);
    return -1;
  }
  if (P12ComputeMac(options.macDigest, context->password, salt, options.iterations,
                    authSafe.data(), authSafe.data() + authSafe.size(), &mac) != 0)
    return -1;
  const std::size_t start = out.size();
  Asn1SetInt(out, 3);
  P7EncodeDataContent(authSafe.data(), authSafe.size(), out);
  const std::size_t macData = out.size();
  if (CryptoOidWrite(options.macDigest, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetNull(out);
  Asn1WrapSequence(out, macData);
  Asn1SetOctetString(out, mac.data(), mac.size());
  Asn1WrapSequence(out, macData);
  Asn1SetOctetString(out, salt.data(), salt.size());
  Asn1SetInt(out, options.iterations);
  Asn1WrapSequence(out, macData);
  Asn1WrapSequence(out, start);
  return 0;
}

int P12SaveFile(const P12Container& container, const std::string& path, const char* password,
                const P12WriteOptions& options) {
  Bytes der;
  if (P12EncodeContainer(container, password, der, options) != 0) return -1;
  return Asn1WriteFile(der.data(), der.size(), path);
}

std::string P12BagAttributesText(const P12Bag& bag) {
  std::string text = "Friendly Name: ";
  if (bag.friendlyName.empty()) {
    text += "NULL";
  } else {
    // UCS-2 big-endian to UTF-8, at most 254 octets.
    Bytes utf8;
    if (UconvConvert(kUconvUcs2, kUconvUtf8, bag.friendlyName.data(), bag.friendlyName.size(),
                     &utf8, 254) < 0)
      return text + "\n";
    text.append(utf8.begin(), utf8.end());
  }
  text += "\nLocal Key ID: ";
  for (std::size_t i = 0; i < 4; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%.2x ", i < bag.localKeyId.size() ? bag.localKeyId[i] : 0);
    text += hex;
  }
  text += "\n";
  return text;
}

void P12PrintBagAttributes(const P12Bag& bag) {
  std::fputs(P12BagAttributesText(bag).c_str(), stdout);
}

}  // namespace DOCDRV
