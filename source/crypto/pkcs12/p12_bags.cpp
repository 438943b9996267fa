// Adding, naming, moving, copying and measuring the bags of a PKCS #12
// container.
#include "crypto/pkcs12/p12_bags.h"

#include <iterator>
#include <string>
#include <vector>

#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pbe/secret_bytes.h"
#include "crypto/x509/cert_list.h"
#include "crypto/x509/cert_locate.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocP12AddBag = 0x61;  // PKCS12:P12TOOL(1)
constexpr std::uint32_t kLocP12Dup = 0x63;     // PKCS12:P12TOOL(3)
constexpr std::uint32_t kLocP12Size = 0x28;    // PKCS12:P12ASN1(8)

// Size bound. The older PBE algorithms (triple DES and RC2 with a SHA-1
// MAC) fit in 128 octets for the PFX frame and 152 per key bag besides the
// key. The writer's PBES2 with AES-256 spends up to this much more on each
// encryption (its nested algorithm identifier, IV and a 16-octet padding
// block), and a SHA-2 MAC up to kP12MacAllowance more on MacData.
constexpr std::int64_t kP12FrameBound = 128, kP12KeyBagBound = 152, kP12CertBagBound = 88,
                       kP12OtherBagBound = 24, kP12NameBound = 20;
constexpr std::int64_t kP12Pbes2Allowance = 128, kP12MacAllowance = 64;

Bytes BmpFromAscii(const char* text) {
  Bytes out;
  const std::string s(text);
  UconvConvert(kUconvUtf8, kUconvUcs2, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), &out);
  return out;
}

int AddBag(P12Container& container, P12BagPtr bag, const Bytes& name, std::uint8_t depth) {
  SetFriendlyName(*bag, name, depth);
  P12PushBag(container, std::move(bag));
  return 0;
}

int NoObject() {
  CryptoSetError(kErrNullPointer, kModPkcs12, kLocP12AddBag, 0);
  return -1;
}

// A deep copy of one bag; null with the error word of the object's copy.
P12BagPtr CopyBag(const P12Bag& source) {
  auto bag = std::make_unique<P12Bag>();
  bag->kind = source.kind;
  bag->depth = source.depth;
  bag->friendlyName = source.friendlyName;
  bag->localKeyId = source.localKeyId;
  bag->crl = source.crl;
  if (source.cert && !(bag->cert = CertDup(*source.cert))) return nullptr;
  if (source.key && !(bag->key = KeyDup(source.key.get()))) return nullptr;
  return bag;
}

// The octets of DER content and its length field: the element minus its tag.
std::int64_t DerBound(const Bytes& der) { return der.empty() ? 0 : static_cast<std::int64_t>(der.size()) - 1; }

std::int64_t BagBound(const P12Bag& bag) {
  std::int64_t size = bag.friendlyName.empty() ? 0 : static_cast<std::int64_t>(bag.friendlyName.size()) + kP12NameBound;
  switch (bag.kind) {
    case kOidCertBag:
      return size + kP12CertBagBound + (bag.cert ? DerBound(bag.cert->der) : 0);
    case kOidCrlBag:
      return size + kP12CertBagBound + DerBound(bag.crl);
    case kOidShroudedKeyBag: {
      // The key's own PrivateKeyInfo, which the writer encrypts; a key it
      // cannot encode is not written at all.
      SecretBytes info;
      Bytes& infoBytes = info;
      const std::int64_t key = bag.key && P8EncodePrivateKey(*bag.key, infoBytes) == 0
                                   ? static_cast<std::int64_t>(info.size())
                                   : 0;
      return size + kP12KeyBagBound + kP12Pbes2Allowance + key;
    }
    default:
      return size + kP12OtherBagBound;
  }
}

}  // namespace

Bytes BMPStringDup(const std::uint8_t* text, std::size_t length) {
  std::size_t units = 0;
  while (text && units * 2 + 1 < length && (text[units * 2] | text[units * 2 + 1]) != 0) ++units;
  return text ? Bytes(text, text + units * 2) : Bytes();
}

Bytes BMPStringDup(const Bytes& text) { return BMPStringDup(text.data(), text.size()); }

int SetFriendlyName(P12Bag& bag, const Bytes& name, std::uint8_t depth) {
  bag.friendlyName = BMPStringDup(name);
  bag.depth = depth;
  bag.localKeyId.clear();
  if (depth != 0) bag.localKeyId = {depth, 0, 0, 0};
  return 0;
}

int AddCertificateBag(P12Container& container, std::unique_ptr<Cert> cert, const Bytes* name,
                      std::uint8_t depth) {
  if (!cert) return NoObject();
  const Bytes label = name ? *name : CertFriendlyName(*cert);
  auto bag = std::make_unique<P12Bag>();
  bag->kind = kOidCertBag;
  bag->cert = std::move(cert);
  return AddBag(container, std::move(bag), label, depth);
}

int AddCRLBag(P12Container& container, std::unique_ptr<Crl> crl, const Bytes* name, std::uint8_t depth) {
  if (!crl) return NoObject();
  Bytes label;
  if (name)
    label = *name;
  else if (NameFriendlyName(crl->issuer, &label) != 1)
    label = BmpFromAscii("CRL");
  auto bag = std::make_unique<P12Bag>();
  bag->kind = kOidCrlBag;
  bag->crl = std::move(crl->der);
  return AddBag(container, std::move(bag), label, depth);
}

int AddKeyBag(P12Container& container, KeyPtr key, const Bytes* name, std::uint8_t depth) {
  if (!key) return NoObject();
  auto bag = std::make_unique<P12Bag>();
  bag->kind = kOidShroudedKeyBag;
  bag->key = std::move(key);
  return AddBag(container, std::move(bag), name ? *name : BmpFromAscii("Private Key"), depth);
}

void MoveBags(P12Container& destination, P12Container& source) {
  if (&destination == &source) return;
  destination.bags.insert(destination.bags.end(), std::make_move_iterator(source.bags.begin()),
                          std::make_move_iterator(source.bags.end()));
  source.bags.clear();
}

int CopyBags(P12Container& destination, const P12Container& source) {
  // Copied aside first, so a failure leaves the destination as it was and a
  // container can be copied into itself.
  std::vector<P12BagPtr> copies;
  copies.reserve(source.bags.size());
  for (const P12BagPtr& bag : source.bags) {
    copies.push_back(CopyBag(*bag));
    if (!copies.back()) return -1;
  }
  for (P12BagPtr& copy : copies) P12PushBag(destination, std::move(copy));
  return 0;
}

P12ContainerPtr PKCS12Dup(const P12Container* container) {
  if (!container) {
    CryptoSetError(kErrNullPointer, kModPkcs12, kLocP12Dup, 0);
    return nullptr;
  }
  auto copy = std::make_unique<P12Container>();
  copy->version = container->version;
  if (CopyBags(*copy, *container) != 0) return nullptr;
  return copy;
}

std::int64_t PKCS12EncodedSize(const P12Container* container, std::int32_t kind) {
  if (!container) {
    CryptoSetError(kErrNullPointer, kModPkcs12, kLocP12Size, 0);
    return -1;
  }
  std::int64_t size = kP12FrameBound + kP12Pbes2Allowance + kP12MacAllowance;
  for (const P12BagPtr& bag : container->bags)
    if (kind == kP12AllBags || bag->kind == kind) size += BagBound(*bag);
  return size;
}

}  // namespace DOCDRV
