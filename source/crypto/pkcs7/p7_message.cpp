/*
 * Reads, writes and builds four kinds of PKCS #7 ContentInfo: data, digestedData, envelopedData
 * and signedAndEnvelopedData; other types are refused. Decoding walks the DER with a small cursor
 * and fills a P7Message; encoding writes the fields back, contents first, with the headers wrapped
 * around them afterwards. Decoding checks structure, not digests or signatures, which have their
 * own calls. Enveloping encrypts the content under a fresh key and that key under the recipient's
 * RSA key, and opening reverses this. To check a signedAndEnvelopedData, decrypt it first and pass
 * the plain content to the verification.
 */
#include "crypto/pkcs7/p7_message.h"

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/cipher/block_padding.h"
#include "crypto/cipher/des.h"
#include "crypto/drv_aes.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pbe/pbe_context.h"
#include "crypto/pbe/secret_bytes.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/random/rand_bytes.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/sign/digest_algorithms.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocDecode = 0x60;   // PKCS7:P7MSG(0)
constexpr std::uint32_t kLocEncode = 0x61;
constexpr std::uint32_t kLocEnvelope = 0x62;
constexpr std::uint32_t kLocOpen = 0x63;

std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs7, location, 0);
  return nullptr;
}
int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModPkcs7, location, 0);
  return -1;
}

// Walks the elements of one constructed element in order.
struct Reader {
  // Both pointers borrow the caller's buffer, which has to outlive the Reader and each inner
  // Reader taken from it.
  const std::uint8_t* p;
  const std::uint8_t* end;

  bool AtEnd() const { return p >= end; }
  bool At(std::uint8_t tag) const { return p < end && *p == tag; }
  // The element at p must carry tag: inner walks its contents.
  bool Enter(std::uint8_t tag, Reader* inner) {
    // Asn1Enter narrows the pointers it is given to the contents, so it works on copies. The
    // position after the element comes from Asn1Skip, and p moves there only on success; after a
    // failure the Reader still stands at the same element.
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    const std::uint8_t* next = p < end ? Asn1Skip(p, end) : nullptr;
    if (!next || !Asn1Enter(q, e, tag)) return false;
    *inner = {q, e};
    p = next;
    return true;
  }
  bool Raw(Bytes* out) {
    const std::uint8_t* next = p < end ? Asn1Skip(p, end) : nullptr;
    if (!next) return false;
    // The copy includes the identifier and length, so the encoders can put it back unchanged.
    out->assign(p, next);
    p = next;
    return true;
  }
  bool Int(std::int32_t* value) {
    std::int32_t size = 0;
    if (!At(kTagInteger)) return false;
    *value = static_cast<std::int32_t>(Asn1GetInt(p, end, &size));
    p += size;
    // A size of zero is how Asn1GetInt reports a failure; the value alone cannot show it.
    return size > 0;
  }
  bool Oid(std::int32_t* code) {
    std::int32_t size = 0;
    *code = CryptoOidRead(p, end, &size);
    p += size;
    // An OID that is well formed but not in the table gives code 0 and still passes here. It is up
    // to the caller to refuse a code it cannot use, which lets P7Decode report an unknown type as
    // unsupported and not as damaged.
    return *code >= 0 && size > 0;
  }
  // An OCTET STRING, or an implicitly tagged one (primitive or segmented).
  bool Octets(Bytes* out) {
    std::int32_t size = 0;
    if (AtEnd() || Asn1GetOctetString(p, end, &size, out, true) != 0) return false;
    p += size;
    return true;
  }
  // AlgorithmIdentifier: the code of its OID and its parameters as encoded.
  bool Algorithm(std::int32_t* code, Bytes* params) {
    Reader a{};
    if (!Enter(kTagSequence, &a) || !a.Oid(code)) return false;
    // Absent parameters give an empty buffer, while an explicit NULL gives 05 00, so the two stay
    // distinct and are written back as they were read.
    params->clear();
    return a.AtEnd() || a.Raw(params);
  }
};

// The counterpart of Reader::Algorithm: params must be empty or one complete encoded element,
// since it is copied in as it stands.
void WriteAlgorithm(std::int32_t code, const Bytes& params, Bytes& out) {
  const std::size_t start = out.size();
  CryptoOidWrite(code, out);
  out.insert(out.end(), params.begin(), params.end());
  Asn1WrapSequence(out, start);
}

// DER NULL. Decoding drops the parameters of digest algorithms, so writing a decoded message gives
// them NULL even where the source had none.
Bytes NullParams() { return {0x05, 0x00}; }

bool ReadRecipient(Reader& set, P7RecipientInfo* r) {
  Reader ri{};
  // Key transport only: the other recipient kinds are tagged [1] to [4].
  if (!set.At(kTagSequence)) return false;
  // The identifier is kept as encoded, because P7DecryptEnvelopedData finds its recipient by
  // comparing these octets and WriteRecipients copies them out again.
  if (!set.Enter(kTagSequence, &ri) || !ri.Int(&r->version) || !ri.Raw(&r->recipientId)) return false;
  // A SEQUENCE is an issuer and serial number, which are also decoded into fields of their own.
  // Another form of identifier stays in recipientId alone.
  if (r->recipientId[0] == kTagSequence) {
    Reader id{r->recipientId.data(), r->recipientId.data() + r->recipientId.size()}, inner{};
    std::int32_t size = 0;
    if (!id.Enter(kTagSequence, &inner) || DNDecode(inner.p, inner.end, r->issuer, &size) != 0) return false;
    // DNDecode reports how many octets the issuer name took; the serial number follows it.
    inner.p += size;
    if (!inner.Raw(&r->serialDer)) return false;
  }
  return ri.Algorithm(&r->keyEncryptionAlgorithm, &r->keyEncryptionParams) && ri.Octets(&r->encryptedKey);
}

bool ReadEncrypted(Reader& r, P7EncContentInfo* info) {
  Reader e{};
  if (!r.Enter(kTagSequence, &e) || !e.Oid(&info->contentType) || !e.Algorithm(&info->algorithm, &info->params))
    return false;
  // The encrypted content is optional. When absent it stays empty here, and P7DecryptEnvelopedData
  // refuses it later.
  return e.AtEnd() || e.Octets(&info->encryptedContent);
}

// The SET OF RecipientInfo: how many were read, 0 when the set is damaged,
// -1 for a recipient kind other than key transport.
int ReadRecipients(Reader& r, P7Message* m) {
  Reader set{};
  if (!r.Enter(kTagSet, &set)) return 0;
  while (!set.AtEnd()) {
    P7RecipientInfo info;
    // Tested before ReadRecipient, which gives a plain false both for another kind and for a
    // damaged entry.
    if (!set.At(kTagSequence)) return -1;
    if (!ReadRecipient(set, &info)) return 0;
    m->recipients.push_back(std::move(info));
  }
  return static_cast<int>(m->recipients.size());
}

// An optional [n] IMPLICIT SET OF (certificates, CRLs) as its elements.
bool ReadList(Reader& r, std::uint8_t tag, std::vector<Bytes>* list) {
  Reader items{};
  // The field is optional, so a different tag is success with nothing consumed, and the caller
  // goes on to the next field from the same place.
  if (!r.At(tag)) return true;
  if (!r.Enter(tag, &items)) return false;
  while (!items.AtEnd()) {
    Bytes element;
    if (!items.Raw(&element)) return false;
    list->push_back(std::move(element));
  }
  return true;
}

void WriteRecipients(const P7Message& m, Bytes& out) {
  const std::size_t set = out.size();
  for (const P7RecipientInfo& r : m.recipients) {
    const std::size_t ri = out.size();
    Asn1SetInt(out, static_cast<std::uint32_t>(r.version));
    // Written from the raw identifier. The decoded issuer and serialDer are not consulted, so
    // changing them alone does not change the output.
    out.insert(out.end(), r.recipientId.begin(), r.recipientId.end());
    WriteAlgorithm(r.keyEncryptionAlgorithm, r.keyEncryptionParams, out);
    Asn1SetOctetString(out, r.encryptedKey.data(), r.encryptedKey.size());
    Asn1WrapSequence(out, ri);
  }
  Asn1WrapSet(out, set);
}

void WriteEncrypted(const P7EncContentInfo& e, Bytes& out) {
  const std::size_t eci = out.size();
  CryptoOidWrite(e.contentType, out);
  WriteAlgorithm(e.algorithm, e.params, out);
  // 0x80 is [0] IMPLICIT in primitive form: the tag replaces that of the OCTET STRING, and the
  // octets follow directly.
  Asn1SetTLV(out, 0x80, e.encryptedContent.data(), e.encryptedContent.size());
  Asn1WrapSequence(out, eci);
}

void WriteList(const std::vector<Bytes>& list, std::uint8_t number, Bytes& out) {
  // An empty list leaves the whole field out, which ReadList takes as an empty list again. Numbers
  // 0 and 1 become the tags A0 and A1 that P7Decode looks for.
  if (list.empty()) return;
  const std::size_t at = out.size();
  for (const Bytes& element : list) out.insert(out.end(), element.begin(), element.end());
  Asn1WrapContext(out, at, number);
}

}  // namespace

P7MessagePtr P7Decode(const std::uint8_t* der, std::size_t length) {
  if (!der || !length) return FailNull(kErrNullPointer, kLocDecode);
  Reader top{der, der + length}, info{}, body{};
  auto m = std::make_unique<P7Message>();
  if (!top.Enter(kTagSequence, &info) || !info.Oid(&m->type)) return FailNull(kErrBadFormat, kLocDecode);
  // The last branch below has no test of its own and relies on this check: whatever is not one of
  // the first three types must be signedAndEnvelopedData.
  if (m->type != kOidData && m->type != kOidDigestedData && m->type != kOidEnvelopedData &&
      m->type != kOidSignedAndEnvelopedData)
    return FailNull(kErrUnsupportedAlgorithm, kLocDecode);
  if (!info.Enter(0xA0, &body)) return FailNull(kErrBadFormat, kLocDecode);
  bool ok = false;
  if (m->type == kOidData) {
    ok = body.Octets(&m->content);
  } else if (m->type == kOidDigestedData) {
    Reader d{}, inner{}, explicitContent{};
    Bytes params;
    // Version, digest algorithm, inner ContentInfo, digest, in that order. The inner content may
    // be missing; m->content then stays empty and decoding still succeeds.
    ok = body.Enter(kTagSequence, &d) && d.Int(&m->version) && d.Algorithm(&m->digestAlgorithm, &params) &&
         d.Enter(kTagSequence, &inner) && inner.Oid(&m->contentType) &&
         (inner.AtEnd() || (inner.Enter(0xA0, &explicitContent) && explicitContent.Octets(&m->content))) &&
         d.Octets(&m->digest);
  } else if (m->type == kOidEnvelopedData) {
    Reader e{};
    ok = body.Enter(kTagSequence, &e) && e.Int(&m->version);
    if (ok && e.At(0xA0)) return FailNull(kErrUnsupportedAlgorithm, kLocDecode);  // originator info
    if (ok && ReadRecipients(e, m.get()) < 0) return FailNull(kErrUnsupportedAlgorithm, kLocDecode);
    ok = ok && !m->recipients.empty() && ReadEncrypted(e, &m->encrypted);
  } else {
    Reader e{}, digests{}, signers{};
    ok = body.Enter(kTagSequence, &e) && e.Int(&m->version);
    const int recipients = ok ? ReadRecipients(e, m.get()) : 0;
    if (recipients < 0) return FailNull(kErrUnsupportedAlgorithm, kLocDecode);
    // At least one recipient is required: ReadRecipients gives 0 for an empty set as well as for a
    // damaged one.
    ok = ok && recipients > 0 && e.Enter(kTagSet, &digests);
    while (ok && !digests.AtEnd()) {
      std::int32_t id = 0;
      Bytes params;
      ok = digests.Algorithm(&id, &params);
      m->digestAlgorithms.push_back(id);
    }
    if (!m->digestAlgorithms.empty()) m->digestAlgorithm = m->digestAlgorithms.front();
    // The order of these calls is the order of the fields. Each one moves e past its own field, so
    // swapping two of them would make valid input fail.
    ok = ok && ReadEncrypted(e, &m->encrypted) && ReadList(e, 0xA0, &m->certificates) &&
         ReadList(e, 0xA1, &m->crls) && e.Enter(kTagSet, &signers);
    while (ok && !signers.AtEnd()) {
      Bytes element;
      P7SignerInfo signer;
      ok = signers.Raw(&element) &&
           P7DecodeSignerInfo(element.data(), element.data() + element.size(), &signer) == 0;
      // A signer that failed to decode is added too, but ok then ends the loop and the whole
      // message is dropped below.
      m->signers.push_back(std::move(signer));
    }
  }
  if (!ok) return FailNull(kErrBadFormat, kLocDecode);
  return m;
}

int P7Encode(const P7Message& m, Bytes& out) {
  // Everything is appended from here on, and each element is wrapped once its contents are
  // complete. Inner elements have to be wrapped before outer ones: a header is inserted at the
  // element's own offset, so the outer offsets, which lie at or before it, stay valid.
  const std::size_t start = out.size();
  if (CryptoOidWrite(m.type, out) != 0) return -1;
  const std::size_t body = out.size();
  switch (m.type) {
    case kOidData:
      Asn1SetOctetString(out, m.content.data(), m.content.size());
      break;
    case kOidDigestedData: {
      const std::size_t d = out.size();
      Asn1SetInt(out, static_cast<std::uint32_t>(m.version));
      WriteAlgorithm(m.digestAlgorithm, NullParams(), out);
      const std::size_t inner = out.size();
      // A content type of 0 means none was set, or one the table does not know, and is written as
      // data.
      CryptoOidWrite(m.contentType ? m.contentType : kOidData, out);
      const std::size_t explicitContent = out.size();
      Asn1SetOctetString(out, m.content.data(), m.content.size());
      Asn1WrapContext(out, explicitContent, 0);
      Asn1WrapSequence(out, inner);
      Asn1SetOctetString(out, m.digest.data(), m.digest.size());
      Asn1WrapSequence(out, d);
      break;
    }
    case kOidEnvelopedData: {
      const std::size_t e = out.size();
      Asn1SetInt(out, static_cast<std::uint32_t>(m.version));
      WriteRecipients(m, out);
      WriteEncrypted(m.encrypted, out);
      Asn1WrapSequence(out, e);
      break;
    }
    case kOidSignedAndEnvelopedData: {
      const std::size_t e = out.size();
      Asn1SetInt(out, static_cast<std::uint32_t>(m.version));
      WriteRecipients(m, out);
      const std::size_t digests = out.size();
      for (std::int32_t id : m.digestAlgorithms) WriteAlgorithm(id, NullParams(), out);
      Asn1WrapSet(out, digests);
      WriteEncrypted(m.encrypted, out);
      WriteList(m.certificates, 0, out);
      WriteList(m.crls, 1, out);
      const std::size_t signers = out.size();
      for (const P7SignerInfo& signer : m.signers) P7EncodeSignerInfo(signer, out);
      Asn1WrapSet(out, signers);
      Asn1WrapSequence(out, e);
      break;
    }
    default:
      // Takes back the type already written, so out is returned as it came.
      out.resize(start);
      return Fail(kErrUnsupportedAlgorithm, kLocEncode);
  }
  // The body becomes the [0] EXPLICIT content first; the outer SEQUENCE then takes in the type as
  // well.
  Asn1WrapContext(out, body, 0);
  Asn1WrapSequence(out, start);
  return 0;
}

P7MessagePtr P7Copy(const P7Message& message) { return std::make_unique<P7Message>(message); }

P7MessagePtr P7NewData(const std::uint8_t* content, std::size_t length) {
  auto m = std::make_unique<P7Message>();
  m->type = kOidData;
  m->content.assign(content, content + length);
  return m;
}

P7MessagePtr P7NewDigestedData(std::int32_t digestAlgorithm, const std::uint8_t* content, std::size_t length) {
  auto m = std::make_unique<P7Message>();
  m->type = kOidDigestedData;
  m->contentType = kOidData;
  m->digestAlgorithm = digestAlgorithm;
  m->content.assign(content, content + length);
  // The digest covers the content octets alone, without the OCTET STRING header, and
  // P7VerifyDigestedData computes it the same way.
  if (DigestBuffer(digestAlgorithm, content, length, &m->digest) != 0) return nullptr;
  return m;
}

int P7VerifyDigestedData(const P7Message& message) {
  Bytes digest;
  if (message.type != kOidDigestedData) return Fail(kErrBadParameter, kLocDecode);
  if (DigestBuffer(message.digestAlgorithm, message.content.data(), message.content.size(), &digest) != 0)
    return -1;
  // Three outcomes: 0 for a match, 1 for a digest that differs, and -1 when the check could not be
  // made. A mismatch sets no error, so a caller testing only for negative values would miss it.
  return digest == message.digest ? 0 : 1;
}

namespace {

// Encrypts the content with a fresh key of the cipher and that key for the
// recipient: the recipient info and encrypted content info of message.
int Envelope(const Cert& recipient, std::int32_t cipher, const std::uint8_t* content, std::size_t length,
             P7Message* m) {
  const int keyBytes = static_cast<int>(Pbes2KeyBytes(cipher));
  // Pbes2KeyBytes gives 0 for a cipher it does not know. Triple DES is refused for writing,
  // although it can be opened, because the IV and padding below are fixed at a 16-octet block.
  if (keyBytes == 0 || cipher == kOidDesEde3Cbc) return Fail(kErrUnsupportedAlgorithm, kLocEnvelope);
  if (!recipient.publicKey || recipient.publicKey->kind != kKeyRsaPublic)
    return Fail(kErrUnsupportedAlgorithm, kLocEnvelope);
  // The cast relies on the kind check above.
  const auto& rsa = static_cast<const RsaPublicKey&>(*recipient.publicKey);
  const std::size_t k = static_cast<std::size_t>(rsa.size);
  P7RecipientInfo r;
  if (P7IssuerAndSerial(recipient, r.recipientId) != 0) return -1;
  r.keyEncryptionAlgorithm = kOidRsaEncryption;
  r.keyEncryptionParams = NullParams();
  // The content key, and EM = 00 02 PS 00 key with PS non-zero random.
  Bytes key(static_cast<std::size_t>(keyBytes)), iv(16);
  // The 11 is three fixed octets plus at least eight of padding. A 32-octet key therefore needs a
  // modulus of 43 octets or more.
  if (k < static_cast<std::size_t>(keyBytes) + 11 || RandBytes(key.data(), key.size()) != 0 ||
      RandBytes(iv.data(), iv.size()) != 0)
    return Fail(kErrBadState, kLocEnvelope);
  // Zero-filled, so the leading 00 and the 00 before the key need no writing. With k = 256 and a
  // 32-octet key, the padding fills offsets 2 to 222, the separator is at 223 and the key starts
  // at 224.
  Bytes block(k, 0);
  block[1] = 2;
  for (std::size_t i = 2; i < k - key.size() - 1; ++i)
    do {
      // Drawn again until it is not zero, since the reader takes the first zero after the 02 as
      // the end of the padding.
      if (RandBytes(&block[i], 1) != 0) return Fail(kErrBadState, kLocEnvelope);
    } while (block[i] == 0);
  std::memcpy(block.data() + k - key.size(), key.data(), key.size());
  if (RsaPublicRaw(block.data(), block.size(), &r.encryptedKey, rsa) != 0) return -1;
  // Added only after the RSA step has succeeded, so a failure there leaves no half-filled
  // recipient in the message.
  m->recipients.push_back(std::move(r));

  m->encrypted.contentType = kOidData;
  m->encrypted.algorithm = cipher;
  Asn1SetOctetString(m->encrypted.params, iv.data(), iv.size());
  // A copy, because padding lengthens the data and the encryption overwrites it in place.
  Bytes data(content, content + length);
  PadBlock(16, data);
  CAES aes;
  aes.SetEncryptKey(8 * keyBytes, key.data());
  aes.EncryptCBC(iv.data(), data.data(), static_cast<std::uint32_t>(data.size()));
  m->encrypted.encryptedContent = std::move(data);
  // Both buffers hold the content key: block carries it after the padding.
  WipeMemory(key.data(), key.size());
  WipeMemory(block.data(), block.size());
  return 0;
}

}  // namespace

P7MessagePtr P7NewEnvelopedData(const Cert& recipient, std::int32_t cipher, const std::uint8_t* content,
                                 std::size_t length) {
  auto m = std::make_unique<P7Message>();
  m->type = kOidEnvelopedData;
  if (Envelope(recipient, cipher, content, length, m.get()) != 0) return nullptr;
  return m;
}

P7MessagePtr P7NewSignedAndEnvelopedData(const Cert& signer, const CryptoKey& signerKey,
                                          std::int32_t digestAlgorithm, const Cert& recipient, std::int32_t cipher,
                                          const std::uint8_t* content, std::size_t length) {
  if (signerKey.kind != kKeyRsaPrivate && signerKey.kind != kKeyEcPrivate && signerKey.kind != kKeyDsaPrivate &&
      signerKey.kind != kKeyTokenRsaPrivate)
    return FailNull(kErrUnsupportedAlgorithm, kLocEnvelope);
  auto m = std::make_unique<P7Message>();
  m->type = kOidSignedAndEnvelopedData;
  m->version = 1;
  m->digestAlgorithm = digestAlgorithm;
  // P7Encode writes the list for this type, not the single digestAlgorithm field, so both are set.
  m->digestAlgorithms.push_back(digestAlgorithm);
  m->certificates.push_back(signer.der);
  P7SignerInfo info;
  // The signature is made over the plain content, which is why verification needs the decrypted
  // content and not the message alone.
  if (P7MakeSignerInfo(signer, signerKey.kind, P7KeySigner(signerKey), content, length, digestAlgorithm, &info) != 0)
    return nullptr;
  m->signers.push_back(std::move(info));
  if (Envelope(recipient, cipher, content, length, m.get()) != 0) return nullptr;
  return m;
}

int P7VerifySignedAndEnvelopedData(const P7Message& message, const Bytes& content) {
  if (message.type != kOidSignedAndEnvelopedData || message.signers.empty())
    return Fail(kErrBadParameter, kLocOpen);
  // decoded owns the certificates and the second vector only points to them, so it has to live
  // until P7VerifySignerInfo returns.
  std::vector<std::unique_ptr<Cert>> decoded;
  std::vector<const Cert*> certificates;
  for (const Bytes& der : message.certificates) {
    if (der.empty() || der[0] != kTagSequence) continue;  // other certificate choices
    decoded.push_back(CertDecode(der.data(), der.size()));
    // Entries with another tag are skipped, but a plain certificate that does not decode fails the
    // whole check.
    if (!decoded.back()) return -1;
    certificates.push_back(decoded.back().get());
  }
  return P7VerifySignerInfo(message.signers.front(), certificates, message.digestAlgorithms, content.data(),
                            content.size());
}

int P7DecryptEnvelopedData(const P7Message& message, const Cert& recipient, const RsaPrivateKey& key,
                           Bytes* content) {
  if (message.type != kOidEnvelopedData && message.type != kOidSignedAndEnvelopedData)
    return Fail(kErrBadParameter, kLocOpen);
  Bytes id;
  if (P7IssuerAndSerial(recipient, id) != 0) return -1;
  const P7RecipientInfo* mine = nullptr;
  // Compares complete encoded identifiers. If several entries carry the same one, the last is
  // used.
  for (const P7RecipientInfo& r : message.recipients)
    if (r.recipientId == id) mine = &r;
  if (!mine) return Fail(kErrUnmatched, kLocOpen);
  if (mine->keyEncryptionAlgorithm != kOidRsaEncryption) return Fail(kErrUnsupportedAlgorithm, kLocOpen);
  const P7EncContentInfo& e = message.encrypted;
  const int keyBytes = static_cast<int>(Pbes2KeyBytes(e.algorithm));
  const std::size_t blockSize = e.algorithm == kOidDesEde3Cbc ? 8 : 16;
  if (!keyBytes) return Fail(kErrUnsupportedAlgorithm, kLocOpen);
  Bytes iv;
  std::int32_t size = 0;
  // The parameters must be an OCTET STRING holding an IV of exactly one block, and the ciphertext
  // a whole, non-zero number of blocks. The upper bound lets the length fit the 32-bit count
  // passed to DecryptCBC.
  if (e.params.empty() || Asn1GetOctetString(e.params.data(), e.params.data() + e.params.size(), &size, &iv) != 0 ||
      iv.size() != blockSize || e.encryptedContent.empty() || e.encryptedContent.size() % blockSize ||
      e.encryptedContent.size() > 0x7FFFFFF0u)
    return Fail(kErrBadFormat, kLocOpen);
  // EM = 00 02 PS 00 key, PS at least eight octets.
  Bytes block;
  if (RsaPrivateRaw(mine->encryptedKey.data(), mine->encryptedKey.size(), &block, key) != 0) return -1;
  // Finds the 00 that ends the padding. An offset of at least 10 means eight padding octets, at 2
  // to 9. In a 256-octet block with a 32-octet key it is 223, and 256 - 223 - 1 = 32 matches. With
  // no zero at all it equals the block size, the subtraction wraps round to a huge value and the
  // length test fails.
  std::size_t zero = 2;
  while (zero < block.size() && block[zero] != 0) ++zero;
  if (block.size() < 11 || block[0] != 0 || block[1] != 2 || zero < 10 ||
      block.size() - zero - 1 != static_cast<std::size_t>(keyBytes)) {
    WipeMemory(block.data(), block.size());
    return Fail(kErrBadPadding, kLocOpen);
  }
  // Points into block, so block must not be wiped or resized until the cipher has been given the
  // key.
  const std::uint8_t* contentKey = block.data() + zero + 1;
  Bytes plain;
  if (e.algorithm == kOidDesEde3Cbc) {
    Des3Context des;
    plain.resize(e.encryptedContent.size());
    if (Des3SetKey(des, 24, contentKey) != 0) return -1;
    Des3SetIV(des, iv.data());
    if (Des3CbcDecrypt(des, plain.size(), e.encryptedContent.data(), plain.data()) != 0) return -1;
  } else {
    // DecryptCBC takes one buffer with the IV in front of the ciphertext. The length passed leaves
    // the IV out, and the result is read from the start of the buffer, so the resize drops the 16
    // octets left over at the end.
    plain = iv;
    plain.insert(plain.end(), e.encryptedContent.begin(), e.encryptedContent.end());
    CAES aes;
    aes.SetDecryptKey(8 * keyBytes, contentKey);
    aes.DecryptCBC(plain.data(), static_cast<std::uint32_t>(e.encryptedContent.size()));
    plain.resize(e.encryptedContent.size());
  }
  WipeMemory(block.data(), block.size());
  std::size_t length = 0;
  if (UnpadBlock(blockSize, plain.data(), plain.size(), &length) != 0) return Fail(kErrBadPadding, kLocOpen);
  // The caller's buffer is assigned only after the padding has been accepted; on the earlier
  // failures it keeps what it held.
  plain.resize(length);
  *content = std::move(plain);
  return 0;
}

}  // namespace DOCDRV
