/*
 * Builds, writes, reads and checks signed messages, with the signer's certificate chain and CRLs
 * carried alongside. Signing starts from a key and certificate pair in a container or from a
 * caller's sign function; both paths meet in the builder that copies the certificates and makes
 * one signer record, whose signature covers a set of attributes, one of them holding the content's
 * digest. Writing appends to a caller's buffer, mixing indefinite lengths outside with definite
 * ones inside. Reading fills the same structures, keeping signer identifiers and attributes as raw
 * encodings so that they can be compared and digested byte for byte. Verification looks up the
 * certificate by that identifier and repeats the digests.
 */
#include "crypto/pkcs7/signed_data.h"

#include <algorithm>

#include "crypto/asn1/oid_table.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/rsa/rsa_key.h"
#include "crypto/sign/digest_algorithms.h"
#include "crypto/sign/signature.h"

namespace DOCDRV {

namespace {

// Each function adds its own small offset, so the location in the error word tells where a failure
// arose: P7VerifySignerInfo reports 0x60 + 5 = 0x65.
constexpr std::uint32_t kLocSign = 0x60;     // PKCS7:P7SIGN(n)
constexpr std::uint32_t kLocSignAsn = 0x80;  // PKCS7:P7SASN1(n)
// Longest piece of content in one OCTET STRING when a message is written: 5000 bytes go out as
// 2048, 2048 and 904.
constexpr std::size_t kSegment = 2048;
constexpr std::size_t kMaxItems = 256;  // certificates, CRLs, signers, attributes read

// Returning nullptr_t lets one helper serve every function that returns a smart pointer, while
// Fail serves those that return 0 or -1.
std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs7, location, 0);
  return nullptr;
}
int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs7, location, 0);
  return -1;
}

// Knows the plain digest ids only. An id that names a signature algorithm has to go through
// SigDigestAlgorithm first, as P7VerifySignerInfo does.
bool IsDigest(std::int32_t id) {
  return id == kOidSha1 || id == kOidSha256 || id == kOidSha384 || id == kOidSha512;
}

// The ids a message may be signed with: SHA-1, also when named by one of
// the SHA-1 signature algorithms (the id is written as given, the digest
// and its DigestInfo are SHA-1's), and the SHA-2 digests, which the
// engine's detached signatures use (SHA-1 alone no longer protects a
// signature against collisions).
bool IsSigningDigest(std::int32_t id) {
  switch (id) {
    case kOidSha1WithRsaOiw:
    case kOidDsaWithSha1:
    case kOidEcdsaWithSha1:
    case kOidSha1WithRsa:
      return true;
    default:
      return IsDigest(id);
  }
}

// DSA and ECDSA signature algorithms take no parameters (RFC 5758, 3.1 and
// 3.2); the others an explicit NULL.
bool WithoutParameters(std::int32_t id) {
  switch (id) {
    case kOidDsaWithSha1:
    case kOidDsaWithSha256:
    case kOidDsaWithSha384:
    case kOidDsaWithSha512:
    case kOidEcdsaWithSha1:
    case kOidEcdsaWithSha256:
    case kOidEcdsaWithSha384:
    case kOidEcdsaWithSha512:
      return true;
    default:
      return false;
  }
}

// Appends to out and then wraps from the remembered start, so whatever the buffer held before
// stays outside the SEQUENCE. The encoders below build their definite-length elements the same
// way.
void WriteAlgorithm(std::int32_t id, Bytes& out) {
  const std::size_t start = out.size();
  CryptoOidWrite(id, out);
  if (!WithoutParameters(id)) Asn1SetNull(out);
  Asn1WrapSequence(out, start);
}

// The length byte 0x80 opens an element of indefinite length, so nothing has to be measured or
// moved afterwards. Each call must be balanced by one end-of-contents pair, or the readers lose
// the nesting.
void Indefinite(Bytes& out, std::uint8_t identifier) { out.insert(out.end(), {identifier, 0x80}); }
// Closes n open indefinite-length elements, innermost first, with two zero bytes each: n = 3
// appends six zeros.
void EndOfContents(Bytes& out, int n) { out.insert(out.end(), static_cast<std::size_t>(2 * n), 0); }

// The certificate whose key is the container's key, and that key.
int FindSigner(const P12Container& container, const Cert** cert, const CryptoKey** key) {
  *cert = nullptr;
  *key = nullptr;
  // Serves only to choose the error at the end: a container with certificates but no fitting key
  // is reported differently from one without certificates.
  bool anyCert = false;
  for (const P12BagPtr& k : container.bags) {
    // Bags without a decoded key are passed over. The first key that has a matching certificate
    // wins, so bag order decides when the container holds several pairs.
    if (k->kind != kOidShroudedKeyBag || !k->key) continue;
    for (const P12BagPtr& c : container.bags) {
      if (c->kind != kOidCertBag || !c->cert || !c->cert->publicKey) continue;
      anyCert = true;
      if (KeyMatchesPublic(*k->key, *c->cert->publicKey) == 0) {
        *cert = c->cert.get();
        *key = k->key.get();
        return 0;
      }
    }
  }
  // The loop above sees certificates only while it holds a key, and skips those without a public
  // key. This pass counts them too: a container with one certificate and no key would otherwise be
  // reported as having no certificate.
  for (const P12BagPtr& c : container.bags) anyCert = anyCert || (c->kind == kOidCertBag && c->cert);
  return Fail(anyCert ? kErrP12NoKey : kErrP12NoCert, kLocSign + 4);
}

// Decodes the certificate's own DER again, which gives the message a copy it owns, independent of
// the container's or caller's object. The result is null when decoding fails, so callers must
// check it.
std::unique_ptr<Cert> CopyCert(const Cert& cert) { return CertDecode(cert.der.data(), cert.der.size()); }

// Reads the elements of a SET or [n] into a list of their encodings.
bool ReadElements(const std::uint8_t* p, const std::uint8_t* end, std::vector<Bytes>* list) {
  while (p < end) {
    std::int32_t total = 0;
    const std::uint8_t* next = Asn1Skip(p, end, &total);
    // More than kMaxItems elements is an error, not a cut: the 257th makes the whole read fail. An
    // empty range succeeds and leaves the list as it was.
    if (!next || list->size() >= kMaxItems) return false;
    list->emplace_back(p, next);
    p = next;
  }
  return true;
}

// Asn1Enter moves both of its pointers into the element, so it works on copies, while p goes to
// the end found by Asn1Skip. Any parameters are thereby stepped over unread. An id of 0 passes
// here; P7VerifySignerInfo turns it away later when it stands for the signature algorithm.
bool ReadAlgorithm(const std::uint8_t*& p, const std::uint8_t* end, std::int32_t* id) {
  const std::uint8_t* q = p;
  const std::uint8_t* e = end;
  const std::uint8_t* next = Asn1Skip(p, end);
  if (!next || !Asn1Enter(q, e, kTagSequence)) return false;
  *id = CryptoOidRead(q, e);
  p = next;
  return *id >= 0;
}

// Reads the fields strictly in their encoded order, each step leaving p at the next one. On
// failure the signer may be partly filled and must not be used.
bool ReadSignerInfo(const std::uint8_t* p, const std::uint8_t* end, P7SignerInfo* s) {
  std::int32_t size = 0;
  if (!Asn1Enter(p, end, kTagSequence)) return false;
  s->version = static_cast<std::int32_t>(Asn1GetInt(p, end, &size));
  // A size of 0 is how a failed integer read shows, since the value itself could be any number.
  if (!size) return false;
  p += size;
  const std::uint8_t* next = Asn1Skip(p, end);
  if (!next) return false;
  // Kept with tag and length, because P7FindSignerCert tells the two kinds of identifier apart by
  // the first byte and P7EncodeSignerInfo writes it back unchanged.
  s->signerId.assign(p, next);
  p = next;
  if (!ReadAlgorithm(p, end, &s->digestAlgorithm)) return false;
  // The signed attributes are optional. When the tag is missing the list stays empty, which
  // P7VerifySignerInfo takes to mean that the signature covers the content's digest directly.
  if (p < end && *p == 0xA0) {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    next = Asn1Skip(p, end);
    if (!next || !Asn1Enter(q, e, 0xA0) || !ReadElements(q, e, &s->authAttributes)) return false;
    p = next;
  }
  if (!ReadAlgorithm(p, end, &s->digestEncryptionAlgorithm)) return false;
  if (Asn1GetOctetString(p, end, &size, &s->signature) != 0) return false;
  p += size;
  // These attributes are the last field read, so p need not be moved past them.
  if (p < end && *p == 0xA1) {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    if (!Asn1Enter(q, e, 0xA1) || !ReadElements(q, e, &s->unauthAttributes)) return false;
  }
  return true;
}

}  // namespace

// Gives the internal reader the 0 or -1 convention and sets the error word, which ReadSignerInfo
// itself does not do.
int P7DecodeSignerInfo(const std::uint8_t* p, const std::uint8_t* end, P7SignerInfo* signer) {
  return ReadSignerInfo(p, end, signer) ? 0 : Fail(kErrBadFormat, kLocSignAsn + 1);
}

// The result points at one of the caller's certificates and lives no longer than they do. The
// entries must not be null. An identifier of any other kind matches nothing.
const Cert* P7FindSignerCert(const std::vector<const Cert*>& certificates, const P7SignerInfo& signer) {
  for (const Cert* cert : certificates) {
    // Has to start empty for each certificate, because P7IssuerAndSerial appends; a buffer kept
    // across rounds would still hold the previous identifier and never match again.
    Bytes id;
    if (signer.signerId.empty()) break;
    if (signer.signerId[0] == kTagSequence) {
      // Compares encodings byte for byte, so the issuer name must be encoded in the signer record
      // exactly as it is in the certificate.
      if (P7IssuerAndSerial(*cert, id) == 0 && id == signer.signerId) return cert;
    } else if (signer.signerId[0] == 0x80) {
      const CertExtension* ski = CertExtFind(*cert, kOidSubjectKeyIdentifier);
      Bytes keyId;
      std::int32_t size = 0;
      if (ski && Asn1GetOctetString(signer.signerId.data(),
                                    signer.signerId.data() + signer.signerId.size(), &size, &keyId,
                                    true) == 0 &&
          keyId == ski->keyId)
        return cert;
    }
  }
  return nullptr;
}

// Walks the certificate body by position: optional version, serial number, signature algorithm,
// issuer. The two wanted elements are copied as encoded, never decoded and rebuilt. Nothing is
// appended until all checks have passed, so a failure leaves out unchanged.
int P7IssuerAndSerial(const Cert& cert, Bytes& out) {
  const std::uint8_t* p = cert.tbs.data();
  const std::uint8_t* end = p + cert.tbs.size();
  if (!Asn1Enter(p, end, kTagSequence)) return Fail(kErrBadFormat, kLocSignAsn + 5);
  // The version is tagged [0] and absent from version 1 certificates, where the serial number
  // comes first.
  if (p < end && *p == 0xA0) p = Asn1Skip(p, end);
  const std::uint8_t* serial = p;
  const std::uint8_t* algorithm = p ? Asn1Skip(p, end) : nullptr;
  const std::uint8_t* issuer = algorithm ? Asn1Skip(algorithm, end) : nullptr;
  const std::uint8_t* issuerEnd = issuer ? Asn1Skip(issuer, end) : nullptr;
  // A failed skip passes null down the chain, so a non-null issuerEnd also proves that serial can
  // be read.
  if (!issuerEnd || *serial != kTagInteger) return Fail(kErrBadFormat, kLocSignAsn + 5);
  const std::size_t start = out.size();
  // The identifier wants the issuer before the serial number, the reverse of their order in the
  // certificate.
  out.insert(out.end(), issuer, issuerEnd);
  out.insert(out.end(), serial, algorithm);
  Asn1WrapSequence(out, start);
  return 0;
}

// The returned function keeps a pointer, not a copy, so the key must outlive it. A kind that is
// not token RSA, DSA or EC is treated as an RSA private key; callers have to rule out other kinds
// beforehand.
P7SignFunction P7KeySigner(const CryptoKey& privateKey) {
  const CryptoKey* key = &privateKey;
  return [key](const Bytes& digest, std::int32_t algorithm, Bytes* signature) {
    if (key->kind == kKeyTokenRsaPrivate) {
      // The token applies its private key to the padded DigestInfo.
      Bytes block;
      if (Pkcs1EncodeBlock(digest.data(), digest.size(), algorithm, static_cast<std::size_t>(key->size), block) != 0)
        return -1;
      return KeyApplyRaw(*key, block.data(), block.size(), signature);
    }
    // DSA and ECDSA sign the bare digest, so the algorithm id goes unused here; only the RSA paths
    // need it, for the DigestInfo.
    if (key->kind == kKeyDsaPrivate)
      return DSASignToDER(static_cast<const CryptoDSAPrivateKey&>(*key), digest.data(), digest.size(), signature);
    return key->kind == kKeyEcPrivate
               ? EcdsaSign(static_cast<const EcPrivateKey&>(*key), digest.data(), digest.size(), signature)
               : Pkcs1SignDigest(static_cast<const RsaPrivateKey&>(*key), digest.data(), digest.size(), algorithm,
                                 signature);
  };
}

P7SignedDataPtr P7NewSignedData(const P12Container& container, const std::uint8_t* content,
                                std::size_t length, std::int32_t digestAlgorithm, bool detached) {
  if (!IsSigningDigest(digestAlgorithm)) return FailNull(kErrUnsupportedAlgorithm, kLocSign + 6);
  const Cert* cert = nullptr;
  const CryptoKey* key = nullptr;
  if (FindSigner(container, &cert, &key) != 0) return nullptr;
  // Must come before P7KeySigner, which casts the key according to its kind.
  if (key->kind != kKeyRsaPrivate && key->kind != kKeyEcPrivate && key->kind != kKeyDsaPrivate)
    return FailNull(kErrUnsupportedAlgorithm, kLocSign + 3);
  // The chain: each issuer of the signer found in the container, as long
  // as there is one.
  std::vector<const Cert*> issuers;
  // Climbs from the signer towards the root and stops at a self-issued certificate, which is
  // itself included if it was reached as an issuer. When several certificates qualify as issuer,
  // the last one in the container is taken.
  for (const Cert* current = cert; !CertIsSelfIssued(*current);) {
    const Cert* issuer = nullptr;
    for (const P12BagPtr& b : container.bags)
      if (b->kind == kOidCertBag && b->cert && b->cert.get() != current &&
          CertIssuedBy(*b->cert, *current) == 1)
        issuer = b->cert.get();
    // The count bounds the climb, so certificates that issue each other cannot keep it going
    // forever: with 4 bags at most 3 issuers are collected.
    if (!issuer || issuers.size() + 1 >= container.bags.size()) break;
    issuers.push_back(issuer);
    current = issuer;
  }
  // The sign function is used only during this call, so its pointer to the container's key stays
  // valid long enough.
  P7SignedDataPtr message = P7NewSignedDataWithSigner(*cert, issuers, key->kind, P7KeySigner(*key), content, length,
                                                      digestAlgorithm, detached);
  // The container's revocation lists go with the chain, for the reader's checks.
  if (message)
    for (const P12BagPtr& b : container.bags)
      if (b->kind == kOidCrlBag && !b->crl.empty()) message->crls.push_back(b->crl);
  return message;
}

// Fills the signer in a fixed order: identifier, attributes, their digest, then the signature over
// that digest. The content reaches the signature only through the message-digest attribute. A
// signer left by a failed call is incomplete.
int P7MakeSignerInfo(const Cert& cert, std::int32_t keyKind, const P7SignFunction& sign, const std::uint8_t* content,
                     std::size_t length, std::int32_t digestAlgorithm, P7SignerInfo* signer) {
  const bool ec = keyKind == kKeyEcPrivate || keyKind == kKeyEcPublic;
  const bool dsa = keyKind == kKeyDsaPrivate || keyKind == kKeyDsaPublic;
  signer->version = 1;
  signer->digestAlgorithm = digestAlgorithm;
  // The digest-encryption algorithm names the key's algorithm, as
  // rsaEncryption does for RSA: id-ecPublicKey and id-dsa. The digest is
  // named once, in the digest algorithm; openssl cms and pdfsig verify this
  // form as they do the ecdsa-with-/dsa-with- ids.
  signer->digestEncryptionAlgorithm = ec ? kOidEcPublicKey : dsa ? kOidDsa : kOidRsaEncryption;
  if (P7IssuerAndSerial(cert, signer->signerId) != 0) return -1;
  signer->authAttributes.resize(4);
  // The content type stated here must agree with the one P7EncodeSignedData writes, which is also
  // kOidData.
  if (P7AttrContentType(kOidData, signer->authAttributes[0]) != 0 ||
      P7AttrSigningTime(signer->authAttributes[1]) != 0 ||
      P7AttrSMIMECapabilities(kOidRc2Cbc, 40, signer->authAttributes[2]) != 0 ||
      P7AttrMessageDigest(digestAlgorithm, content, length, signer->authAttributes[3]) != 0)
    return -1;
  // Sorting has to precede the digest: P7EncodeSignerInfo writes the attributes in stored order,
  // so a later change of order would part the written bytes from the signed ones.
  P7SortAttributes(signer->authAttributes);
  Bytes digest;
  if (P7DigestAuthAttributes(signer->authAttributes, digestAlgorithm, &digest) != 0) return -1;
  // The given id may name a signature algorithm such as kOidSha1WithRsa; the sign function gets
  // the digest behind it, while the signer record keeps the id as given.
  const std::int32_t signedDigest = SigDigestAlgorithm(digestAlgorithm);
  // An empty function or an empty signature counts as failure, so no signer record goes out
  // unsigned.
  if (!sign || sign(digest, signedDigest, &signer->signature) != 0 || signer->signature.empty()) return -1;
  return 0;
}

P7SignedDataPtr P7NewSignedDataWithSigner(const Cert& cert, const std::vector<const Cert*>& issuers,
                                          std::int32_t keyKind, const P7SignFunction& sign,
                                          const std::uint8_t* content, std::size_t length,
                                          std::int32_t digestAlgorithm, bool detached) {
  if (!IsSigningDigest(digestAlgorithm)) return FailNull(kErrUnsupportedAlgorithm, kLocSign + 6);
  const bool ec = keyKind == kKeyEcPrivate || keyKind == kKeyEcPublic;
  const bool dsa = keyKind == kKeyDsaPrivate || keyKind == kKeyDsaPublic;
  // Public kinds are accepted because the kind only selects the algorithm id; the private key
  // stays behind the sign function and may be held elsewhere.
  if (!ec && !dsa && keyKind != kKeyRsaPrivate && keyKind != kKeyRsaPublic && keyKind != kKeyTokenRsaPrivate)
    return FailNull(kErrUnsupportedAlgorithm, kLocSign + 3);
  auto message = std::make_unique<P7SignedData>();
  message->digestAlgorithm = digestAlgorithm;
  message->hasContent = !detached;
  if (!detached) message->content.assign(content, content + length);
  // The signer's certificate goes first, followed by the issuers in the order given.
  message->certificates.push_back(CopyCert(cert));
  for (const Cert* issuer : issuers) message->certificates.push_back(CopyCert(*issuer));
  // P7EncodeSignedData and P7VerifySignedData use each entry without a null check, so one failed
  // copy gives up the whole message.
  for (const auto& c : message->certificates)
    if (!c) return nullptr;

  P7SignerInfo signer;
  // The content is digested for a detached message too, so the caller must supply it even though
  // it is not stored.
  if (P7MakeSignerInfo(cert, keyKind, sign, content, length, digestAlgorithm, &signer) != 0) return nullptr;
  message->signers.push_back(std::move(signer));
  return message;
}

void P7EncodeSignerInfo(const P7SignerInfo& s, Bytes& out) {
  const std::size_t at = out.size();
  Asn1SetInt(out, static_cast<std::uint32_t>(s.version));
  out.insert(out.end(), s.signerId.begin(), s.signerId.end());
  WriteAlgorithm(s.digestAlgorithm, out);
  // An empty list is left out entirely, which readers take as no attributes. The context tag
  // stands in place of the SET's own.
  if (!s.authAttributes.empty()) {
    const std::size_t attrs = out.size();
    for (const Bytes& a : s.authAttributes) out.insert(out.end(), a.begin(), a.end());
    Asn1WrapContext(out, attrs, 0);
  }
  WriteAlgorithm(s.digestEncryptionAlgorithm, out);
  Asn1SetOctetString(out, s.signature.data(), s.signature.size());
  if (!s.unauthAttributes.empty()) {
    const std::size_t attrs = out.size();
    for (const Bytes& a : s.unauthAttributes) out.insert(out.end(), a.begin(), a.end());
    Asn1WrapContext(out, attrs, 1);
  }
  Asn1WrapSequence(out, at);
}

int P7EncodeSignedData(const P7SignedData& m, Bytes& out) {
  // Checked before the first byte is appended, so on failure the buffer is as the caller left it.
  if (m.certificates.empty()) return Fail(kErrP12NoCert, kLocSignAsn + 4);
  const std::size_t start = out.size();
  // Three elements stay open from here to the end: the outer SEQUENCE, its [0] and the signedData
  // SEQUENCE. The final EndOfContents closes all three.
  Indefinite(out, kTagSequence);
  CryptoOidWrite(kOidSignedData, out);
  Indefinite(out, 0xA0);
  Indefinite(out, kTagSequence);
  Asn1SetInt(out, static_cast<std::uint32_t>(m.version));
  const std::size_t set = out.size();
  // Without a digest algorithm the set is written empty, and content and signers are left out as
  // well, so the message carries just its certificates and CRLs.
  if (m.digestAlgorithm) WriteAlgorithm(m.digestAlgorithm, out);
  Asn1WrapSet(out, set);
  // encapContentInfo { data, [0] { OCTET STRING segments } }
  Indefinite(out, kTagSequence);
  CryptoOidWrite(kOidData, out);
  if (m.hasContent && m.digestAlgorithm) {
    Indefinite(out, 0xA0);
    // 0x24 is an OCTET STRING in constructed form, whose value is the joined segments.
    Indefinite(out, 0x24);
    std::size_t at = 0;
    // The body runs at least once, so empty content is still written as one empty segment and
    // stays distinguishable from detached content.
    do {
      const std::size_t n = std::min(kSegment, m.content.size() - at);
      Asn1SetOctetString(out, m.content.data() + at, n);
      at += n;
    } while (at < m.content.size());
    // Closes the constructed string, its [0] and the content SEQUENCE; without content only the
    // last of these is open.
    EndOfContents(out, 3);
  } else {
    EndOfContents(out, 1);
  }
  const std::size_t certs = out.size();
  for (const auto& c : m.certificates) out.insert(out.end(), c->der.begin(), c->der.end());
  Asn1WrapContext(out, certs, 0);
  if (!m.crls.empty()) {
    const std::size_t crls = out.size();
    for (const Bytes& c : m.crls) out.insert(out.end(), c.begin(), c.end());
    Asn1WrapContext(out, crls, 1);
  }
  const std::size_t signers = out.size();
  for (const P7SignerInfo& s : m.signers) {
    // Keeps the signers consistent with the empty digest set above; the SET around them is still
    // written, as it is not optional.
    if (!m.digestAlgorithm) break;
    P7EncodeSignerInfo(s, out);
  }
  Asn1WrapSet(out, signers);
  EndOfContents(out, 3);
  (void)start;
  return 0;
}

// Takes the sections in their fixed order. For each one p and end stay at the signedData level
// while the copies q and e go inside, and p then jumps to the section's end, whatever was left
// unread in it.
P7SignedDataPtr P7DecodeSignedData(const std::uint8_t* der, std::size_t length) {
  const std::uint32_t loc = kLocSignAsn + 1;
  const std::uint8_t* p = der;
  const std::uint8_t* end = der + length;
  std::int32_t size = 0;
  if (!der || !Asn1Enter(p, end, kTagSequence)) return FailNull(kErrBadFormat, loc);
  if (CryptoOidRead(p, end, &size) != kOidSignedData) return FailNull(kErrBadFormat, loc);
  p += size;
  if (!Asn1Enter(p, end, 0xA0) || !Asn1Enter(p, end, kTagSequence))
    return FailNull(kErrBadFormat, loc);
  auto m = std::make_unique<P7SignedData>();
  m->version = static_cast<std::int32_t>(Asn1GetInt(p, end, &size));
  if (!size) return FailNull(kErrBadFormat, loc);
  p += size;
  // digestAlgorithms: the first is the message's; all are listed.
  {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    const std::uint8_t* next = Asn1Skip(p, end);
    if (!next || !Asn1Enter(q, e, kTagSet)) return FailNull(kErrBadFormat, loc);
    // Entries past the sixteenth are passed over without an error, since p moves to the end of the
    // whole set.
    while (q < e && m->digestAlgorithms.size() < 16) {
      std::int32_t id = 0;
      if (!ReadAlgorithm(q, e, &id)) return FailNull(kErrBadFormat, loc);
      m->digestAlgorithms.push_back(id);
    }
    if (!m->digestAlgorithms.empty()) m->digestAlgorithm = m->digestAlgorithms.front();
    p = next;
  }
  // encapContentInfo
  {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    const std::uint8_t* next = Asn1Skip(p, end);
    if (!next || !Asn1Enter(q, e, kTagSequence) || CryptoOidRead(q, e, &size) < 0)
      return FailNull(kErrBadFormat, loc);
    q += size;
    // No element after the type means a detached message: hasContent is not set, and the verifier
    // must be handed the content.
    if (q < e) {
      if (!Asn1Enter(q, e, 0xA0) || Asn1GetOctetString(q, e, &size, &m->content) != 0)
        return FailNull(kErrBadFormat, loc);
      m->hasContent = true;
    }
    p = next;
  }
  for (std::uint8_t tag : {std::uint8_t{0xA0}, std::uint8_t{0xA1}}) {
    // Both lists are optional but ordered, certificates before CRLs; a missing one leaves p in
    // place for the next tag.
    if (p >= end || *p != tag) continue;
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    const std::uint8_t* next = Asn1Skip(p, end);
    std::vector<Bytes> items;
    if (!next || !Asn1Enter(q, e, tag) || !ReadElements(q, e, &items))
      return FailNull(kErrBadFormat, loc);
    for (Bytes& item : items) {
      if (tag == 0xA1) {
        m->crls.push_back(std::move(item));
      } else if (item[0] == kTagSequence) {  // other certificate choices are passed over
        auto cert = CertDecode(item.data(), item.size());
        // One certificate that cannot be decoded fails the whole message.
        if (!cert) return nullptr;
        m->certificates.push_back(std::move(cert));
      }
    }
    p = next;
  }
  std::vector<Bytes> signers;
  const std::uint8_t* q = p;
  const std::uint8_t* e = end;
  // The set itself is required but may be empty; such a message decodes, and P7VerifySignedData
  // then refuses it with -1.
  if (!Asn1Enter(q, e, kTagSet) || !ReadElements(q, e, &signers))
    return FailNull(kErrBadFormat, loc);
  for (const Bytes& s : signers) {
    P7SignerInfo info;
    if (!ReadSignerInfo(s.data(), s.data() + s.size(), &info)) return FailNull(kErrBadFormat, loc);
    m->signers.push_back(std::move(info));
  }
  return m;
}

// Checks the first signer only. Content passed in takes precedence over the message's own; null
// means use the message's own, so empty detached content needs a non-null pointer with length 0.
int P7VerifySignedData(const P7SignedData& message, const std::uint8_t* content,
                       std::size_t length) {
  const std::uint32_t loc = kLocSign + 5;
  if (message.signers.empty()) return Fail(kErrNullPointer, loc);
  std::vector<const Cert*> certificates;
  for (const auto& cert : message.certificates) certificates.push_back(cert.get());
  if (!content) {
    if (!message.hasContent) return Fail(kErrNullPointer, loc);
    content = message.content.data();
    length = message.content.size();
  }
  return P7VerifySignerInfo(message.signers.front(), certificates, message.digestAlgorithms, content, length);
}

// Returns 0 when the signature fits, 1 when it does not and -1 when that cannot be decided. A 0
// speaks only of the key in the certificate found; its dates and issuers are not looked at here.
int P7VerifySignerInfo(const P7SignerInfo& signer, const std::vector<const Cert*>& certificates,
                       const std::vector<std::int32_t>& digestAlgorithms, const std::uint8_t* content,
                       std::size_t length) {
  const std::uint32_t loc = kLocSign + 5;
  const Cert* cert = P7FindSignerCert(certificates, signer);
  if (!cert) return Fail(kErrP12NoCert, loc);
  if (!cert->publicKey) return Fail(kErrNullKey, loc);
  const std::int32_t digestAlgorithm = SigDigestAlgorithm(signer.digestAlgorithm);
  if (!IsDigest(digestAlgorithm)) return Fail(kErrUnsupportedAlgorithm, loc);
  // A signature scheme the toolkit does not know (RSASSA-PSS, say) cannot be
  // checked: read as PKCS #1 v1.5 a sound one would be called wrong.
  if (signer.digestEncryptionAlgorithm <= 0) return Fail(kErrUnsupportedAlgorithm, loc);
  // A signer whose digest the message does not list is inconsistent: other
  // verifiers digest the content with the listed algorithm and fail.
  if (!digestAlgorithms.empty() &&
      std::none_of(digestAlgorithms.begin(), digestAlgorithms.end(),
                   [&](std::int32_t id) { return SigDigestAlgorithm(id) == digestAlgorithm; })) {
    // Both sides of the comparison pass through SigDigestAlgorithm, so different ids for the same
    // digest agree. An empty list skips the test.
    CryptoSetError(kErrUnmatched, kModPkcs7, loc, 0);
    return 1;
  }
  Bytes digest;
  if (DigestBuffer(digestAlgorithm, content, length, &digest) != 0) return -1;
  if (!signer.authAttributes.empty()) {
    Bytes stated;
    if (P7FindMessageDigest(signer.authAttributes, &stated) != 0) return -1;
    // This comparison is what ties the content to the signature. The signature covers only the
    // attributes, so without it altered content would still verify.
    if (stated != digest) return 1;
    // Overwrites the content's digest with that of the attributes, the value that was signed, so
    // the check below serves both forms.
    if (P7DigestAuthAttributes(signer.authAttributes, digestAlgorithm, &digest) != 0) return -1;
  }
  const int result = SigVerifyDigest(*cert->publicKey, digest.data(), digest.size(),
                                     signer.signature.data(), signer.signature.size(),
                                     digestAlgorithm);
  if (result == 0) return 0;
  // A result of -2 also counts as not valid, with the error word set to say so; anything other
  // than 0, 1 and -2 becomes -1.
  if (result == -2) {
    CryptoSetError(kErrUnmatched, kModPkcs7, loc, 0);
    return 1;
  }
  return result == 1 ? 1 : -1;
}

}  // namespace DOCDRV
