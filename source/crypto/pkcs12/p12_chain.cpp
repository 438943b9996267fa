#include "crypto/pkcs12/p12_chain.h"

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocP12Order = 0x66, kLocP12Leaf = 0x64, kLocP12Key = 0x65;
// Ordering compares every certificate with every other along each candidate
// chain; a container of more bags than any real one holds is refused so that
// a hostile one cannot make that cost explode.
constexpr std::size_t kP12MaxOrderedBags = 256;

int P12ChainFail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs12, location, 0);
  return -1;
}

bool IsCertBag(const P12BagPtr& b) { return b->kind == kOidCertBag && b->cert; }
bool IsKeyBag(const P12BagPtr& b) { return b->kind == kOidShroudedKeyBag && b->key; }
bool IsCrlBag(const P12BagPtr& b) { return b->kind == kOidCrlBag && !b->crl.empty(); }

// A container without certificates keeps its first key and its first list
// at the top; every other bag goes.
void PlaceWithoutCertificates(P12Container& container) {
  bool key = false, crl = false;
  for (const P12BagPtr& b : container.bags) {
    b->depth = kP12Unplaced;
    if (!key && IsKeyBag(b)) key = true, b->depth = 0;
    else if (!crl && IsCrlBag(b)) crl = true, b->depth = 0;
  }
}

// The chain upwards from start: each step the issuer among the bags not
// yet taken, until a self-issued certificate or one whose issuer is
// missing. Empty when it grows beyond the depths a bag can hold.
std::vector<P12Bag*> ChainFrom(P12Container& container, P12Bag* start) {
  std::vector<P12Bag*> chain{start};
  for (P12Bag* current = start; CertIsSelfIssued(*current->cert) != 1;) {
    P12Bag* issuer = nullptr;
    for (const P12BagPtr& b : container.bags)
      if (IsCertBag(b) && std::find(chain.begin(), chain.end(), b.get()) == chain.end() &&
          CertIssuedBy(*b->cert, *current->cert) == 1) {
        issuer = b.get();
        break;
      }
    if (!issuer) break;
    if (chain.size() >= kP12Unplaced - 1) return {};
    chain.push_back(issuer);
    current = issuer;
  }
  return chain;
}

// The chain of the certificate whose public key is a key bag's key; without
// such a key, the longest chain that starts at a certificate that issued
// none of the others. -1 when a chain is too long.
int ChooseChain(P12Container& container, std::vector<P12Bag*>& chain) {
  for (const P12BagPtr& k : container.bags) {
    if (!IsKeyBag(k)) continue;
    for (const P12BagPtr& c : container.bags)
      if (IsCertBag(c) && c->cert->publicKey && KeyMatchesPublic(*k->key, *c->cert->publicKey) == 0) {
        chain = ChainFrom(container, c.get());
        return chain.empty() ? -1 : 0;
      }
  }
  for (const P12BagPtr& c : container.bags) {
    if (!IsCertBag(c)) continue;
    bool issuedOther = false;
    for (const P12BagPtr& o : container.bags)
      if (IsCertBag(o) && o != c && CertIsSelfIssued(*o->cert) != 1 && CertIssuedBy(*c->cert, *o->cert) == 1)
        issuedOther = true;
    if (issuedOther) continue;
    std::vector<P12Bag*> candidate = ChainFrom(container, c.get());
    if (candidate.empty()) return -1;
    if (candidate.size() > chain.size()) chain.swap(candidate);
  }
  // Certificates that all issue one another (a cycle of cross
  // certificates): the first one starts.
  for (const P12BagPtr& c : container.bags)
    if (chain.empty() && IsCertBag(c)) chain = ChainFrom(container, c.get());
  return 0;
}

}  // namespace

int P12OrderChain(P12Container& container) {
  if (container.bags.empty()) return P12ChainFail(kErrP12NoBag, kLocP12Order);
  const bool anyCert = std::any_of(container.bags.begin(), container.bags.end(), IsCertBag);
  if (container.bags.size() > kP12MaxOrderedBags) return P12ChainFail(kErrP12BadDepth, kLocP12Order);
  std::vector<P12Bag*> chain;
  if (!anyCert) {
    PlaceWithoutCertificates(container);
  } else {
    if (ChooseChain(container, chain) != 0 || chain.empty()) return P12ChainFail(kErrP12BadDepth, kLocP12Order);
    for (const P12BagPtr& b : container.bags) b->depth = kP12Unplaced;
  }
  const auto depthOf = [&](const P12Bag* bag) {
    const auto at = std::find(chain.begin(), chain.end(), bag);
    return static_cast<std::uint8_t>(chain.end() - at - 1);
  };
  for (P12Bag* c : chain) c->depth = depthOf(c);
  for (const P12BagPtr& b : container.bags) {
    if (IsKeyBag(b)) {
      for (P12Bag* c : chain)
        if (c->cert->publicKey && KeyMatchesPublic(*b->key, *c->cert->publicKey) == 0) b->depth = c->depth;
    } else if (b->kind == kOidCrlBag && !b->crl.empty()) {
      const auto crl = CrlDecode(b->crl.data(), b->crl.size());
      for (P12Bag* c : chain)
        if (crl && DNCompare(c->cert->subject, crl->issuer) == 0) b->depth = c->depth;
    }
  }
  container.bags.erase(std::remove_if(container.bags.begin(), container.bags.end(),
                                      [](const P12BagPtr& b) { return b->depth == kP12Unplaced; }),
                       container.bags.end());
  return 0;
}

const P12Bag* P12FindBag(const P12Container& container, std::int32_t kind, std::uint8_t depth) {
  for (const P12BagPtr& b : container.bags)
    if (b->kind == kind && b->depth == depth) return b.get();
  return nullptr;
}

std::uint8_t P12MaxDepth(const P12Container& container, std::int32_t kind) {
  std::uint8_t most = 0;
  for (const P12BagPtr& b : container.bags)
    if (b->kind == kind && b->depth != kP12Unplaced && b->depth > most) most = b->depth;
  return most;
}

const Cert* P12FindLeafCertificate(P12Container& container) {
  const bool unplaced = std::any_of(container.bags.begin(), container.bags.end(), [](const P12BagPtr& b) {
    return b->kind == kOidCertBag && b->depth == kP12Unplaced;
  });
  if (unplaced && P12OrderChain(container) != 0) {
    CryptoSetErrorLocation(kModPkcs12, kLocP12Leaf);
    return nullptr;
  }
  const P12Bag* bag = P12FindBag(container, kOidCertBag, P12MaxDepth(container, kOidCertBag));
  if (!bag || !bag->cert) {
    P12ChainFail(kErrP12BadDepth, kLocP12Leaf);
    return nullptr;
  }
  return bag->cert.get();
}

const CryptoKey* P12FindKey(P12Container& container) {
  // With certificates the key is the one at the user certificate's depth;
  // without any, ordering has left the first key at the top.
  std::uint8_t depth = 0;
  if (std::any_of(container.bags.begin(), container.bags.end(), IsCertBag)) {
    if (!P12FindLeafCertificate(container)) {
      CryptoSetErrorLocation(kModPkcs12, kLocP12Key);
      return nullptr;
    }
    depth = P12MaxDepth(container, kOidCertBag);
  } else {
    const bool unplaced = std::any_of(container.bags.begin(), container.bags.end(),
                                      [](const P12BagPtr& b) { return b->depth == kP12Unplaced; });
    if (unplaced && P12OrderChain(container) != 0) {
      CryptoSetErrorLocation(kModPkcs12, kLocP12Key);
      return nullptr;
    }
    depth = P12MaxDepth(container, kOidShroudedKeyBag);
  }
  const P12Bag* bag = P12FindBag(container, kOidShroudedKeyBag, depth);
  if (!bag || !bag->key) {
    P12ChainFail(kErrP12BadDepth, kLocP12Key);
    return nullptr;
  }
  return bag->key.get();
}

}  // namespace DOCDRV
